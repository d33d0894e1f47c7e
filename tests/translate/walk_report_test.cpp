// The walk's step report against the walk itself and against the plain walk on next_step:
// the same steps one by one, command spans that tile the text, the fork and its ways, and
// an endless path's cycle from its second step.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_names.h"
#include "translate/plain_walk.h"
#include "translate/walk.h"
#include "translate/walk_text.h"

namespace plix {
namespace {

struct Fork {
  Position position;
  // One direction_bit for each direction that competes, so the order in which they are found does
  // not matter.
  unsigned ways = 0;
};

class Recorder final : public WalkObserver {
 public:
  void step(const WalkStep& step) override { steps.push_back(step); }
  void fork(Position position, unsigned ways) override {
    // A fork ends the walk, so it may be reported once at most. The check does not stop the test,
    // and a second report would overwrite the first.
    EXPECT_FALSE(forked) << "a second fork";
    forked = Fork{position, ways};
  }

  std::vector<WalkStep> steps;
  std::optional<Fork> forked;
};

// What one reporting walk leaves behind, returned by value so that the tests can look at it after
// the walk's own text is gone.
struct Reported {
  WalkResult result;
  std::string commands;
  Recorder recorder;
};

Reported walk_reporting(const SourceGrid& grid) {
  Reported reported;
  CommandText text;
  reported.result = walk_path(grid, text, reported.recorder);
  // The string takes its own copy of the characters, as `text` is destroyed when this function
  // returns.
  reported.commands = text.view();
  return reported;
}

// A step decision names the cell stood on, while a WalkStep names the cell stepped onto; this
// leads from the first to the second.
Position moved(Position position, Direction direction) {
  const DirectionInfo& info = direction_info(direction);
  return {position.row + info.row_change, position.column + info.column_change};
}

/// Every check that needs no expectation of its own: the reporting walk ends and emits as
/// walk_path does, and its steps are the plain walk's decisions one by one, their spans
/// tiling the command text.
Reported expect_report_agrees(const std::string& text) {
  // The picture is printed with its line ends escaped, so a failing one can be copied back into a
  // table.
  SCOPED_TRACE(::testing::PrintToString(text));
  const SourceGrid grid(text);
  Reported reported = walk_reporting(grid);

  std::string commands;
  // The same grid walked without a recorder: observing must change neither the commands nor where
  // and how the walk ends.
  const WalkResult walked = testing::walk_to_string(grid, commands);
  EXPECT_EQ(reported.commands, commands);
  EXPECT_EQ(reported.result.ending, walked.ending);
  EXPECT_EQ(reported.result.position, walked.position);
  EXPECT_EQ(reported.result.previous, walked.previous);

  std::vector<WalkStep> decided;
  std::string plain_commands;
  testing::walk_plainly(grid, plain_commands, [&](Direction, Position position, StepCode code) {
    // These two codes end the path without moving, so no step is expected for them.
    if (code == STEP_END || code == STEP_LAYOUT_ERROR) return;
    const Direction direction = direction_from_code(step_direction_code(code));
    // The two zeros fill the text span, which the plain walk does not know. Spans are checked
    // below against the text itself.
    decided.push_back({moved(position, direction), direction, step_count(code), 0, 0});
  });
  const std::vector<WalkStep>& steps = reported.recorder.steps;
  EXPECT_EQ(steps.size(), decided.size());
  std::size_t text_end = 0;
  // Going up to the shorter length keeps the indexes valid when the counts differ, and still shows
  // the first step that went wrong.
  for (std::size_t index = 0; index < std::min(steps.size(), decided.size()); ++index) {
    const WalkStep& step = steps[index];
    SCOPED_TRACE("step " + std::to_string(index));
    EXPECT_EQ(step.cell, decided[index].cell);
    EXPECT_EQ(step.direction, decided[index].direction);
    EXPECT_EQ(step.count, decided[index].count);
    // Each span begins where the one before ended, so none overlap and no gap is left. In the
    // worked example the "#" covers 0 to 1 and the first 9 covers 1 to 10; a step that emits
    // nothing has an empty span.
    EXPECT_EQ(step.text_begin, text_end);
    EXPECT_EQ(step.text_end - step.text_begin, static_cast<std::size_t>(step.count));
    // substr throws when its start lies past the end of the text; a span that reaches too far is
    // left to the check after the loop.
    if (step.text_end <= commands.size()) {
      EXPECT_EQ(commands.substr(step.text_begin, step.text_end - step.text_begin),
                std::string(static_cast<std::size_t>(step.count), direction_info(step.direction).command));
    }
    text_end = step.text_end;
  }
  // Together with the checks in the loop this proves that no command lies outside the reported
  // steps.
  EXPECT_EQ(text_end, commands.size());

  // A fork must be reported exactly when the walk ends in a layout error.
  EXPECT_EQ(reported.recorder.forked.has_value(), reported.result.ending == WalkEnding::LayoutError);
  if (reported.recorder.forked) {
    EXPECT_EQ(reported.recorder.forked->position, reported.result.position);
  }
  if (reported.result.ending == WalkEnding::EndlessPath && steps.size() >= 2) {
    // The cycle starts at the second step: the last one comes back onto it.
    EXPECT_EQ(steps.back().cell, steps[1].cell);
    // In " ##\n  #\n" the steps go right to (0,1), right to (0,2), down, up-left to (0,1) and
    // right to (0,2). The fifth repeats the second in cell and direction; the first is not
    // repeated, as (0,1) is reached again by another direction.
    EXPECT_EQ(steps.back().direction, steps[1].direction);
    EXPECT_EQ(steps.back().cell, reported.result.position);
  }
  return reported;
}

unsigned ways_of(std::initializer_list<Direction> directions) {
  unsigned ways = 0;
  for (const Direction direction : directions) ways |= direction_bit(direction);
  return ways;
}

struct ReportCase {
  const char* name;
  std::string text;
  WalkEnding ending;
  // Counts cells stepped onto, not commands, so steps onto a 0 count as well. The step that closes
  // an endless path is included.
  std::size_t steps;
  /// For a fork, its competing ways.
  unsigned ways = 0;
};

// In the row with three ways the path takes 1, 2 and 3 and stands at (1,3). Nothing lies straight
// ahead to the down-right and the way back does not count, which leaves "x" to the right, "4"
// down-left and "#" below.
const ReportCase REPORT_CASES[] = {
    {"empty path", "#\n\n  #\n", WalkEnding::PathEnd, 0},
    {"worked example", "#         #\n #99999992\n", WalkEnding::PathEnd, 10},
    {"straight runs in every direction", " 123\n    4\n   5\n  6\n 7\n8\n", WalkEnding::PathEnd, 8},
    {"long run east is reported cell by cell", " " + std::string(300, '1') + "\n" + std::string(301, ' ') + "2\n",
     WalkEnding::PathEnd, 301},
    {"fork at the start", " #\n#\n", WalkEnding::LayoutError, 0, ways_of({Direction::Right, Direction::Down})},
    {"fork after two steps", " ab\n  ##\n", WalkEnding::LayoutError, 2,
     ways_of({Direction::Down, Direction::DownRight})},
    {"fork between a row and a diagonal at the start", " 000\n 0 0\n 000\n", WalkEnding::LayoutError, 0,
     ways_of({Direction::Right, Direction::DownRight})},
    {"fork of three ways after a run and a turn", " 12\n   3x\n  4#\n", WalkEnding::LayoutError, 3,
     ways_of({Direction::Right, Direction::DownLeft, Direction::Down})},
    {"path of long runs east, down and west", " 123456789\n          1\n 987654321\n", WalkEnding::PathEnd, 19},
    {"endless loop closing on a turn", " ##\n  #\n", WalkEnding::EndlessPath, 5},
    {"endless cycle of zeros", " 00\n  0\n", WalkEnding::EndlessPath, 5},
    {"endless loop after runs east, down, west and up-left", " 111111\n  1   1\n   1  1\n    111\n",
     WalkEnding::EndlessPath, 15},
};

void PrintTo(const ReportCase& test_case, std::ostream* out) { *out << test_case.name; }

class WalkReportTable : public ::testing::TestWithParam<ReportCase> {};

TEST_P(WalkReportTable, ReportsTheWalksStepsAndEnding) {
  const ReportCase& test_case = GetParam();
  // Compares the report with both other walks first; the row's own values then guard against all
  // of them agreeing on a wrong answer.
  const Reported reported = expect_report_agrees(test_case.text);
  EXPECT_EQ(reported.result.ending, test_case.ending);
  EXPECT_EQ(reported.recorder.steps.size(), test_case.steps);
  // Other rows leave `ways` at 0 and have no fork to compare it with.
  if (test_case.ending == WalkEnding::LayoutError) {
    ASSERT_TRUE(reported.recorder.forked.has_value());
    EXPECT_EQ(reported.recorder.forked->ways, test_case.ways);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkReportTable, ::testing::ValuesIn(REPORT_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

}  // namespace
}  // namespace plix
