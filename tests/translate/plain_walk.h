#pragma once
// A walk written plainly on top of next_step, as a second opinion on walk_path.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "common/direction.h"
#include "common/source_grid.h"
#include "translate/neighbours.h"
#include "translate/step.h"
#include "translate/walk.h"

namespace plix::testing {

/// next_step at `position` of `grid`, its neighbours read one by one with SourceGrid::at
/// (a second opinion on the walk's own reading of them).
inline StepCode step_at(const SourceGrid& grid, Direction previous, Position position) {
  Neighbours neighbours;
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    const Direction direction = direction_from_code(code);
    const DirectionInfo& info = direction_info(direction);
    const unsigned char character = grid.at({position.row + info.row_change, position.column + info.column_change});
    neighbours.characters |= std::uint64_t{character} << (8 * (code - 1));
    if (character != BLANK_CELL) neighbours.path_cells |= direction_bit(direction);
  }
  return next_step(previous, neighbours);
}

/// Cells of the stored lines, each line end counted as one.
inline std::uint64_t stored_cells(const SourceGrid& grid) {
  std::uint64_t cells = 0;
  for (std::size_t row = 0; row < grid.row_count(); ++row) cells += grid.line(row).size() + 1;
  return cells;
}

/// Walks `grid` one step_at at a time, remembering every (cell, previous direction) pair
/// stood on: an endless path ends at the first pair stood on twice. A walk can stand on
/// each pair once before it repeats, so it ends within 8 steps per stored cell; one that
/// goes on longer (a faulty step rule can step off the stored lines) gives nothing.
/// `each_step(previous, position, code)` sees every step decision before it is acted on.
template <typename EachStep>
std::optional<WalkResult> walk_plainly(const SourceGrid& grid, std::string& commands, EachStep each_step) {
  WalkResult walk;
  std::set<std::tuple<std::int64_t, std::int64_t, Direction>> stood_on;
  const std::uint64_t step_limit = 8 * stored_cells(grid) + 1;
  for (std::uint64_t step = 0; step < step_limit; ++step) {
    const StepCode code = step_at(grid, walk.previous, walk.position);
    each_step(walk.previous, walk.position, code);
    if (code == STEP_LAYOUT_ERROR) {
      walk.ending = WalkEnding::LayoutError;
      return walk;
    }
    if (code == STEP_END) {
      walk.ending = WalkEnding::PathEnd;
      return walk;
    }
    const Direction direction = direction_from_code(step_direction_code(code));
    const DirectionInfo& info = direction_info(direction);
    walk.position.row += info.row_change;
    walk.position.column += info.column_change;
    commands.append(static_cast<std::size_t>(step_count(code)), info.command);
    walk.previous = direction;
    if (!stood_on.emplace(walk.position.row, walk.position.column, direction).second) {
      walk.ending = WalkEnding::EndlessPath;
      return walk;
    }
  }
  return std::nullopt;
}

inline std::optional<WalkResult> walk_plainly(const SourceGrid& grid, std::string& commands) {
  return walk_plainly(grid, commands, [](Direction, Position, StepCode) {});
}

}  // namespace plix::testing
