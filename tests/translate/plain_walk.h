#pragma once
// A walk written plainly on top of next_step, as a second opinion on walk_path.

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "common/source_grid.h"
#include "common/step_code.h"
#include "translate/step.h"
#include "translate/walk.h"

namespace plix::testing {

/// Walks `grid` one next_step at a time, remembering every (cell, previous direction) pair
/// stood on: an endless path ends at the first pair stood on twice. A walk can stand on
/// each pair once before it repeats, so it ends within 8 steps per cell.
inline WalkResult walk_plainly(const SourceGrid& grid, std::string& commands) {
  WalkResult walk;
  std::set<std::tuple<std::int64_t, std::int64_t, Direction>> stood_on;
  for (;;) {
    const StepCode code = next_step(grid, walk.previous, walk.position);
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
}

}  // namespace plix::testing
