/*
 * Pins the exact programs that compile_commands produces for short command strings. The two tables
 * compare the whole listing text, once compiled without a start cell and once for a run from a
 * known cell, where range tests that must pass are left out. Both also run verify on the result,
 * so a listing that matches its row still fails if the program breaks the rules. The last test
 * reads the instructions directly instead of their listing. A change to what the compiler emits
 * therefore shows up here even when the program still behaves the same.
 */
#include "interp/compile.h"

#include <gtest/gtest.h>
#include <string>

#include "interp/listing.h"
#include "interp/verify.h"
#include "test_names.h"

namespace plix {
namespace {

struct CompileCase {
  // Also becomes part of the googletest name, so no two rows of a table may end up with the same
  // one.
  const char* name;
  const char* commands;
  // One instruction per line, the last line ended too. A number after "->" is an instruction's
  // index counted from 0, and cell offsets are relative to the pointer. Additions are modulo 256:
  // in the first row "--" on the cell two to the right becomes "Add 2 254", and the closing "<"
  // leaves the pointer at 1, hence "Halt 1".
  const char* listing;
};

// An odd step has an inverse modulo 256: 3 * 171 = 513 = 1, so a counter of 6 lowered by 3 gives 6
// * 171 = 1026 = 2 passes. An even step has none, so that loop stays a loop. In the decrement
// chain, 5 is above 3 and jumps to instruction 6: cell 1 gets 3, cell 0 keeps 2, and the innermost
// loop moves those 2 to cell 2. A body ending in a scan stops on a zero cell, so its outer loop
// needs no LoopEnd.
const CompileCase COMPILE_CASES[] = {
    {"runs fold and moves become offsets tested at the end", "+++>>--<", "Add 0 3\nAdd 2 254\nHalt 1 [0,2]\n"},
    {"a clear then additions is a set", ">[-]+++", "Set 1 3\nHalt 1 [0,1]\n"},
    {"copy loop tests its reach only when it runs", "+++[->++<]",
     "Add 0 3\nMultiplyChecked 0 ->3 [0,1]\nMultiplyAdd 1 2\nSet 0 0\nHalt 0\n"},
    {"odd step divides by the step", ">>[---<+>>[-]<]",
     "MultiplyChecked 2 ->3 [1,3]\nMultiplyAdd 1 171\nSet 3 0\nSet 2 0\nHalt 2 [0,2]\n"},
    {"multiply inside the tested reach needs no test of its own", ">>><<<[->>+<<]",
     "Multiply 0 ->2 [0,2]\nMultiplyAdd 2 1\nSet 0 0\nHalt 0 [0,3]\n"},
    {"scan", "[>]", "Scan 1\nHalt 0\n"},
    {"even step stays a loop, copied with and without tests", "[-->+<]",
     "StaticLoop ->8 else ->5 [0,1]\nAdd 1 1\nAdd 0 254\nLoopEnd 0 ->1\nJump ->8\n"
     "Add 1 1\nAdd 0 254\nLoopEnd 0 ->5 [0,1]\nHalt 0\n"},
    {"the addition to the cell a loop tests comes last", "+[>+<->+]",
     "Add 0 1\nLoopStart 0 ->5\nAdd 0 255\nAdd 1 2\nLoopEnd 1 ->2 [0,1]\nHalt 0\n"},
    {"output ends a tested stretch", ">.<.", "Output 1 [0,1]\nOutput 0\nHalt 0\n"},
    {"a loop whose body ends in a scan runs once", "+[-[>]]", "Add 0 1\nLoopStart 0 ->4\nAdd 0 255\nScan 1\nHalt 0\n"},
    {"a loop whose body ends with a loop on its own cell runs once", "+[->+<[->+<,]]",
     "Add 0 1\nStaticLoop ->17 else ->10 [0,1]\nAdd 1 1\nAdd 0 255\nLoopStart 0 ->9\nAdd 1 1\nAdd 0 255\n"
     "Input 0\nLoopEnd 0 ->5\nJump ->17\nAdd 1 1\nAdd 0 255\nLoopStart 0 ->17 [0,1]\nAdd 1 1\nAdd 0 255\n"
     "Input 0 [0,1]\nLoopEnd 0 ->13\nHalt 0\n"},
    {"moving loop tests its reach once a pass, and only ahead after the first", "+[->>+<<<]",
     "Add 0 1\nStaticLoop ->10 else ->7 [-1,2]\nAdd 0 255\nAdd 2 1\nMove -1\nStaticLoop ->10 else ->7 [-1,0]\n"
     "Jump ->2\nAdd 0 255\nAdd 2 1\nLoopEnd -1 ->7 [-1,2]\nHalt 0\n"},
    {"moving loop with output keeps its test in every pass", "+[.->>+<<<]",
     "Add 0 1\nLoopStart 0 ->6\nOutput 0\nAdd 0 255\nAdd 2 1\nLoopEnd -1 ->2 [-1,2]\nHalt 0\n"},
    {"moving loop reaching to one side only keeps its test in every pass", "+[-<<]",
     "Add 0 1\nLoopStart 0 ->4\nAdd 0 255\nLoopEnd -2 ->2 [-2,0]\nHalt 0\n"},
    {"later passes of a loop copied through its own cell are done at once", "+++[>[-]<[->+>+<<]>>[-<<+>>]<<->++<]",
     "Add 0 3\nStaticLoop ->28 else ->17 [0,2]\n"
     "Set 1 0\nMultiply 0 ->6 [0,2]\nMultiplyAdd 1 1\nMultiplyAdd 2 1\nSet 0 0\n"
     "Multiply 2 ->9 [0,2]\nMultiplyAdd 0 1\nSet 2 0\nAdd 1 2\nAdd 0 255\n"
     "Multiply 0 ->15\nSet 1 3\nSet 2 0\nSet 0 0\nJump ->28\n"
     "Set 1 0\nMultiply 0 ->21 [0,2]\nMultiplyAdd 1 1\nMultiplyAdd 2 1\nSet 0 0\n"
     "Multiply 2 ->24 [0,2]\nMultiplyAdd 0 1\nSet 2 0\nAdd 1 2\nAdd 0 255\nLoopEnd 0 ->17 [0,2]\nHalt 0\n"},
    {"later passes of a loop that refills the factor of a multiply loop with a setting are done at once",
     "+++[>++[>[-]<-]<-]",
     "Add 0 3\nStaticLoop ->18 else ->12 [0,2]\n"
     "Add 1 2\nMultiply 1 ->5 [1,2]\nSet 2 0\nSet 1 0\nAdd 0 255\n"
     "Multiply 0 ->10\nSet 1 0\nSet 2 0\nSet 0 0\nJump ->18\n"
     "Add 1 2\nMultiplyChecked 1 ->15 [1,2]\nSet 2 0\nSet 1 0\nAdd 0 255\nLoopEnd 0 ->12 [0,1]\nHalt 0\n"},
    {"decrement chain makes its levels at once and runs the loop inside for the rest",
     "+++++[->+<[->+<[->+<[->>+<<]]]]",
     "Add 0 5\nJumpIfAbove 0 3 ->6\nMultiplyChecked 0 ->4 [0,1]\nMultiplyAdd 1 1\nSet 0 0\nJump ->12\n"
     "Check [0,1]\nAdd 1 3\nAdd 0 253\nMultiplyChecked 0 ->11 [0,2]\nMultiplyAdd 2 1\nSet 0 0\nHalt 0\n"},
    {"nothing after a stray close is compiled", "+]+[", "Add 0 1\nUnbalanced\n"},
    {"an open bracket without partner ends the program at its place", "+.[[]+", "Add 0 1\nOutput 0\nUnbalanced\n"},
};

// googletest finds this through the namespace of its argument; without it a failure would show the
// row as raw bytes.
void PrintTo(const CompileCase& test_case, std::ostream* out) { *out << test_case.name; }

class CompileTable : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileTable, GivesExpectedProgram) {
  // With no start given, the pointer could be on any cell, so a reach needs a test unless an
  // earlier one already covers it.
  const Program program = compile_commands(GetParam().commands);
  // EXPECT rather than ASSERT, so the listing is still compared when verify reports a problem.
  EXPECT_EQ(verify(program), std::nullopt);
  EXPECT_EQ(listing(program), GetParam().listing);
}

// googletest accepts only letters, digits and underscores in these names, while the rows use
// spaces and commas, so the name goes through case_name.
INSTANTIATE_TEST_SUITE_P(Cases, CompileTable, ::testing::ValuesIn(COMPILE_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

// Range tests that pass wherever the pointer can be, for a run from a known cell.
struct StartCase {
  const char* name;
  const char* commands;
  // The absolute cell the run begins on; the listing's offsets stay relative to the pointer.
  std::int32_t start;
  const char* listing;
};

// The last cell is 30000. The commands of the first two rows reach 5 cells ahead: from 0 that is
// cell 5 and the test goes, from 29998 it is 30003 and the test stays. A right scan from cell 3
// can only stop at 3 or higher, so offset -1 needs no test, but how far right it went is unknown.
// In the last row MultiplyChecked becomes Multiply with its brackets kept, and dropping the Check
// moves the final jump target from 12 to 11.
const StartCase START_CASES[] = {
    {"tests that pass from the first cell go", ">>>>><<<.", 0, "Output 2\nHalt 2\n"},
    {"near the last cell they stay", ">>>>><<<.", 29998, "Output 2 [0,5]\nHalt 2\n"},
    {"a right scan keeps what is known below it", ">>>[>>]<.", 0, "Move 3\nScan 2\nOutput -1\nHalt -1\n"},
    {"the way around a loop and the way out of it are tested apart", ">>>[>>]<[-<]>+<<[-<<]", 0,
     "Move 3\nScan 2\nLoopStart -1 ->8\nAdd 0 255\nLoopEnd -1 ->3 [-1,0]\nAdd 1 1\nLoopStart -1 ->12 [-1,0]\n"
     "Jump ->10\nSet 1 1\nLoopStart -1 ->12\nAdd 0 255\nLoopEnd -2 ->10 [-2,0]\nHalt 0\n"},
    {"a loop that walks the tape keeps its test", "+[>+]", 0,
     "Add 0 1\nLoopStart 0 ->4\nAdd 1 1\nLoopEnd 1 ->2 [0,1]\nHalt 0\n"},
    {"a loop that walks back keeps its test", ">>>>+[-<<]", 0,
     "Add 4 1\nLoopStart 4 ->4\nAdd 0 255\nLoopEnd -2 ->2 [-2,0]\nHalt 0\n"},
    {"a loop that returns to its start from a known cell with its reach on the tape is compiled once", "++[>.<-]", 0,
     "Add 0 2\nLoopStart 0 ->5\nOutput 1\nAdd 0 255\nLoopEnd 0 ->2\nHalt 0\n"},
    {"one reaching past the last cell keeps its copy with tests", "++[>.<-]", 30000,
     "Add 0 2\nStaticLoop ->9 else ->6 [0,1]\nOutput 1\nAdd 0 255\nLoopEnd 0 ->2\nJump ->9\n"
     "Output 1 [0,1]\nAdd 0 255\nLoopEnd 0 ->6\nHalt 0\n"},
    {"a loop that may end anywhere leaves the cells after it unknown", ",[>]++[>.<-]", 0,
     "Input 0\nScan 1\nSet 0 2\nStaticLoop ->11 else ->8 [0,1]\nOutput 1\nAdd 0 255\nLoopEnd 0 ->4\n"
     "Jump ->11\nOutput 1 [0,1]\nAdd 0 255\nLoopEnd 0 ->8\nHalt 0\n"},
    {"a check left testing nothing goes, and what jumped to it lands after it", "+++++[->+<[->+<[->+<[->>+<<]]]]", 0,
     "Add 0 5\nJumpIfAbove 0 3 ->6\nMultiply 0 ->4 [0,1]\nMultiplyAdd 1 1\nSet 0 0\nJump ->11\n"
     "Add 1 3\nAdd 0 253\nMultiply 0 ->10 [0,2]\nMultiplyAdd 2 1\nSet 0 0\nHalt 0\n"},
};

void PrintTo(const StartCase& test_case, std::ostream* out) { *out << test_case.name; }

// A class of its own because a fixture is tied to one parameter type.
class StartTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartTable, LeavesOutTestsThatPass) {
  const Program program = compile_commands(GetParam().commands, GetParam().start);
  EXPECT_EQ(verify(program), std::nullopt);
  EXPECT_EQ(listing(program), GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartTable, ::testing::ValuesIn(START_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST(Compile, FarMovesFoldIntoOneWideTest) {
  // Offsets beyond the spare bytes are tested before the stretch touches anything.
  const Program program = compile_commands(std::string(40000, '>') + "+");
  EXPECT_EQ(verify(program), std::nullopt);
  // Stops the test here on a wrong size, since the lines below index the program. Three
  // instructions also means the 40000 moves leave none of their own.
  ASSERT_EQ(program.size(), 3u);
  EXPECT_EQ(program[0].code, Opcode::Check);
  // 40000 does not fit a signed 16-bit number, so this also guards the width of the field.
  EXPECT_EQ(program[0].high, 40000);
  EXPECT_EQ(program[1].code, Opcode::Add);
  EXPECT_EQ(program[2].code, Opcode::Halt);
}

}  // namespace
}  // namespace plix
