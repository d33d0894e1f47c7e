/*
 * Draws command texts and walks the pictures back, expecting the same text again. All drawing
 * tests go through expect_round_trip and differ only in their texts: empty, random, long runs,
 * pairs and deep nesting. The last test covers the filter that extracts commands from a source.
 */
#include "draw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "draw/walk_picture.h"

namespace plix::draw {
namespace {

using testing::walk_picture;

// RandomTexts picks from this by an index from 0 to 7, so a change in length must be followed
// there.
constexpr std::string_view COMMANDS = "+-><[].,";

/// Draws `commands` at `width`, checks the picture's form and that its path translates back.
void expect_round_trip(const std::string& commands, int width) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the remaining texts
  // and widths are still tried.
  const std::vector<std::string> lines = draw_picture(commands, width);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    ASSERT_LE(line.size(), static_cast<std::size_t>(width));
    ASSERT_TRUE(line.empty() || line.back() != ' ') << "trailing blank";
  }
  const auto walked = walk_picture(lines);
  ASSERT_EQ(walked.ending, WalkEnding::PathEnd);
  ASSERT_EQ(walked.commands, commands);
}

// Starts at the narrowest width allowed, where lanes have the least room, and ends at the default.
std::vector<int> widths() { return {minimum_width(), minimum_width() + 3, 57, DEFAULT_WIDTH}; }

TEST(RoundTrip, EmptyInputGivesAnEmptyPath) {
  for (const int width : widths()) {
    const std::vector<std::string> lines = draw_picture("", width);
    EXPECT_EQ(lines.size(), 1u);
    expect_round_trip("", width);
  }
}

TEST(RoundTrip, RandomTexts) {
  // The fixed seed repeats the same texts on each run, though the distributions may give others
  // with another standard library.
  std::mt19937_64 random(20261220);
  for (int round = 0; round < 300; ++round) {
    std::string commands;
    const int pieces = std::uniform_int_distribution<int>(0, 400)(random);
    for (int piece = 0; piece < pieces; ++piece) {
      const char command = COMMANDS[std::uniform_int_distribution<std::size_t>(0, 7)(random)];
      // Mostly single commands, now and then a run long enough to need several digits.
      const int run =
          std::uniform_int_distribution<int>(0, 9)(random) < 7 ? 1 : std::uniform_int_distribution<int>(2, 40)(random);
      commands.append(static_cast<std::size_t>(run), command);
    }
    // Takes the four widths in turn, so each gets 75 of the 300 rounds.
    const int width = widths()[static_cast<std::size_t>(round) % widths().size()];
    SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width));
    expect_round_trip(commands, width);
  }
}

TEST(RoundTrip, LongRunsOfOneCommand) {
  for (const char command : COMMANDS) {
    // The lengths lie close around 9 and 18, the points where one and two digits of 9 are used up:
    // 17 is 9 + 8, 18 is 9 + 9, and 19 needs a third digit.
    for (const std::size_t length : {1u, 8u, 9u, 10u, 17u, 18u, 19u, 100u, 5000u}) {
      for (const int width : widths()) {
        SCOPED_TRACE(std::string(1, command) + " x " + std::to_string(length));
        expect_round_trip(std::string(length, command), width);
      }
    }
  }
}

TEST(RoundTrip, EveryPairOfCommands) {
  for (const char first : COMMANDS) {
    for (const char second : COMMANDS) {
      std::string alternating;
      // When both commands are equal this is no alternation but one run of 80.
      for (int repeat = 0; repeat < 40; ++repeat) alternating += {first, second};
      const std::vector<std::string> texts = {
          {first, second}, std::string(5, first) + std::string(12, second), alternating};
      for (const std::string& text : texts) {
        for (const int width : widths()) {
          SCOPED_TRACE(text);
          expect_round_trip(text, width);
        }
      }
    }
  }
}

TEST(RoundTrip, DeepNesting) {
  // Both texts are balanced. The first is nothing but brackets around two commands; the second
  // changes command at nearly every step, 600 commands on the way in, 2 in the middle and 600 on
  // the way out.
  const std::string deep = std::string(300, '[') + "+." + std::string(300, ']');
  std::string mixed;
  for (int depth = 0; depth < 200; ++depth) mixed += "[->";
  mixed += ",.";
  for (int depth = 0; depth < 200; ++depth) mixed += "<+]";
  for (const int width : widths()) {
    expect_round_trip(deep, width);
    expect_round_trip(mixed, width);
  }
}

TEST(CommandText, KeepsTheEightCommandsAndDropsEverythingElse) {
  // The commands come in the order of COMMANDS, mixed with letters, a line end and bytes above
  // 0x7F. The blank after \x80 also ends that escape.
  EXPECT_EQ(command_text("a+b-c>d<e[f]g.h,\n\xff\x80 !#"), "+-><[].,");
  EXPECT_EQ(command_text("no commands here"), "");
}

}  // namespace
}  // namespace plix::draw
