#include "glyphs.h"

#include <algorithm>
#include <vector>

namespace plix::draw {
namespace {

struct GlyphSketch {
  std::string_view name;
  std::string_view steps;  // direction names separated by blanks
};

// Loops above and below a straight trunk. Each figure that reverses the lane's direction
// crosses itself once, which keeps it four to six columns wide; the crossing cell is walked
// straight through twice. Every figure but the trunk step has its mirror image across the
// trunk beside it.
constexpr std::array<GlyphSketch, 11> SKETCHES = {{
    {"trunk", "R"},
    {"dip", "DR UR R"},
    {"bump", "UR DR R"},
    {"loop below", "R DR DR L L UR UR R"},
    {"loop above", "R UR UR L L DR DR R"},
    {"diamond below", "R DR DR DL UL UR UR R"},
    {"diamond above", "R UR UR UL DL DR DR R"},
    {"cup below", "R D D DR UR U UR R"},
    {"tent above", "R U U UR DR D DR R"},
    {"figure eight, lower loop first", "DR D DR R UR UL U UR DR R"},
    {"figure eight, upper loop first", "UR U UR R DR DL D DR UR R"},
}};

Direction direction_named(std::string_view name) {
  constexpr std::array<std::string_view, DIRECTION_COUNT + 1> NAMES = {"", "R", "L", "DR", "DL", "D", "U", "UR", "UL"};
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    if (NAMES[static_cast<std::size_t>(code)] == name) return direction_from_code(code);
  }
  return Direction::None;
}

Glyph glyph_from(const GlyphSketch& sketch) {
  Glyph glyph;
  glyph.name = sketch.name;
  int row = 0;
  int column = 0;
  Direction previous = Direction::Right;
  std::string_view rest = sketch.steps;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const Direction direction = direction_named(rest.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    const DirectionInfo& info = direction_info(direction);
    row += info.row_change;
    column += info.column_change;
    glyph.steps[glyph.step_count++] = {direction, row, column, direction != previous, false};
    previous = direction;
  }
  glyph.width = column;
  const auto taken = glyph.steps.begin() + static_cast<std::ptrdiff_t>(glyph.step_count);
  for (auto step = glyph.steps.begin(); step != taken; ++step) {
    step->crosses = std::count_if(glyph.steps.begin(), taken, [&](const GlyphStep& other) {
                      return other.row == step->row && other.column == step->column;
                    }) > 1;
  }
  return glyph;
}

const std::vector<Glyph>& glyphs() {
  static const std::vector<Glyph> table = [] {
    std::vector<Glyph> built;
    built.reserve(std::size(SKETCHES));
    for (const GlyphSketch& sketch : SKETCHES) built.push_back(glyph_from(sketch));
    return built;
  }();
  return table;
}

}  // namespace

std::span<const Glyph> glyph_table() { return glyphs(); }

int widest_glyph() {
  int widest = 0;
  for (const Glyph& glyph : glyphs()) widest = std::max(widest, glyph.width);
  return widest;
}

}  // namespace plix::draw
