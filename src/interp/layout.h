#pragma once
// The shapes that several operations of a compiled program make together, and the readers
// that find them. The compiler lays them out; passes and engines read them only through
// these functions, so that a change of a layout is made here and checked by verify.
//
// Multiply group (a multiply loop, or the later passes of a loop done at once):
//   head      Multiply or MultiplyChecked; factor = cell(offset); target = the clear
//   additions MultiplyAdd: cell(offset) += factor * value
//   settings  Set: cells the loop body clears, set only when the factor is not 0
//   clear     Set of the factor's cell (the head's offset), where a zero factor lands: its
//             value is 0, or what a later change of that cell, merged into it, makes it
// No other operation lies between the head and its clear, and nothing jumps into a group.
//
// Static loop (a loop that returns to its start, compiled twice):
//   entry     StaticLoop: target = after, alternative = checked, low/high = the loop's reach
//   unchecked one pass without range tests, ending in a LoopEnd back to entry + 1, or in
//             the multiply group of the later passes at once, or in nothing when it runs once
//   jump      Jump to after (at checked - 1)
//   checked   the loop with every range test in place, up to after
// Neither copy holds another StaticLoop.
//
// Moving loop (a loop whose every pass reaches the same cells around where it begins and
// then moves on by the same distance):
//   entry     StaticLoop: target = after, alternative = checked, low/high = a pass's reach
//   pass      one pass without range tests, from entry + 1
//   move      Move by the pass's distance, testing nothing (pass end)
//   next test StaticLoop: target = after, alternative = checked; low/high = the side the
//             next pass moves towards (the other side is 0)
//   jump      Jump back to entry + 1 (at checked - 1)
//   checked   the loop with every range test in place, up to after
// Move, next test and jump together are the pass end, which an engine may run as one step.
//
// Decrement chain ([B[B[...B[INNER]...]]] with v in the chain's cell):
//   split     JumpIfAbove: value = the number of levels, target = large
//   small     v up to the number of levels: a multiply group and the move after it
//   jump      Jump to the join (at large - 1), past the large path
//   large     every level's changes, then INNER as a plain loop, ending at the join
//
// Plain loop: LoopStart goes forward past the loop, LoopEnd back to the first operation of
// the body; a body that ends on a cell known to be 0 has no LoopEnd. A loop that returns to
// its start from a cell the compiler knows, reaching only cells on the tape, is one such
// loop whose body has no range tests (and may end as the unchecked copy of a static loop).
//
// Setting for an addition: where every way into an Add knows its cell to be 0 (after a
// Scan or a loop's end, or where a LoopStart's jump past its loop lands), the Add is a Set
// of the same value (passes/zero_cell_adds.h). It is a plain change, not a shape: nothing
// reads it as part of one, so verify has nothing more to check.
//
// Split join (after a plain loop whose LoopStart alone jumps to the operation after it):
//   copy      the changes after the loop and the range test that ends them, reached only
//             by the way out of the body
//   jump      Jump past the originals, which only the LoopStart reaches

#include <cstddef>
#include <optional>
#include <span>

#include "interp/program.h"

namespace plix {

/// Indices of a multiply group's parts: additions in [head + 1, settings), settings in
/// [settings, clear).
struct MultiplyGroup {
  std::size_t head = 0;
  std::size_t settings = 0;
  std::size_t clear = 0;

  std::size_t addition_count() const { return settings - head - 1; }
  std::size_t setting_count() const { return clear - settings; }
};

/// The multiply group whose head is `operations[head]`, if it is well formed. `first_index`
/// is the program index of `operations[0]`, which the head's target counts from.
std::optional<MultiplyGroup> multiply_group_at(std::span<const Operation> operations, std::size_t head,
                                               std::size_t first_index = 0);

/// Whether `program[at]` lies after the head of a multiply group and before its clear,
/// looking back no further than `floor`.
bool inside_multiply_group(std::span<const Operation> program, std::size_t at, std::size_t floor);

/// Indices of a static loop's parts.
struct StaticLoopLayout {
  std::size_t entry = 0;
  std::size_t jump = 0;
  std::size_t checked = 0;
  std::size_t after = 0;
};

/// The static loop whose entry is `program[entry]`, if it is one and well formed.
std::optional<StaticLoopLayout> static_loop_at(std::span<const Operation> program, std::size_t entry);

/// Indices of the end of a moving loop's pass; `move` equals `test` when there is no Move.
struct MovingPassEnd {
  std::size_t move = 0;
  std::size_t test = 0;
  std::size_t jump = 0;
};

/// The pass end that begins at `program[first]` (its Move or, without one, its next test).
std::optional<MovingPassEnd> moving_pass_end_at(std::span<const Operation> program, std::size_t first);

/// Indices of a decrement chain's split.
struct DecrementChainLayout {
  std::size_t split = 0;
  std::size_t jump = 0;
  std::size_t large = 0;
  std::size_t join = 0;
};

/// The decrement chain whose split is `program[split]`, if it is well formed.
std::optional<DecrementChainLayout> decrement_chain_at(std::span<const Operation> program, std::size_t split);

}  // namespace plix
