#pragma once
// Checks left testing nothing, once passes have dropped every side of their range test.

#include "interp/program.h"

namespace plix {

/// Takes out every Check that tests nothing: it would cost a step and split the straight
/// code around it. What jumped to one lands on the operation after it.
void remove_idle_checks(Program& program);

}  // namespace plix
