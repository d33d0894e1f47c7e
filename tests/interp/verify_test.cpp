/*
 * Checks that verify rejects a compiled program once it has been damaged. Each row holds the
 * commands to compile, a change to make to the resulting program and a part of the message
 * expected back. The one test body compiles the commands, makes sure that verify accepts the
 * result as it is, applies the change and looks for that part in the answer. Rows therefore depend
 * on which operations the compiler makes of their commands, and mostly reach them by opcode
 * through find.
 */
#include "interp/verify.h"

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "interp/compile.h"
#include "test_names.h"

namespace plix {
namespace {

// The index of the `nth` operation with `code`.
std::size_t find(const Program& program, Opcode code, int nth = 0) {
  for (std::size_t index = 0; index < program.size(); ++index) {
    // `nth` counts from 0 and goes down on matching operations alone, since && skips the decrement
    // for the others. With nth = 1 the first match lowers it to 0 and the second is returned.
    if (program[index].code == code && nth-- == 0) return index;
  }
  // Throwing makes the row fail when the compiler did not produce the operation, instead of
  // letting the row change some other one.
  throw std::logic_error("no such operation");
}

// A program as the compiler makes it, broken in one place.
struct BrokenCase {
  const char* name;
  const char* commands;
  // Edits the program in place; targets are absolute indexes, so a change that inserts an
  // operation leaves them pointing one operation early.
  std::function<void(Program&)> breaks;
  const char* problem;  // part of what verify must say
};

const char* const STATIC_LOOP = "+[>.<-]";
// Each pass ends one cell further right, since the first ">" undoes the "<" and the second
// remains. STATIC_LOOP instead comes back to the cell it started on.
const char* const MOVING_LOOP = "+[<+>>+]";
// The leading "+" becomes p[0], a cell change, which several rows use as an operation that needs
// neither target nor range.
const char* const MULTIPLY = "+[->+<]";
const char* const MULTIPLY_THEN_LOOP = "+[->+<]+[>+]";
// Each level takes one from cell 0, comes back to it and tests it again before going deeper.
const char* const DECREMENT_CHAIN = "+++++[->+<[->+<[->+<[->>+<<]]]]";

// A change can upset more than one rule: a Halt put in front also shifts the operations against
// their targets. The expected text therefore also settles which problem verify has to name.
const BrokenCase BROKEN_CASES[] = {
    {"empty", "", [](Program& p) { p.clear(); }, "empty"},
    {"no Halt at the end", MULTIPLY, [](Program& p) { p.pop_back(); }, "does not end in Halt"},
    {"Halt before the end", MULTIPLY, [](Program& p) { p.insert(p.begin(), Operation{}); }, "run ends before"},
    {"unknown opcode", MULTIPLY, [](Program& p) { p[0].code = static_cast<Opcode>(200); }, "unknown opcode"},
    {"a field the opcode does not use", MULTIPLY, [](Program& p) { p[0].target = 2; }, "target set but unused"},
    {"a range on a cell change", MULTIPLY, [](Program& p) { p[0].high = 1; }, "range set but unused"},
    {"target outside", MULTIPLY_THEN_LOOP, [](Program& p) { p[find(p, Opcode::LoopEnd)].target = 100; },
     "target outside"},
    {"offset beyond the limit", MULTIPLY, [](Program& p) { p[0].offset = (1 << 30) + 1; }, "offset limit"},
    {"LoopEnd forward", MULTIPLY_THEN_LOOP,
     [](Program& p) { p[find(p, Opcode::LoopEnd)].target = static_cast<std::uint32_t>(p.size() - 1); },
     "LoopEnd does not jump back"},
    {"LoopStart back", MULTIPLY_THEN_LOOP, [](Program& p) { p[find(p, Opcode::LoopStart)].target = 0; },
     "LoopStart does not jump forward"},
    {"MultiplyAdd alone", STATIC_LOOP, [](Program& p) { p[find(p, Opcode::Output)].code = Opcode::MultiplyAdd; },
     "outside a multiply group"},
    {"group without its clear", MULTIPLY, [](Program& p) { p[find(p, Opcode::Set)].offset = 5; },
     "malformed multiply group"},
    {"group skip short of the clear", MULTIPLY, [](Program& p) { p[find(p, Opcode::MultiplyAdd) - 1].target -= 1; },
     "malformed multiply group"},
    {"jump into a group", MULTIPLY_THEN_LOOP,
     [](Program& p) { p[find(p, Opcode::LoopEnd)].target = static_cast<std::uint32_t>(find(p, Opcode::MultiplyAdd)); },
     "into a multiply group"},
    {"static loop jump not past its checked copy", STATIC_LOOP,
     [](Program& p) { p[find(p, Opcode::Jump)].target -= 1; }, "malformed static or moving loop"},
    {"static loop copies out of order", STATIC_LOOP,
     [](Program& p) {
       // Both targets are now the same index, still inside the program, so the row gets as far as
       // the check on the order of the two copies.
       Operation& loop = p[find(p, Opcode::StaticLoop)];
       loop.alternative = loop.target;
     },
     "out of order"},
    {"moving loop next test on both sides", MOVING_LOOP, [](Program& p) { p[find(p, Opcode::StaticLoop, 1)].low = -1; },
     "end of a moving loop's pass"},
    {"moving loop next test elsewhere", MOVING_LOOP, [](Program& p) { p[find(p, Opcode::StaticLoop, 1)].target -= 1; },
     "malformed moving loop"},
    {"decrement chain without its jump", DECREMENT_CHAIN,
     [](Program& p) { p[find(p, Opcode::JumpIfAbove)].target -= 1; }, "malformed decrement chain"},
    {"late test beyond the spare bytes", MULTIPLY_THEN_LOOP,
     [](Program& p) { p[find(p, Opcode::LoopEnd)].high = static_cast<std::int32_t>(SPARE_TAPE_BYTES) + 1; },
     "beyond the spare bytes"},
    {"scan by 0", ">[<]", [](Program& p) { p[find(p, Opcode::Scan)].offset = 0; }, "Scan by 0"},
};

void PrintTo(const BrokenCase& test_case, std::ostream* out) { *out << test_case.name; }

class VerifyTable : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(VerifyTable, RejectsBrokenProgram) {
  Program program = compile_commands(GetParam().commands);
  // Without this a row could pass on a program that was already rejected before its change.
  ASSERT_EQ(verify(program), std::nullopt) << "unbroken";
  GetParam().breaks(program);
  const std::optional<std::string> problem = verify(program);
  ASSERT_TRUE(problem.has_value());
  // The whole message is printed on a mismatch, which shows which other check answered first.
  EXPECT_NE(problem->find(GetParam().problem), std::string::npos) << *problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyTable, ::testing::ValuesIn(BROKEN_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

}  // namespace
}  // namespace plix
