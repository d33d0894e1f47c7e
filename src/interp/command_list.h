#pragma once
// The command text reduced to its commands: runs folded, brackets matched, each loop
// described once.

#include <cstdint>
#include <string_view>
#include <vector>

#include "interp/large_buffer.h"
#include "interp/program.h"

namespace plix {

/// One command, or a run of one of + - > <. Five bytes, packed: on a large text the list is
/// mostly fresh memory, whose pages cost more to fault in than unaligned numbers cost to
/// read, so each command keeps one number, whose meaning its symbol gives.
struct [[gnu::packed]] Command {
  char symbol;  // one of + - > < . , [ ] or '!' for a bracket without a partner
  // + - > <: the length of the run; [: the index of its ]; ]: the index of its LoopShape
  std::uint32_t value;

  std::uint32_t count() const { return value; }    // + - > <
  std::uint32_t partner() const { return value; }  // [
};
static_assert(sizeof(Command) == 5);

/// What a loop does as a whole, with the positions its body reaches (loops inside it
/// included) relative to the pointer at its `[`, clamped to OFFSET_LIMIT like every offset.
/// Sixteen bytes, one for each loop of the text.
struct LoopShape {
  /// Where a pass ends relative to where it began, when every loop inside returns.
  std::int32_t pass_move = 0;
  std::int32_t low = 0;
  std::int32_t high = 0;
  /// Every pass, and every pass of every loop inside, ends where it began.
  bool returns_to_start = true;
  /// Every pass of every loop inside ends where it began, so that `low` and `high` are the
  /// reach of every pass, which ends at the same distance from where it began.
  bool inner_loops_return = true;
  /// No loop inside.
  bool innermost = true;
  /// Reads or writes a byte somewhere inside.
  bool has_io = false;
};

struct CommandList {
  FilledVector<Command> commands;
  FilledVector<LoopShape> loops;

  /// The shape of the loop opened at `open`, which its ] leads to.
  const LoopShape& shape_of(std::uint32_t open) const { return loops[commands[commands[open].value].value]; }
};

/// Reduces `text` to its commands. Everything after the first bracket without a partner is
/// dropped, since no run gets past it; that bracket becomes the last command, '!'.
CommandList list_commands(std::string_view text);

}  // namespace plix
