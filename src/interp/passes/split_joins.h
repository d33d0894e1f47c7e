#pragma once
// A loop's jump past its body and the way out of its body meet after the loop, and the
// first range test after them must cover what either way leaves unknown. Where that test
// is a few changes away, the way out of the body gets its own copy of them, so that the
// range of each way is judged by what is known on it.

#include <cstdint>

#include "interp/program.h"

namespace plix {

/// Gives the fall-through out of each LoopStart's body a copy of the changes and the range
/// test that follow the loop, then a Jump past the original ones. `start` is unused.
void split_joins(Program& program, std::int32_t start);

}  // namespace plix
