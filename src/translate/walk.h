#pragma once
// Following a path through the grid and turning its steps into brainfuck command text.

#include <cstddef>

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

/// One step of a walk: the cell stepped onto, the step's direction, how many commands it
/// emitted and where they are in the command text, [text_begin, text_end).
struct WalkStep {
  Position cell;
  Direction direction = Direction::None;
  int count = 0;
  std::size_t text_begin = 0;
  std::size_t text_end = 0;
};

/// Told what a walk does, for views of the path. plix's own walk has none and pays nothing
/// for it.
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  /// Each step, in order, after its commands are in the text.
  virtual void step(const WalkStep& step) = 0;
  /// The walk stopped at a fork at `position`; `ways` is the set of competing path cells
  /// around it (direction_bit of each).
  virtual void fork(Position position, unsigned ways) = 0;
};

/// walk_path, telling `observer` of every step one by one (straight runs too) and of a
/// fork. An endless path's cycle is its steps from the second on: the last step comes back
/// onto the cell of the second, in the same direction.
WalkResult walk_path(const SourceGrid& grid, CommandText& commands, WalkObserver& observer);

}  // namespace plix
