/*
 * Checks the glyph table in two ways: by rules on each glyph's own path, and by drawing glyphs
 * next to each other and walking the result. For the second, placed_with_counts fills glyphs with
 * counts, a Plan arranges them in lanes, and the commands walked from the rendered picture must
 * equal those that commands_of reads straight from the plan.
 */
#include "glyphs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "draw/walk_picture.h"
#include "plan.h"
#include "render.h"

namespace plix::draw {
namespace {

using testing::walk_picture;

TEST(Glyphs, KeepTheRulesThatLetThemFollowEachOther) {
  for (const Glyph& glyph : glyph_table()) {
    SCOPED_TRACE(glyph.name);
    // Must stop the test when it fails: with no steps, back() has no element to return and
    // step_count - 1 below would wrap round to a huge number.
    ASSERT_GE(glyph.step_count, 1u);
    ASSERT_LE(glyph.step_count, MAX_GLYPH_STEPS);
    const GlyphStep& last = glyph.path().back();
    EXPECT_EQ(last.direction, Direction::Right);
    EXPECT_EQ(last.row, 0);
    EXPECT_EQ(last.column, glyph.width);
    for (const GlyphStep& step : glyph.path().first(glyph.step_count - 1)) {
      EXPECT_GE(step.column, 1);
      EXPECT_LT(step.column, glyph.width) << "only the exit lies in the last column";
      EXPECT_LE(std::abs(step.row), GLYPH_REACH);
      // From the column before the exit, row 1 or -1 would touch the exit cell at row 0
      // diagonally. Row 0 and rows further out are allowed.
      if (step.column == glyph.width - 1) {
        EXPECT_NE(std::abs(step.row), 1);
      }
    }
  }
}

// Steps that cross are given no count in these tests, so a direction found only on such steps
// would leave its command without a place to be emitted.
TEST(Glyphs, EveryDirectionIsCarriedByAStepThatCrossesNothing) {
  std::set<Direction> carried;
  for (const Glyph& glyph : glyph_table()) {
    for (const GlyphStep& step : glyph.path()) {
      if (!step.crosses) carried.insert(step.direction);
    }
  }
  EXPECT_EQ(carried.size(), static_cast<std::size_t>(DIRECTION_COUNT));
}

/// `glyph` with a count on every step that may emit; `pattern` varies which and how many.
PlacedGlyph placed_with_counts(std::size_t glyph, std::size_t pattern) {
  PlacedGlyph placed;
  placed.glyph = glyph;
  const Glyph& shape = glyph_table()[glyph];
  for (std::size_t step = 0; step < shape.step_count; ++step) {
    if (shape.steps[step].crosses) continue;
    if (pattern % 2 == 1 && step % 2 == 0) continue;  // leave some steps silent
    // Counts stay within 1 to 9. With pattern 1, step 0 is silent, step 1 gets 1 + 2 % 9 = 3, step
    // 7 gets 9 and step 9 would start over at 2.
    placed.counts[step] = static_cast<std::uint8_t>(1 + (step + pattern) % 9);
  }
  return placed;
}

std::string commands_of(const Plan& plan) {
  std::string commands;
  for (std::size_t lane = 0; lane < plan.lanes.size(); ++lane) {
    for (const PlacedGlyph& placed : plan.lanes[lane]) {
      const Glyph& glyph = glyph_table()[placed.glyph];
      for (std::size_t step = 0; step < glyph.step_count; ++step) {
        // The lane index matters because the same glyph step can point another way on the page in
        // another lane, and so stand for another command. A count of 0 appends nothing.
        const char command = direction_info(page_direction(glyph.steps[step].direction, lane)).command;
        commands.append(placed.counts[step], command);
      }
    }
  }
  return commands;
}

// Any glyph can follow any other, in lanes of either direction and round the turn from
// one lane into the next: every sequence of three, laid forwards, backwards and alone.
TEST(Glyphs, EveryThreeInARowWalkWithoutForks) {
  const std::size_t count = glyph_table().size();
  int pictures = 0;
  for (std::size_t first = 0; first < count; ++first) {
    for (std::size_t second = 0; second < count; ++second) {
      for (std::size_t third = 0; third < count; ++third) {
        for (std::size_t pattern = 0; pattern < 2; ++pattern) {
          const std::size_t pattern_seed = pattern + first + second + third;
          const PlacedGlyph a = placed_with_counts(first, pattern_seed);
          const PlacedGlyph b = placed_with_counts(second, pattern_seed + 1);
          const PlacedGlyph c = placed_with_counts(third, pattern_seed + 2);
          Plan plan;
          // The reversed second lane makes c follow itself round the first turn and b follow a
          // round the second, so joins across turns are tested as well as those within a lane.
          plan.lanes = {{a, b, c}, {c, b, a}, {b}};
          const int used = glyph_table()[first].width + glyph_table()[second].width + glyph_table()[third].width;
          // The first two lanes hold the same three glyphs and so need the same width. The seed
          // adds 0, 1 or 2 spare columns, so lanes are tested both exactly full and with room
          // left.
          const int width = LANE_MARGIN + used + static_cast<int>(pattern_seed % 3);
          const auto walked = walk_picture(render_picture(plan, width));
          ASSERT_EQ(walked.ending, WalkEnding::PathEnd)
              << glyph_table()[first].name << ", " << glyph_table()[second].name << ", " << glyph_table()[third].name;
          ASSERT_EQ(walked.commands, commands_of(plan))
              << glyph_table()[first].name << ", " << glyph_table()[second].name << ", " << glyph_table()[third].name;
          ++pictures;
        }
      }
    }
  }
  EXPECT_EQ(pictures, static_cast<int>(2 * count * count * count));
}

}  // namespace
}  // namespace plix::draw
