#pragma once
// Choosing the glyphs that carry a command text, lane by lane.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "glyphs.h"

namespace plix::draw {

/// A glyph with the repeat count each of its steps emits (0 for a silent step).
struct PlacedGlyph {
  std::size_t glyph = 0;
  std::array<std::uint8_t, MAX_GLYPH_STEPS> counts{};
};

/// Lanes alternate in direction, the first running to the right; each lane's glyphs are
/// listed in the order the path walks them.
struct Plan {
  std::vector<std::vector<PlacedGlyph>> lanes;
};

/// True for lane numbers whose path runs to the left.
constexpr bool lane_runs_left(std::size_t lane) { return lane % 2 == 1; }

/// The direction a glyph step takes on the page in lane `lane`.
constexpr Direction page_direction(Direction glyph_direction, std::size_t lane) {
  return lane_runs_left(lane) ? mirrored(glyph_direction) : glyph_direction;
}

/// Lays `commands` (only the eight command characters) into lanes holding glyphs of at
/// most `lane_capacity` columns together; lane_capacity must be at least widest_glyph().
/// Greedy, glyph by glyph, taking the glyph that carries the most commands per column;
/// linear in the length of `commands`.
Plan plan_lanes(std::string_view commands, int lane_capacity);

}  // namespace plix::draw
