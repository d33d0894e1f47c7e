// Additions to cells known to be 0 become settings; where any way in leaves the cell
// unknown, they stay additions.

#include "interp/passes/zero_cell_adds.h"

#include <gtest/gtest.h>

#include "interp/compile.h"
#include "interp/listing.h"
#include "interp/verify.h"
#include "test_names.h"

namespace plix {
namespace {

struct ZeroCellCase {
  const char* name;
  const char* commands;
  // Exact expected text, one step per line; the number after -> is a step index counted from 0,
  // and 255 is a decrement modulo 256.
  const char* listing;
};

// In "+[>]+." the scan can stop only on a 0 cell, so the + after it becomes Set 0 1. In the fourth
// case, skipping the first loop lands on step 8, where the scan's cell is still known and becomes
// Set 1 1; leaving that loop after a pass falls through to step 5, which must stay Add 1 1. In the
// last case the jump back to step 3 arrives with a changed cell, so the addition stays although
// the first entry knows a 0.
const ZeroCellCase ZERO_CELL_CASES[] = {
    {"after a scan", "+[>]+.", "Add 0 1\nScan 1\nSet 0 1\nOutput 0\nHalt 0\n"},
    {"after a loop's end", "+[-<]+.",
     "Add 0 1\nLoopStart 0 ->4\nAdd 0 255\nLoopEnd -1 ->2 [-1,0]\nSet 0 1\nOutput 0\nHalt 0\n"},
    {"where a skipped loop and its end meet", "+[>]<[.>]+.",
     "Add 0 1\nScan 1\nLoopStart -1 ->5 [-1,0]\nOutput 0\nLoopEnd 1 ->3 [0,1]\nSet 0 1\nOutput 0\nHalt 0\n"},
    {"the scan's cell on the one way past a loop", ">>>[>>]<[-<]>+<<[-<<]",
     "Move 3\nScan 2\nLoopStart -1 ->8\nAdd 0 255\nLoopEnd -1 ->3 [-1,0]\nAdd 1 1\nLoopStart -1 ->12 [-1,0]\n"
     "Jump ->10\nSet 1 1\nLoopStart -1 ->12\nAdd 0 255\nLoopEnd -2 ->10 [-2,0]\nHalt 0\n"},
    {"not a cell beside it", "+[>]>+.", "Add 0 1\nScan 1\nAdd 1 1\nOutput 1 [0,1]\nHalt 1\n"},
    {"not after input into it", "+[>],+.", "Add 0 1\nScan 1\nInput 0\nAdd 0 1\nOutput 0\nHalt 0\n"},
    {"not after a multiply loop adds to it", "+[>]<[->+<]>+.",
     "Add 0 1\nScan 1\nMultiply -1 ->4 [-1,0]\nMultiplyAdd 0 1\nSet -1 0\nAdd 0 1\nOutput 0 [-1,0]\nHalt 0\n"},
    {"not where one way in does not know it", "+[>]<[.>]>+.",
     "Add 0 1\nScan 1\nLoopStart -1 ->5 [-1,0]\nOutput 0\nLoopEnd 1 ->3 [0,1]\nAdd 1 1\nOutput 1 [0,1]\nHalt 1\n"},
    {"not where a loop's jump back lands", "+[>]>[<+>,>]",
     "Add 0 1\nScan 1\nLoopStart 1 ->6 [0,1]\nAdd -1 1\nInput 0\nLoopEnd 1 ->3 [0,1]\nHalt 0\n"},
};

// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const ZeroCellCase& test_case, std::ostream* out) { *out << test_case.name; }

class ZeroCellTable : public ::testing::TestWithParam<ZeroCellCase> {};

// Compares the whole listing, so a change in any other pass that alters these programs shows here
// too.
TEST_P(ZeroCellTable, SetsOnlyCellsKnownToBeZero) {
  const Program program = compile_commands(GetParam().commands, 0);
  EXPECT_EQ(verify(program), std::nullopt);
  EXPECT_EQ(listing(program), GetParam().listing);
}

// gtest does not allow spaces in parameter names, so the names go through case_name.
INSTANTIATE_TEST_SUITE_P(Cases, ZeroCellTable, ::testing::ValuesIn(ZERO_CELL_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

}  // namespace
}  // namespace plix
