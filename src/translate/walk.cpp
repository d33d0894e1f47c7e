#include "translate/walk.h"

#include <optional>

#include "common/step_code.h"
#include "translate/step.h"
#include "translate/straight_run.h"

// Endless paths. The step decision depends only on the grid, the position and the previous
// direction, so a walk that stands on a (cell, previous direction) pair twice repeats
// itself forever. It can only ever come back to the pair after its second step, and only
// when that step went straight on; so that is the one pair to look out for, and no cell
// needs a mark.
//
// Why: take the first pair stood on twice, a cell C reached in direction d. Both steps onto
// it leave the cell X behind C, from visits of X with different previous directions (were
// they the same, the repeat would have come a step earlier), so from two different cells.
// Every cell stood on after the start is a path cell. So the cell one visit came from, if
// it is not the start cell, is a path cell next to X that on the other visit is neither
// the cell just left nor C (a visit that came from C cannot step back to it); together with
// C it gives that other visit two ways on, and it can reach C only by going straight on.
// Not both visits can go straight on, their previous directions differ; so one of them came
// from the start cell, and that cell is blank (a path cell there would count like any
// other): the pair is the one after the second step, which went straight on, and the walk
// comes back to it by a turn.

namespace plix {
namespace {

/// A cell together with the direction of the step onto it.
struct Stance {
  Position position;
  Direction direction = Direction::None;
};

}  // namespace

void repeat_command(char command, int count, CommandText& commands) {
  commands.append(command, static_cast<std::size_t>(count));
}

WalkResult walk_path(const SourceGrid& grid, CommandText& commands) {
  WalkResult walk;
  std::optional<Stance> second_step;
  for (bool first_step = true;; first_step = false) {
    // Each step decided here turns (or sets out): the straight ones are all taken below.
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
    repeat_command(info.command, step_count(code), commands);
    walk.previous = direction;
    if (second_step && second_step->direction == direction && second_step->position == walk.position) {
      walk.ending = WalkEnding::EndlessPath;
      return walk;
    }

    const Position run_start = walk.position;
    walk.position = walk_straight_on(grid, direction, walk.position, commands);
    if (first_step && walk.position != run_start) {
      second_step = Stance{{run_start.row + info.row_change, run_start.column + info.column_change}, direction};
    }
  }
}

WalkResult walk_path(const SourceGrid& grid, std::string& commands) {
  CommandText text;
  const WalkResult walk = walk_path(grid, text);
  commands.append(text.view());
  return walk;
}

}  // namespace plix
