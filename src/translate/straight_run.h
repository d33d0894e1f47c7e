#pragma once
// The straight stretches of a path, taken without deciding each step on its own.

#include "common/direction.h"
#include "common/source_grid.h"
#include "translate/command_text.h"

namespace plix {

/// From `position`, reached by a step in `direction` (not None), takes every straight step
/// while the cell straight ahead is a path cell (which always wins), appends their commands
/// (a digit gives its count, any other character none) and returns where the run stops: on
/// the last path cell before a blank, or at `position` when the cell ahead is blank.
Position walk_straight_on(const SourceGrid& grid, Direction direction, Position position, CommandText& commands);

}  // namespace plix
