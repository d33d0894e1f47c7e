#pragma once
// The recognisers that pick a loop's layout, one per layout.

#include <optional>

#include "interp/passes/pass_list.h"

namespace plix {

/// A multiply loop (a clear included) stays inside its stretch as a multiply group.
std::optional<LoopPlan> plan_multiply_loop(const LoopContext& loop);

/// A nest of loops that count one cell down a level at a time (decrement_chain.h).
std::optional<LoopPlan> plan_decrement_chain(const LoopContext& loop);

/// A loop of moves in one direction becomes one Scan.
std::optional<LoopPlan> plan_scan(const LoopContext& loop);

/// A loop that returns to its start from a known cell, reaching only cells on the tape from
/// there: no range test inside it can fail, so it is compiled once, without them.
std::optional<LoopPlan> plan_unchecked_loop(const LoopContext& loop);

/// A loop that returns to its start reaches the same cells on every pass, so one test of
/// their range on entry proves every test inside it passes: it is compiled twice, without
/// tests and, for runs near the tape's ends, with them.
std::optional<LoopPlan> plan_static_loop(const LoopContext& loop);

/// A loop whose every pass reaches the same cells around where it begins and then moves on
/// by the same distance, with no input or output: compiled twice as well, its copy without
/// tests testing only the side it moves towards before each later pass.
std::optional<LoopPlan> plan_moving_loop(const LoopContext& loop);

}  // namespace plix
