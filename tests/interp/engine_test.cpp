#include "interp/engine.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <tuple>

#include "common/limits.h"
#include "test_names.h"

#include "interp/compile_problem.h"
#include "interp/literal_model.h"
#include "interp/program.h"
#include "interp/string_io.h"

namespace plix {
namespace {

using testing::StringIo;

struct RunCase {
  const char* name;
  std::string commands;
  std::string input;
  std::string output;
  RunEnding ending;
};

const std::string TO_CELL_30000(30000, '>');
const std::string TO_CELL_29990(29990, '>');
// Cells 29990 to 30000 hold 1 and the pointer is back on 29990.
const std::string ONES_AT_THE_RIGHT_END = TO_CELL_29990 + "+>+>+>+>+>+>+>+>+>+>+" + std::string(10, '<');

// Cells `first`, `first` + `stride` and on up to the tape's end hold 1; the pointer ends on
// the last of them, whose index goes to `last`.
std::string ones_every(std::size_t stride, std::size_t first, std::size_t& last) {
  std::string commands = std::string(first, '>') + "+";
  for (last = first; last + stride <= TAPE_LAST_CELL; last += stride) commands += std::string(stride, '>') + "+";
  return commands;
}

// Cells `first`, `first` + 10 and on up to the tape's end hold 1; the pointer ends on the last.
std::string ones_every_ten(std::size_t first) {
  std::size_t last = 0;
  return ones_every(10, first, last);
}

// From the last of those ones back to the first, when the cell 10 before it is 0.
const std::string WALK_BACK = "[<<<<<<<<<<]>>>>>>>>>>";

// Scans whose stride is as wide as the spare bytes around the tape, and one cell wider,
// which the engines take another way: off either end from a one on the end cell, so that
// the wider one passes the spare bytes, and stopped by a zero far out.
std::string scan_off_the_right_end(std::size_t stride) {
  std::size_t last = 0;
  const std::size_t first = TAPE_LAST_CELL % stride;
  const std::string ones = ones_every(stride, first, last);
  return ones + std::string(last - first, '<') + ".[" + std::string(stride, '>') + "]";
}
std::string scan_off_the_left_end(std::size_t stride) {
  std::size_t last = 0;
  return ones_every(stride, 0, last) + ".[" + std::string(stride, '<') + "]";
}
std::string scan_to_a_far_zero(std::size_t stride) {
  std::size_t last = 0;
  const std::string ones = ones_every(stride, 0, last);
  return ones + "-" + std::string(last, '<') + "[" + std::string(stride, '>') + "]+.";
}

const std::string MOVING_PAIR = "[>>>>>>>>[-]<<[->+<]<[->>>+<<<]>>>>>]";

// Reads v into cell 0; cell 1 gets min(v, 3) and cell 2 the rest; writes cells 1 and 2.
const std::string DIGIT_CHAIN = ",[->+<[->+<[->+<[->>+<<]]]]>.>.";

const RunCase RUN_CASES[] = {
    {"no commands", "  hello 123 \x80\xff", "", "", RunEnding::Finished},
    {"loop on zero skips its body", "[.]", "", "", RunEnding::Finished},
    {"unmatched open fails on a zero cell", "[", "", "", RunEnding::UnbalancedBrackets},
    {"unmatched open after a matched pair", "[[]", "", "", RunEnding::UnbalancedBrackets},
    {"output before an unmatched open stays", "+.+.[", "", "\x01\x02", RunEnding::UnbalancedBrackets},
    {"stray close after output", "+.]", "", "\x01", RunEnding::UnbalancedBrackets},
    {"stray close is found only when reached", ".+.]+[", "", std::string("\0\x01", 2), RunEnding::UnbalancedBrackets},
    {"left of cell 0 fails at once", "<>", "", "", RunEnding::TapeOverflow},
    {"net-zero moves still leave the tape", "+>+<<>>.", "", "", RunEnding::TapeOverflow},
    {"cell 30000 is on the tape", TO_CELL_30000 + "+++.", "", "\x03", RunEnding::Finished},
    {"cell 30001 is not", TO_CELL_30000 + "+++.>", "", "\x03", RunEnding::TapeOverflow},
    {"overrun inside a net-zero pair", TO_CELL_30000 + "><", "", "", RunEnding::TapeOverflow},
    {"minus on zero gives 0xFF", "-.+.", "", std::string("\xff\x00", 2), RunEnding::Finished},
    {"256 pluses wrap to zero", std::string(256, '+') + ".", "", std::string(1, '\0'), RunEnding::Finished},
    {"127 plus one is 0x80", std::string(128, '+') + ".", "", "\x80", RunEnding::Finished},
    {"input at its end stores 0xFF", ",.,.", "A", "A\xff", RunEnding::Finished},
    {"cat copies until the end of input", ",+[-.,+]", "hi\n", "hi\n", RunEnding::Finished},
    {"cat stops at an input byte 0xFF", ",+[-.,+]",
     "ab\xff"
     "cd",
     "ab", RunEnding::Finished},
    {"nested loop restores its bracket", "++[>++[>+<-]<-]>>" + std::string(48, '+') + ".", "", "4",
     RunEnding::Finished},
    {"copy loop leaves the tape only when it runs", "[<+>-]+.[<+>-]", "", "\x01", RunEnding::TapeOverflow},
    {"scan runs off the right end", ONES_AT_THE_RIGHT_END + ".[>>>].", "", "\x01", RunEnding::TapeOverflow},
    {"scan stops on a zero last cell", ONES_AT_THE_RIGHT_END + ">>>>>>>>>>-<<<<<<<<<<[>>].", "", std::string(1, '\0'),
     RunEnding::Finished},
    {"scan runs off the left end", "+>+>+>+.[<<].", "", "\x01", RunEnding::TapeOverflow},
    {"scan stops on a zero cell 0", ">>>>>>>>>+[<<<<<<<<<].", "", std::string(1, '\0'), RunEnding::Finished},
    {"scan as wide as the spare bytes runs off the right end", scan_off_the_right_end(SPARE_TAPE_BYTES), "", "\x01",
     RunEnding::TapeOverflow},
    {"scan one wider runs off the right end", scan_off_the_right_end(SPARE_TAPE_BYTES + 1), "", "\x01",
     RunEnding::TapeOverflow},
    {"scan as wide as the spare bytes runs off the left end", scan_off_the_left_end(SPARE_TAPE_BYTES), "", "\x01",
     RunEnding::TapeOverflow},
    {"scan one wider runs off the left end", scan_off_the_left_end(SPARE_TAPE_BYTES + 1), "", "\x01",
     RunEnding::TapeOverflow},
    {"scan as wide as the spare bytes stops on a far zero", scan_to_a_far_zero(SPARE_TAPE_BYTES), "", "\x01",
     RunEnding::Finished},
    {"scan one wider stops on a far zero", scan_to_a_far_zero(SPARE_TAPE_BYTES + 1), "", "\x01", RunEnding::Finished},
    // Loops that change only their own cell and move one way: the tape's end stops them.
    {"one-way loop runs off the left end", "+>+>+>+.[-<<]", "", "\x01", RunEnding::TapeOverflow},
    {"one-way loop stops on a zero cell 0", ">>+>>+[-<<]+.", "", "\x01", RunEnding::Finished},
    {"one-way loop runs off the right end", ONES_AT_THE_RIGHT_END + ".[->>>]", "", "\x01", RunEnding::TapeOverflow},
    {"one-way loop stops on a zero last cell", ONES_AT_THE_RIGHT_END + ">>>>>>>>>>-<<<<<<<<<<[->>]+.", "", "\x01",
     RunEnding::Finished},
    {"one-way loop as wide as the spare bytes runs off the left end", "+.[-" + std::string(SPARE_TAPE_BYTES, '<') + "]",
     "", "\x01", RunEnding::TapeOverflow},
    {"one-way loop one wider runs off the left end", "+.[-" + std::string(SPARE_TAPE_BYTES + 1, '<') + "]", "", "\x01",
     RunEnding::TapeOverflow},
    {"one-way loop as wide as the spare bytes runs off the right end",
     std::string(29999, '>') + "+.[-" + std::string(SPARE_TAPE_BYTES, '>') + "]", "", "\x01", RunEnding::TapeOverflow},
    // The way around a loop that does not run, tested apart from the way out of its body.
    {"the way around a loop runs off the right end", std::string(29998, '>') + "+.>>>[>>]<[-<]>+<<[-<<]", "", "\x01",
     RunEnding::TapeOverflow},
    {"the way around a loop stays on the tape", std::string(29996, '>') + "+.>>>[>>]<[-<]>+<<[-<<]", "", "\x01",
     RunEnding::Finished},
    {"multiply by an odd step", "+++++[--->+<]>.", "", "W", RunEnding::Finished},
    {"multiply loop with a clear inside", ">+++<++[->[-]++<]>.", "", "\x02", RunEnding::Finished},
    {"even step on an even cell ends", "++++[-->+<]>.", "", "\x02", RunEnding::Finished},
    {"loop whose body clears another cell after output runs every pass", ">>+++[-<.[-]>]", "", std::string(3, '\0'),
     RunEnding::Finished},
    // Loops that move on by the same distance each pass test their reach once a pass.
    {"moving loop reaching off the tape through a loop that does not run", "+[>[<<+>>-]<->>]+.", "", "\x01",
     RunEnding::Finished},
    {"moving loop runs off the left end", "+>+>+>+>+.[->+<<]", "", "\x01", RunEnding::TapeOverflow},
    {"moving loop runs off the right end", std::string(29995, '>') + "+>+>+>+>+>+<<<<<.[-<+>>]", "", "\x01",
     RunEnding::TapeOverflow},
    {"moving loop whose last move goes back after an inner loop", ">+>+>+.[<<<[--]>>-<]", "", "\x01",
     RunEnding::TapeOverflow},
    {"moving loop stops on the last cell", std::string(29995, '>') + "+>+>+>+>+<<<<[-<+>>]+.", "", "\x01",
     RunEnding::Finished},
    // Loops whose later passes are done at once: a cell copied from the loop cell keeps the
    // last pass's value, a cell that grows by 2 a pass counts the passes (86 here: 2 - 3 * 85
    // = 3 mod 256, the last pass's start).
    {"copy through the loop cell, step 3", "+++++++++[>[-]<[->+>+<<]>>[-<<+>>]<<--->>>++<<<]>.>>.", "", "\x03\x06",
     RunEnding::Finished},
    {"copy through the loop cell, step 3 wrapping", "++[>[-]<[->+>+<<]>>[-<<+>>]<<--->>>++<<<]>.>>.", "", "\x03\xac",
     RunEnding::Finished},
    // Loops whose passes refill the factor of a multiply loop that sets cell 2 to 1: after
    // the first pass the factor is known, and with it whether the setting happens.
    {"refilled factor: the setting happens in every pass", "+++>>+++<<[>++[>[-]+<-]<-]>>.", "", "\x01",
     RunEnding::Finished},
    {"refilled factor of 0: the setting never happens", "+++>>+++<<[>[>[-]+<-]<-]>>.", "", "\x03", RunEnding::Finished},
    {"factor in the first pass only: the setting happens once", "+++>+>+++<<[>[>[-]+<-]<-]>>.", "", "\x01",
     RunEnding::Finished},
    // Cell 2 is copied into cell 3 and then set to 1 only if cell 1 is not 0, which is so in
    // the first pass only: cell 3 gains 1 once, not once a pass.
    {"a setting that may not happen leaves its cell unknown", "+++>+<[>>[->+<]<[>[-]+<-]<-]>>>.", "", "\x01",
     RunEnding::Finished},
    // A loop that returns to its start but reaches past the end runs with every test, then
    // goes on after the loop.
    {"static loop near the end finishes", TO_CELL_29990 + ">>>>>+++[-.>[>>>>>>>>>.<<<<<<<<<-]<]+++++.", "",
     std::string("\x02\x01\x00\x05", 4), RunEnding::Finished},
    {"static loop near the end fails inside", TO_CELL_29990 + ">>>>>+++>+<[-.>[>>>>>>>>>.<<<<<<<<<-]<]", "", "\x02",
     RunEnding::TapeOverflow},
    {"loop start on zero skips nested ends", ",[[[.-]]]+.", std::string(1, '\0'), "\x01", RunEnding::Finished},
    {"nested ends fall through in turn", ",[[[.-]]]+.", "\x03", "\x03\x02\x01\x01", RunEnding::Finished},
    {"loop whose multiply loop clears it only when it runs goes on", "+++++++[+>[+>>>>+++<<<<<[-]-+>]<].", "",
     std::string(1, '\0'), RunEnding::Finished},
    // A chain of three levels counting cell 0 into cell 1, with a loop inside for the rest.
    {"decrement chain on zero", DIGIT_CHAIN, std::string(1, '\0'), std::string(2, '\0'), RunEnding::Finished},
    {"decrement chain below its depth", DIGIT_CHAIN, "\x02", std::string("\x02\0", 2), RunEnding::Finished},
    {"decrement chain at its depth", DIGIT_CHAIN, "\x03", std::string("\x03\0", 2), RunEnding::Finished},
    {"decrement chain past its depth runs the loop inside", DIGIT_CHAIN, "\xff", "\x03\xfc", RunEnding::Finished},
    {"decrement chain reaching off the tape on zero", ",[-<+>[-<+>[-<+>[-]]]]+.", std::string(1, '\0'), "\x01",
     RunEnding::Finished},
    {"decrement chain reaching off the tape", ",[-<+>[-<+>[-<+>[-]]]]+.", "\x01", "", RunEnding::TapeOverflow},
    {"decrement chain at its depth on the last cell but one", TO_CELL_30000 + "<" + DIGIT_CHAIN, "\x03", "\x03",
     RunEnding::TapeOverflow},
    {"decrement chain whose inner loop leaves the tape", TO_CELL_30000 + "<" + DIGIT_CHAIN, "\x04", "",
     RunEnding::TapeOverflow},
    // A moving loop whose pass of two steps clears cell 8, moves cell 6 to 7 and cell 5 to 8.
    {"moving loop of two steps a pass",
     ",>>>>>,>,>>,>>,>>>>>,>,<<<<<<<<<<<<<<<<" + MOVING_PAIR + "<<<<<<<<<<<<<.>.>>>>>>>>>.>.",
     "\x01\x03\x02\x09\x01\x04\x05", "\x02\x03\x05\x04", RunEnding::Finished},
    {"moving loop of two steps a pass leaving the tape", TO_CELL_29990 + ",>>>>>,>,>>,>>,<<<<<<<<<<" + MOVING_PAIR,
     "\x01\x03\x02\x09\x01", "", RunEnding::TapeOverflow},
};

void PrintTo(const RunCase& test_case, std::ostream* out) { *out << test_case.name; }

// Every behaviour must hold on both engines; the native one is skipped where it cannot run.
class RunTable : public ::testing::TestWithParam<std::tuple<Engine, RunCase>> {};

TEST_P(RunTable, GivesExpectedOutputAndEnding) {
  const auto& [engine, run] = GetParam();
  if (engine == Engine::Native && !native_engine_available()) GTEST_SKIP() << "no native engine here";
  Tape tape;
  StringIo io(run.input);
  ASSERT_EQ(testing::compile_problem(run.commands, tape.data_pointer), std::nullopt);
  EXPECT_EQ(run_commands_with(engine, run.commands, tape, io), run.ending);
  EXPECT_EQ(io.output(), run.output);
}

std::string engine_name(Engine engine) { return engine == Engine::Native ? "Native" : "Portable"; }

INSTANTIATE_TEST_SUITE_P(Cases, RunTable,
                         ::testing::Combine(::testing::Values(Engine::Portable, Engine::Native),
                                            ::testing::ValuesIn(RUN_CASES)),
                         [](const auto& param_info) {
                           return engine_name(std::get<0>(param_info.param)) + "_" +
                                  testing::case_name(std::get<1>(param_info.param).name);
                         });

class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Native && !native_engine_available()) GTEST_SKIP() << "no native engine here";
  }
  RunEnding run(std::string_view commands, Tape& tape, StringIo& io) {
    EXPECT_EQ(testing::compile_problem(commands, tape.data_pointer), std::nullopt);
    return run_commands_with(GetParam(), commands, tape, io);
  }
  // Runs `commands` from a fresh tape and expects what the plain reading does: the same
  // ending, the same output and, when it finishes, the same tape.
  void expect_as_literal_model(const std::string& commands, const std::string& shown) {
    Tape tape;
    StringIo io;
    const RunEnding ending = run(commands, tape, io);
    const testing::ModelRun model = testing::run_literal_model(commands, "", 10'000'000);
    ASSERT_TRUE(model.finished_within_budget);
    ASSERT_EQ(ending, model.ending) << shown;
    EXPECT_EQ(io.output(), model.output) << shown;
    if (ending != RunEnding::Finished) return;
    EXPECT_TRUE(tape.cells == model.cells && tape.data_pointer == model.data_pointer) << shown;
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(Engine::Portable, Engine::Native),
                         [](const auto& param_info) { return engine_name(param_info.param); });

TEST_P(EngineTest, DeepNestingNeedsNoStack) {
  // A million loops open at once, each entered once: + [ > + [ > + ... ] ] ].
  const int depth = 1'000'000;
  std::string commands;
  for (int i = 0; i < depth; ++i) commands += "+[-";
  commands += ".";
  for (int i = 0; i < depth; ++i) commands += "]";
  Tape tape;
  StringIo io;
  EXPECT_EQ(run(commands, tape, io), RunEnding::Finished);
  EXPECT_EQ(io.output(), std::string(1, '\0'));
}

TEST_P(EngineTest, DeepUnmatchedOpenFails) {
  Tape tape;
  StringIo io;
  EXPECT_EQ(run(std::string(1'000'000, '['), tape, io), RunEnding::UnbalancedBrackets);
}

TEST_P(EngineTest, FailedWriteStopsTheRunAtOnce) {
  Tape tape;
  StringIo io;
  io.output_limit = 2;
  // The loop would never end if a failed write were ignored.
  EXPECT_EQ(run("+[.]", tape, io), RunEnding::OutputFailed);
  EXPECT_EQ(io.output(), "\x01\x01");
}

// Large texts one after another: each compile reuses the pages the one before gave back,
// machine code included, which must be writable again for the next.
TEST_P(EngineTest, LargeTextsRunOneAfterAnother) {
  for (std::size_t modulus = 3; modulus < 7; ++modulus) {
    std::string commands;
    std::string expected;
    for (std::size_t cell = 0; cell < 12'000; ++cell) {
      const std::size_t value = cell % modulus + 1;
      commands += std::string(value, '+') + ".>";
      expected += static_cast<char>(value);
    }
    Tape tape;
    StringIo io;
    EXPECT_EQ(run(commands, tape, io), RunEnding::Finished);
    EXPECT_EQ(io.output(), expected) << "modulus " << modulus;
  }
}

TEST_P(EngineTest, TapeKeepsItsStateBetweenRuns) {
  Tape tape;
  StringIo io;
  run(">+++", tape, io);
  run(".", tape, io);
  EXPECT_EQ(io.output(), "\x03");
}

// Passes of walks by 10, short and long (the long ones hold copy loops over cells that are
// 0), setting the cell 6 ahead of them or 4 behind to 1.
const std::string RIGHT_WALKS[] = {"[>>>>>>[-]+>>>>]", "[>>>>>>[-]+<[->+<]<[->+<]<[->+<]<[->+<]<[->+<]>>>>>>>>>]"};
const std::string LEFT_WALKS[] = {"[<<<<<<[-]+<<<<]", "[<<<<<<[-]+>[-<+>]>[-<+>]>[-<+>]>[-<+>]>[-<+>]<<<<<<<<<]",
                                  "[>>>>[-]+<<<<<<<<<<<<<<]",
                                  "[>>>>[-]+>[-<+>]>[-<+>]>[-<+>]>[-<+>]>[-<+>]<<<<<<<<<<<<<<<<<<<]"};

// Long walks over cells that hold 1: most passes share their range tests, the last ones near
// the end do not. A walk that leaves the tape fails, whether its last pass does so after its
// write or before it; one that stops on a zero at the very end finishes with the tape the
// plain reading leaves. The first cells vary so that the last pass falls on each place among
// the passes that share a test.
TEST_P(EngineTest, LongWalksEndWhereThePlainReadingEndsThem) {
  struct Walk {
    std::string commands;
    RunEnding ending;
  };
  std::vector<Walk> walks;
  // Ones on cells 10 to 29990, the pointer on the last: a walk stops on cell 30000 or cell 0.
  const std::string stopping = ones_every_ten(10) + "[-]<<<<<<<<<<";
  for (int skipped = 0; skipped < 4; ++skipped) {
    const std::string on(static_cast<std::size_t>(10 * skipped), '>');
    const std::string back(static_cast<std::size_t>(10 * skipped), '<');
    for (const std::string& walk : RIGHT_WALKS) {
      walks.push_back({ones_every_ten(13) + WALK_BACK + on + walk, RunEnding::TapeOverflow});
      walks.push_back({ones_every_ten(17) + WALK_BACK + on + walk, RunEnding::TapeOverflow});
      walks.push_back({stopping + WALK_BACK + on + walk, RunEnding::Finished});
    }
    for (const std::string& walk : LEFT_WALKS) {
      walks.push_back({ones_every_ten(3) + back + walk, RunEnding::TapeOverflow});
      walks.push_back({ones_every_ten(7) + back + walk, RunEnding::TapeOverflow});
      walks.push_back({stopping + back + walk, RunEnding::Finished});
    }
  }
  for (const Walk& walk : walks) {
    Tape tape;
    StringIo io;
    const std::string shown = walk.commands.substr(walk.commands.find_first_not_of('>'), 60);
    ASSERT_EQ(run(walk.commands, tape, io), walk.ending) << shown;
    if (walk.ending != RunEnding::Finished) continue;
    const testing::ModelRun model = testing::run_literal_model(walk.commands, "", 10'000'000);
    ASSERT_TRUE(model.finished_within_budget);
    EXPECT_TRUE(tape.cells == model.cells && tape.data_pointer == model.data_pointer) << shown;
  }
}

// Walks over ten-cell digits whose pass branches on the digit's value by a chain of loops
// that count it down, as arithmetic on decimal numbers does: a chain whose levels differ,
// one whose loop start skips to the pass end, one that ends in a multiply loop and a
// change of the next digit. The digits take every value from 0 to past the chain's depth.
TEST_P(EngineTest, DigitWalksBranchAsThePlainReadingDoes) {
  const std::string walks[] = {
      "[>>>>>>>[-[-[-[-[-[-[-[-[-[-[->+<]>>>>>>>>>>-<<<<<<<<<<]]]]]]]]]]>>>]",
      "[+>>>>>>>[<<<<<<<+>>>>>>>-[<<<<<<<->+>>>>>>-[<<<<<<<+>>>>>>>-]]]<<<<<<<[->>>>>>>+<<<<<<<]>>>>>>>>>>]",
      "[>>>>>>>[->+<[->+<[->+<[++++++++++[->+<]>>>>>>>>>>-<<<<<<<<<<]]]]>>>]"};
  std::string digits;
  for (int digit = 0; digit < 40; ++digit) {
    digits += "+>>>>>>>" + std::string(static_cast<std::size_t>(digit * 7 % 13), '+') + ">>>";
  }
  digits += std::string(400, '<');
  for (const std::string& walk : walks) {
    Tape tape;
    StringIo io;
    ASSERT_EQ(run(digits + walk, tape, io), RunEnding::Finished) << walk;
    const testing::ModelRun model = testing::run_literal_model(digits + walk, "", 10'000'000);
    ASSERT_TRUE(model.finished_within_budget);
    EXPECT_TRUE(tape.cells == model.cells && tape.data_pointer == model.data_pointer) << walk;
  }
}

// Walks that carry a value along by one pass each pass, against the way they walk: the
// cell beside each one holds a value, the walk moves each of them on to the next one's
// place. Of every length up to a dozen passes, so that the walk ends after each of the
// passes laid out one after another; stopped by a zero, or run off the tape after an output.
TEST_P(EngineTest, ShiftingWalksCarryTheirValuesAlong) {
  struct Shift {
    std::string walk;
    int direction;  // -1: leftwards, from the last one; 1: rightwards, from the first
  };
  const Shift shifts[] = {
      {"[>[->>>>>>>>>>+<<<<<<<<<<]<<<<<<<<<<<]", -1},
      {"[>[->>>>>>>>>>+++>+<<<<<<<<<<<]<<<<<<<<<<<]", -1},
      {"[<[-<<<<<<<<<<+>>>>>>>>>>]>>>>>>>>>>>]", 1},
  };
  for (const Shift& shift : shifts) {
    for (int length = 1; length <= 12; ++length) {
      for (const bool off_the_tape : {false, true}) {
        // Ones 10 apart from cell 20, or ending just before a pass past an end of the tape, each
        // with a value beside it on the side the walk comes from.
        const bool leftwards = shift.direction < 0;
        int first = 20;
        if (off_the_tape) first = leftwards ? 0 : TAPE_LAST_CELL - 5 - 10 * (length - 1);
        const int last = first + 10 * (length - 1);
        std::string commands;
        int position = 0;
        const auto move_to = [&](int cell) {
          commands.append(static_cast<std::size_t>(cell > position ? cell - position : position - cell),
                          cell > position ? '>' : '<');
          position = cell;
        };
        for (int one = first; one <= last; one += 10) {
          move_to(one);
          commands += '+';
          move_to(one - shift.direction);
          commands.append(static_cast<std::size_t>(3 + (one - first) / 10), '+');
        }
        commands += '.';
        move_to(leftwards ? last : first);
        commands += shift.walk + ".";
        expect_as_literal_model(commands,
                                shift.walk + " " + std::to_string(length) + " " + std::to_string(off_the_tape));
      }
    }
  }
}

// Loops that change only their own cell and move one way, over runs of nonzero cells of every
// length up to a dozen, so that the walk ends after each of the passes laid out one after
// another: stopped by a zero, or run off the tape after an output.
TEST_P(EngineTest, OneWayWalksEndAfterEveryPass) {
  struct OneWay {
    std::string walk;
    int step;
  };
  const OneWay walks[] = {{"[-<<]", -2}, {"[+>>>]", 3}, {"[-[-]+++<]", -1}, {"[->]", 1}};
  for (const OneWay& walk : walks) {
    for (int length = 1; length <= 12; ++length) {
      for (const bool off_the_tape : {false, true}) {
        const int distance = walk.step < 0 ? -walk.step : walk.step;
        const int span = distance * (length - 1);
        // The cells the walk passes hold 1 to 3; from cell 5, or ending at an end of the tape.
        int first = 5;
        if (off_the_tape) first = walk.step < 0 ? 0 : TAPE_LAST_CELL - span;
        std::string commands(static_cast<std::size_t>(first), '>');
        for (int pass = 0; pass < length; ++pass) {
          commands.append(static_cast<std::size_t>(1 + pass % 3), '+');
          if (pass + 1 < length) commands.append(static_cast<std::size_t>(distance), '>');
        }
        commands += '.';
        if (walk.step > 0) commands.append(static_cast<std::size_t>(span), '<');
        commands += walk.walk + "+.";
        expect_as_literal_model(commands,
                                walk.walk + " " + std::to_string(length) + " " + std::to_string(off_the_tape));
      }
    }
  }
}

TEST_P(EngineTest, TestsCountFromWhereTheRunStarts) {
  // Moves that stay on the tape from cell 0 leave it from near either end.
  StringIo io;
  Tape near_the_end;
  near_the_end.data_pointer = TAPE_LAST_CELL - 1;
  EXPECT_EQ(run(">+>+.", near_the_end, io), RunEnding::TapeOverflow);
  Tape near_the_start;
  near_the_start.data_pointer = 1;
  EXPECT_EQ(run("+[-<<]", near_the_start, io), RunEnding::TapeOverflow);
  EXPECT_EQ(io.output(), "");
}

}  // namespace
}  // namespace plix
