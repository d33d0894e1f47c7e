#pragma once
// The rule by which a path goes on from one cell to the next.

#include <cstdint>

#include "common/direction.h"
#include "common/source_grid.h"
#include "common/step_code.h"

namespace plix {

/// Decides the step from `position`, reached by a step in direction `previous` (None at
/// the start). Returns STEP_END when no neighbour but the one just left is a path cell,
/// STEP_LAYOUT_ERROR when two or more are and none lies straight ahead, and otherwise the
/// direction of the step with the count its target cell gives. Reads only the eight
/// neighbours; a straight-ahead path cell always wins.
StepCode next_step(const SourceGrid& grid, Direction previous, Position position);

/// True for the ten bytes '0' to '9'.
constexpr bool is_digit(unsigned char character) { return character >= '0' && character <= '9'; }

}  // namespace plix
