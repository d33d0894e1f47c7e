/*
 * Checks the rule that picks a walk's next step from the eight cells around a position and the
 * direction of the step before. The table draws small pictures and gives the step code expected
 * for each; the tests after it place single characters on blank grids to try the way back and the
 * edges of lines. All of them go through step_at, which reads the neighbours cell by cell from the
 * grid and hands them to next_step. The walk's own faster reading of neighbours is thus not what
 * is tested here.
 */
#include "translate/step.h"

#include <gtest/gtest.h>

#include "test_names.h"

#include "translate/grid_builder.h"
#include "translate/plain_walk.h"

namespace plix {
namespace {

using testing::grid_of_placements;
using testing::grid_of_rows;
using testing::Placement;
using testing::step_at;

struct StepCase {
  const char* name;
  std::vector<std::string> rows;
  // None stands for the start of a path, where there is no cell just left and no direction that
  // counts as straight ahead.
  Direction previous;
  // Row first, then column, both counted from 0. The cell at this position plays no part in the
  // result; its neighbours do.
  Position position;
  // Either STEP_END, STEP_LAYOUT_ERROR or ten times the direction code plus the number of commands
  // to emit: 17 is right with seven, 50 is down with none. A letter gives 1 after a turn or at the
  // start, but 0 straight ahead.
  StepCode expected;
};

// Small pictures around the position; '.' marks nothing but makes rows readable: it is a
// path cell, so cases use blanks for empty cells.
const StepCase STEP_CASES[] = {
    {"empty grid ends", {}, Direction::None, {0, 0}, STEP_END},
    {"lone start cell ends", {"#", ""}, Direction::None, {0, 0}, STEP_END},
    {"start cell itself is never read", {"#"}, Direction::None, {0, 0}, STEP_END},
    {"letter to the right", {" a"}, Direction::None, {0, 0}, 11},
    {"digit 7 to the right", {" 7"}, Direction::None, {0, 0}, 17},
    {"digit 0 to the right", {" 0"}, Direction::None, {0, 0}, 10},
    {"only down-right", {"", " #"}, Direction::None, {0, 0}, 31},
    {"only down", {"", "#"}, Direction::None, {0, 0}, 51},
    {"right and down fork", {" #", "#"}, Direction::None, {0, 0}, STEP_LAYOUT_ERROR},
    {"right and down-right fork", {" #", " #"}, Direction::None, {0, 0}, STEP_LAYOUT_ERROR},
    {"down and down-right fork", {"", "##"}, Direction::None, {0, 0}, STEP_LAYOUT_ERROR},
    {"two diagonals fork", {"#", "", "  #"}, Direction::None, {1, 1}, STEP_LAYOUT_ERROR},
    {"up-left alone", {"#"}, Direction::None, {1, 1}, 81},
    {"up-right alone", {"  #"}, Direction::None, {1, 1}, 71},
    {"up alone", {" #"}, Direction::None, {1, 1}, 61},
    {"left alone", {"", "#"}, Direction::None, {1, 1}, 21},
    {"down-left alone", {"", "", "#"}, Direction::None, {1, 1}, 41},
    {"straight letter emits nothing", {"  a"}, Direction::Right, {0, 1}, 10},
    {"straight zero emits nothing", {"  0"}, Direction::Right, {0, 1}, 10},
    {"straight digit counts", {"  7"}, Direction::Right, {0, 1}, 17},
    {"straight ahead beats six others", {"# #", "# #", "#a#"}, Direction::Down, {1, 1}, 50},
    {"straight digit beats six others", {"# #", "# #", "#3#"}, Direction::Down, {1, 1}, 53},
    {"a digit does not settle a fork", {" a", "", " 5"}, Direction::Right, {1, 1}, STEP_LAYOUT_ERROR},
    {"turn onto a letter emits once", {"", "", " a"}, Direction::Right, {1, 1}, 51},
    {"turn onto a digit gives its value", {"", "", " 4"}, Direction::Right, {1, 1}, 54},
    {"turn onto zero emits nothing", {"", "", " 0"}, Direction::Right, {1, 1}, 50},
    {"slash is not a digit", {"", "", " /"}, Direction::Right, {1, 1}, 51},
    {"colon is not a digit", {"", "", " :"}, Direction::Right, {1, 1}, 51},
    {"tab is a path cell", {"", "", " \t"}, Direction::Right, {1, 1}, 51},
    {"CR is a path cell", {"", "", " \r"}, Direction::Right, {1, 1}, 51},
    {"NUL straight ahead", {"", std::string("  \0", 3)}, Direction::Right, {1, 1}, 10},
    {"byte 0xFF is not a digit", {"", "", " \xff"}, Direction::Right, {1, 1}, 51},
    {"byte 0xB7 is not a digit", {"", "", " \xb7"}, Direction::Right, {1, 1}, 51},
    {"row past the last line is blank", {"#"}, Direction::Down, {1, 0}, STEP_END},
    {"cell past the end of a line is blank", {"", "#"}, Direction::Right, {1, 0}, STEP_END},
};

void PrintTo(const StepCase& test_case, std::ostream* out) { *out << test_case.name; }

class StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTable, GivesExpectedCode) {
  const StepCase& step = GetParam();
  // Cells beyond the given rows, or past the end of a short one, read as blank, so pictures need
  // no padding.
  EXPECT_EQ(step_at(grid_of_rows(step.rows), step.previous, step.position), step.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepTable, ::testing::ValuesIn(STEP_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST(Step, NeverGoesBackToTheCellJustLeft) {
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    const Direction previous = direction_from_code(code);
    // After a step to the right the cell just left lies to the left, at row 1, column 0 of the
    // grid below.
    const DirectionInfo& back = direction_info(direction_info(previous).opposite);
    // Seen from the centre at {1, 1} a change of one row or column stays within 0 to 2, so all
    // eight directions fit on the 3 by 3 grid.
    const SourceGrid grid = grid_of_placements(3, 3, {{1 + back.row_change, 1 + back.column_change, '#'}});
    EXPECT_EQ(step_at(grid, previous, {1, 1}), STEP_END) << "previous " << code;
  }
}

// Lines of exactly the classic width: the cell after column 199 is no neighbour, and the
// next line's first cells are never taken for it.
TEST(Step, NoWrapAroundAtTheRightEdge) {
  // Far enough from the first and last of the 60 rows that r - 2 and r + 2 are rows of the grid
  // too.
  const std::int64_t r = 50;
  // The cells above and below in the last column are true neighbours, so with nothing straight
  // ahead they make a fork.
  EXPECT_EQ(step_at(grid_of_placements(60, 200, {{r - 1, 199, '#'}, {r + 1, 199, '#'}}), Direction::Right, {r, 199}),
            STEP_LAYOUT_ERROR);
  EXPECT_EQ(step_at(grid_of_placements(60, 200, {{r + 1, 199, '#'}}), Direction::Right, {r, 199}), 51);
  // Column 198 is the cell just left and does not count. If the 200-column lines were read as one
  // flat array, column 200 of rows r - 1, r and r + 1 would be column 0 of rows r, r + 1 and r +
  // 2, exactly the three cells marked here.
  EXPECT_EQ(step_at(grid_of_placements(60, 200, {{r, 198, '#'}, {r, 0, '#'}, {r + 1, 0, '#'}, {r + 2, 0, '#'}}),
                    Direction::Right, {r, 199}),
            STEP_END);
}

TEST(Step, NoWrapAroundAtTheLeftEdge) {
  const std::int64_t r = 50;
  // The mirror image: in a flat array column -1 of rows r - 1, r and r + 1 would be column 199 of
  // the row before each, the three cells marked here, while column 1 is the cell just left.
  EXPECT_EQ(step_at(grid_of_placements(60, 200, {{r, 1, '#'}, {r - 2, 199, '#'}, {r - 1, 199, '#'}, {r, 199, '#'}}),
                    Direction::Left, {r, 0}),
            STEP_END);
}

TEST(Step, BottomRowOfAClassicGrid) {
  // Row 9999 is the last one, so nothing lies straight ahead or below. The cell above was just
  // left, which leaves the turn to the right onto a "#": code 11.
  EXPECT_EQ(step_at(grid_of_placements(10000, 3, {{9998, 1, '#'}, {9999, 2, '#'}}), Direction::Down, {9999, 1}), 11);
}

// Lines longer than the classic 200 columns are neighbours like any other cells.
TEST(Step, LongLinesHaveNoEdgeAt200) {
  // Going straight onto a letter emits nothing, hence 10; treating column 200 as the edge would
  // give STEP_END.
  EXPECT_EQ(step_at(grid_of_placements(2, 300, {{0, 250, '#'}}), Direction::Right, {0, 249}), 10);
}

}  // namespace
}  // namespace plix
