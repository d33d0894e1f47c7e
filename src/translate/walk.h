#pragma once
// Following a path through the grid and turning its steps into brainfuck command text.

#include "common/direction.h"
#include "common/source_grid.h"
#include "translate/command_text.h"

namespace plix {

enum class WalkEnding {
  /// The path ended; the command text is complete.
  PathEnd,
  /// The path forks with no straight-ahead way at `position`.
  LayoutError,
  /// The walk came back to `position` with the same previous direction, so it would repeat
  /// its steps forever.
  EndlessPath,
};

/// How a walk ended, where it stood then and the direction of its last step.
struct WalkResult {
  WalkEnding ending = WalkEnding::PathEnd;
  Position position;
  Direction previous = Direction::None;
};

/// Walks the path from (0, 0) and appends the commands of its steps to `commands`, also
/// when the walk ends in an error (the commands up to that point stay). An endless path
/// ends at the first (cell, previous direction) pair stood on twice, after the commands of
/// the step onto it. Time is linear in the grid; beyond the command text the walk keeps
/// nothing per cell.
WalkResult walk_path(const SourceGrid& grid, CommandText& commands);

}  // namespace plix
