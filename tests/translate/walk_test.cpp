#include "translate/walk.h"

#include <gtest/gtest.h>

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

TEST(RepeatCommand, AppendsCountCopies) {
  std::string text = "x";
  repeat_command('>', 7, text);
  repeat_command('<', 0, text);
  EXPECT_EQ(text, "x>>>>>>>");
}

}  // namespace
}  // namespace plix
