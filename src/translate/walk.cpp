#include "translate/walk.h"

#include <cstdint>
#include <vector>

#include "common/step_code.h"
#include "translate/step.h"

namespace plix {

void repeat_command(char command, int count, std::string& commands) {
  commands.append(static_cast<std::size_t>(count), command);
}

WalkResult walk_path(const SourceGrid& grid, std::string& commands) {
  // One bit per previous direction for every stored cell. The step decision depends only
  // on the grid, the position and the previous direction, so standing on a marked pair
  // again means the walk has entered a cycle it can never leave.
  std::vector<std::uint8_t> stood_on(grid.cell_index_limit(), 0);

  WalkResult walk;
  for (;;) {
    const StepCode code = next_step(grid, walk.previous, walk.position);
    const int direction_code_value = step_direction_code(code);
    if (code == STEP_LAYOUT_ERROR) {
      walk.ending = WalkEnding::LayoutError;
      return walk;
    }
    if (code == STEP_END) {
      walk.ending = WalkEnding::PathEnd;
      return walk;
    }
    const Direction direction = direction_from_code(direction_code_value);
    const DirectionInfo& info = direction_info(direction);
    walk.position.row += info.row_change;
    walk.position.column += info.column_change;
    repeat_command(info.command, step_count(code), commands);
    walk.previous = direction;

    // Every step leads onto a path cell, which always lies inside a stored line.
    const auto mark = static_cast<std::uint8_t>(1u << (direction_code_value - 1));
    std::uint8_t& marks = stood_on[grid.cell_index(walk.position)];
    if (marks & mark) {
      walk.ending = WalkEnding::EndlessPath;
      return walk;
    }
    marks = static_cast<std::uint8_t>(marks | mark);
  }
}

}  // namespace plix
