#include "translate/walk.h"

#include <gtest/gtest.h>

#include "test_names.h"
#include "translate/grid_builder.h"
#include "translate/report.h"

namespace plix {
namespace {

using testing::grid_of_rows;

struct Walked {
  WalkResult result;
  std::string commands;
};

Walked walk(const std::vector<std::string>& rows) {
  Walked walked;
  walked.result = walk_path(grid_of_rows(rows), walked.commands);
  return walked;
}

TEST(Walk, WorkedExampleEmitsMoveSixtyFivePlusAndOutput) {
  const Walked walked = walk({"#         #", " #99999992"});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, ">" + std::string(65, '+') + ".");
  EXPECT_EQ(walked.result.position, (Position{0, 10}));
}

TEST(Walk, EveryCountFromZeroToNine) {
  for (int count = 0; count <= 9; ++count) {
    const Walked walked = walk({std::string(" ") + static_cast<char>('0' + count)});
    EXPECT_EQ(walked.commands, std::string(static_cast<std::size_t>(count), '+')) << count;
  }
}

TEST(Walk, EachTurnEmitsItsDirectionsCommandOnce) {
  // Right, down-right, down, down-right, up-right, each onto a plain letter.
  const Walked walked = walk({" a   ", "  b  ", "  c e", "   d ", ""});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, "+>[>.");
}

TEST(Walk, EmptyPathEmitsNothing) {
  const Walked walked = walk({"#", "", "  #"});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, "");
}

TEST(Walk, LayoutErrorAtTheFirstStep) {
  const Walked walked = walk({" #", "#"});
  EXPECT_EQ(walked.result.ending, WalkEnding::LayoutError);
  EXPECT_EQ(layout_error_report(walked.result),
            "\nPlix Layout Error at [1][1]... (Line|Letter)\n"
            "Debug Information:  gotback = 0  gotdir = 0  gotcount = 0  pre-direction = 0\n");
}

TEST(Walk, LayoutErrorAfterTwoStepsKeepsTheirCommands) {
  const Walked walked = walk({" ab", "  ##"});
  EXPECT_EQ(walked.result.ending, WalkEnding::LayoutError);
  EXPECT_EQ(walked.commands, "+");
  EXPECT_EQ(layout_error_report(walked.result),
            "\nPlix Layout Error at [1][3]... (Line|Letter)\n"
            "Debug Information:  gotback = 0  gotdir = 0  gotcount = 0  pre-direction = 1\n");
}

TEST(Walk, CycleThatEmitsIsReportedWhereItCloses) {
  // Right onto (0,1), straight to (0,2), down, up-left back to (0,1), right to (0,2) again.
  const Walked walked = walk({" ##", "  #"});
  EXPECT_EQ(walked.result.ending, WalkEnding::EndlessPath);
  EXPECT_EQ(walked.commands, "+[,+");
  EXPECT_EQ(layout_error_report(walked.result), "\nPlix Layout Error at [1][3]... (endless path)\n");
}

TEST(Walk, CycleOfZerosThatEmitsNothingStillEnds) {
  const Walked walked = walk({" 00", "  0"});
  EXPECT_EQ(walked.result.ending, WalkEnding::EndlessPath);
  EXPECT_EQ(walked.commands, "");
  EXPECT_EQ(walked.result.position, (Position{0, 2}));
}

TEST(Walk, LongSnakeAcrossManyLinesIsWalkedToItsEnd) {
  // A serpentine path over 2,000 lines of 200 characters: right along even lines, left
  // along odd ones, joined by single cells at the ends.
  std::vector<std::string> rows;
  for (int line = 0; line < 2000; ++line) {
    if (line % 2 == 0) rows.push_back(" " + std::string(198, '#'));
    else rows.push_back(line % 4 == 1 ? std::string(199, ' ') + "#" : "#");
  }
  // Even lines run from column 1 to 198; the odd lines' single cells join their ends.
  const Walked walked = walk(rows);
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_GT(walked.commands.size(), 2000u);
}

// Straight runs are taken without a step decision each: along a line in one search, in
// the other directions cell by cell. Each case starts, ends or turns them where it can go
// wrong: at line ends, on digits and letters, at column 0, at a blank inside a line, and
// where an endless path closes after a run.
struct WalkCase {
  const char* name;
  std::string text;
  std::string commands;
  WalkEnding ending;
  Position position;
  Direction previous;
};

const WalkCase WALK_CASES[] = {
    {"run east stops at the end of a short line", " 12\n   3\n", "+++>>>", WalkEnding::PathEnd, {1, 3},
     Direction::DownRight},
    {"run east to the end of a last line without line end", " 123", "++++++", WalkEnding::PathEnd, {0, 3},
     Direction::Right},
    {"run east over letters counts only its digits", " ab3c5d\n", "+++++++++", WalkEnding::PathEnd, {0, 6},
     Direction::Right},
    {"run west to column 0", " 000\n   0\n1230\n", "------", WalkEnding::PathEnd, {2, 0}, Direction::Left},
    {"run west stops at a blank and turns", " 00000\n     0\n 2 340\n  5\n", "-------<<<<<,,",
     WalkEnding::PathEnd, {2, 1}, Direction::UpLeft},
    {"endless path closes after runs east, down, west and up-left", " 111111\n  1   1\n   1  1\n    111\n",
     "++++++[[[--,,,+", WalkEnding::EndlessPath, {0, 2}, Direction::Right},
    {"endless path closes after runs down, east and up-left", "\n1\n11\n1 1\n1111\n", "[[[[+++,,,[",
     WalkEnding::EndlessPath, {2, 0}, Direction::Down},
};

void PrintTo(const WalkCase& test_case, std::ostream* out) { *out << test_case.name; }

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, GivesExpectedCommandsAndEnding) {
  const WalkCase& expected = GetParam();
  std::string commands;
  const WalkResult walked = walk_path(SourceGrid(expected.text), commands);
  EXPECT_EQ(commands, expected.commands);
  EXPECT_EQ(walked.ending, expected.ending);
  EXPECT_EQ(walked.position, expected.position);
  EXPECT_EQ(walked.previous, expected.previous);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkTable, ::testing::ValuesIn(WALK_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST(RepeatCommand, AppendsCountCopies) {
  CommandText text;
  repeat_command('x', 1, text);
  repeat_command('>', 7, text);
  repeat_command('<', 0, text);
  EXPECT_EQ(text.view(), "x>>>>>>>");
}

}  // namespace
}  // namespace plix
