#include "plan.h"

#include <algorithm>

#include "common/limits.h"

namespace plix::draw {
namespace {

Direction command_direction(char command) {
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    const Direction direction = direction_from_code(code);
    if (direction_info(direction).command == command) return direction;
  }
  return Direction::None;
}

/// How many copies of commands[next] follow from `next` on, at most one digit's worth.
std::size_t run_ahead(std::string_view commands, std::size_t next) {
  std::size_t length = 1;
  while (length < static_cast<std::size_t>(MAX_REPEAT_COUNT) && next + length < commands.size() &&
         commands[next + length] == commands[next]) {
    ++length;
  }
  return length;
}

/// Lets `glyph` carry as many of the commands from `next` on as its steps allow, in order:
/// each step that is no crossing and points the way of the next command emits a run of it.
/// Returns the placed glyph; `next` moves past the commands it carries.
PlacedGlyph carry(std::size_t glyph_index, std::string_view commands, std::size_t& next, std::size_t lane) {
  PlacedGlyph placed;
  placed.glyph = glyph_index;
  const Glyph& glyph = glyph_table()[glyph_index];
  for (std::size_t step = 0; step < glyph.step_count && next < commands.size(); ++step) {
    const GlyphStep& glyph_step = glyph.steps[step];
    if (glyph_step.crosses) continue;
    if (page_direction(glyph_step.direction, lane) != command_direction(commands[next])) continue;
    const std::size_t run = run_ahead(commands, next);
    placed.counts[step] = static_cast<std::uint8_t>(run);
    next += run;
  }
  return placed;
}

}  // namespace

Plan plan_lanes(std::string_view commands, int lane_capacity) {
  Plan plan;
  std::size_t next = 0;
  int room = 0;
  while (next < commands.size()) {
    if (plan.lanes.empty()) {
      plan.lanes.emplace_back();
      room = lane_capacity;
    }
    const std::size_t lane = plan.lanes.size() - 1;

    // The best glyph carries the most commands per column; among equals, the most commands.
    std::size_t best_next = next;
    int best_width = 1;
    PlacedGlyph best_placed;
    const std::span<const Glyph> glyphs = glyph_table();
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
      if (glyphs[index].width > room) continue;
      std::size_t after = next;
      const PlacedGlyph placed = carry(index, commands, after, lane);
      const std::size_t carried = after - next;
      const std::size_t best_carried = best_next - next;
      const auto width = static_cast<std::size_t>(glyphs[index].width);
      const auto best = static_cast<std::size_t>(best_width);
      if (carried * best > best_carried * width || (carried * best == best_carried * width && carried > best_carried)) {
        best_next = after;
        best_width = glyphs[index].width;
        best_placed = placed;
      }
    }
    if (best_next == next) {
      // Every direction has a glyph that carries it, so only a full lane carries nothing; a
      // fresh lane that carried nothing would mean a capacity below the widest glyph, which
      // the caller rules out.
      if (room == lane_capacity) break;
      plan.lanes.emplace_back();
      room = lane_capacity;
      continue;
    }
    plan.lanes.back().push_back(best_placed);
    room -= best_width;
    next = best_next;
  }
  return plan;
}

}  // namespace plix::draw
