#pragma once
// The rule by which a path goes on from one cell to the next, and the code it answers with.

#include <bit>

#include "common/direction.h"
#include "translate/neighbours.h"

namespace plix {

/// The answer of the step decision: a direction code and a repeat count packed as 10 * d + c.
using StepCode = int;

/// The path forks and no straight-ahead way settles it.
inline constexpr StepCode STEP_LAYOUT_ERROR = 0;
/// No way on: the path ends here.
inline constexpr StepCode STEP_END = 90;

constexpr StepCode make_step_code(Direction direction, int count) { return 10 * direction_code(direction) + count; }

/// 0 for a layout error, 1..8 for a step, 9 for the end of the path.
constexpr int step_direction_code(StepCode code) { return code / 10; }

/// How many times the step emits its command, 0..9.
constexpr int step_count(StepCode code) { return code % 10; }

/// True for the ten bytes '0' to '9'.
constexpr bool is_digit(unsigned char character) { return character >= '0' && character <= '9'; }

/// Decides the step from a cell with `neighbours`, reached by a step in direction
/// `previous` (None at the start). The neighbour just left never counts. A straight-ahead
/// path cell always wins; otherwise no path cell ends the path (STEP_END), one is the way
/// on and two or more are a fork (STEP_LAYOUT_ERROR). The count comes from the cell
/// stepped onto: a digit gives its value, any other character 1 on a turn and 0 straight
/// on. The walk's tables are made from this function, so it is the one step rule.
constexpr StepCode next_step(Direction previous, Neighbours neighbours) {
  const unsigned candidates = neighbours.path_cells & ~direction_bit(direction_info(previous).opposite);
  const bool straight = (candidates & direction_bit(previous)) != 0;
  if (candidates == 0) return STEP_END;
  if (!straight && !std::has_single_bit(candidates)) return STEP_LAYOUT_ERROR;
  const Direction direction = straight ? previous : direction_from_code(std::countr_zero(candidates) + 1);
  const unsigned char character = neighbours.character(direction);
  if (is_digit(character)) return make_step_code(direction, character - '0');
  // A plain character emits on a turn only, so a straight run stands for one command.
  return make_step_code(direction, straight ? 0 : 1);
}

}  // namespace plix
