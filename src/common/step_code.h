#pragma once
// The answer of the step decision: a direction and a repeat count packed as 10 * d + c.

#include "common/direction.h"

namespace plix {

using StepCode = int;

/// The path forks and no straight-ahead way settles it.
inline constexpr StepCode STEP_LAYOUT_ERROR = 0;
/// No way on: the path ends here.
inline constexpr StepCode STEP_END = 90;

constexpr StepCode make_step_code(Direction direction, int count) {
  return 10 * direction_code(direction) + count;
}

/// 0 for a layout error, 1..8 for a step, 9 for the end of the path.
constexpr int step_direction_code(StepCode code) { return code / 10; }

/// How many times the step emits its command, 0..9.
constexpr int step_count(StepCode code) { return code % 10; }

}  // namespace plix
