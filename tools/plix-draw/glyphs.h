#pragma once
// The small path figures that a drawn lane is made of, one figure per few commands.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/direction.h"

namespace plix::draw {

/// The most steps any glyph takes.
inline constexpr std::size_t MAX_GLYPH_STEPS = 10;

/// Rows a glyph may reach above and below its trunk row.
inline constexpr int GLYPH_REACH = 3;

/// One step of a glyph in the frame of a lane that runs to the right: the trunk is row 0,
/// rows grow downwards, the glyph is entered at (0, 0) by a step to the right.
struct GlyphStep {
  Direction direction;
  int row;     // of the cell the step leads onto
  int column;  // of the cell the step leads onto
  /// The step's direction differs from the one before it, so a plain character would emit.
  bool turns;
  /// The path passes this cell twice; such a crossing must emit nothing on either pass.
  bool crosses;
};

/// A figure that leaves the trunk at (0, 0) and comes back to it at (0, width) by a final
/// step to the right. Every glyph keeps these rules, which make any sequence of glyphs a
/// path without forks: its cells lie in columns 1 to width, within GLYPH_REACH rows of the
/// trunk; column width holds only the exit cell; column width - 1 holds nothing in the rows
/// next to the trunk; and at every cell the next step is the only way on, or straight ahead.
struct Glyph {
  std::string_view name;
  int width = 0;
  std::size_t step_count = 0;
  std::array<GlyphStep, MAX_GLYPH_STEPS> steps{};

  std::span<const GlyphStep> path() const { return {steps.data(), step_count}; }
};

/// Every glyph; index 0 is the one-step trunk glyph.
std::span<const Glyph> glyph_table();

/// The widest glyph.
int widest_glyph();

/// The direction a step of the right-running frame takes in a lane that runs to the left.
constexpr Direction mirrored(Direction direction) {
  switch (direction) {
    case Direction::Right: return Direction::Left;
    case Direction::Left: return Direction::Right;
    case Direction::DownRight: return Direction::DownLeft;
    case Direction::DownLeft: return Direction::DownRight;
    case Direction::UpRight: return Direction::UpLeft;
    case Direction::UpLeft: return Direction::UpRight;
    case Direction::None:
    case Direction::Down:
    case Direction::Up: break;
  }
  return direction;
}

}  // namespace plix::draw
