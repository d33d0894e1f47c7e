#pragma once
// The command text reduced to its commands: runs folded, brackets matched, each loop
// described once.

#include <cstdint>
#include <string_view>
#include <vector>

#include "interp/large_buffer.h"

namespace plix {

/// One command, or a run of one of + - > <.
struct Command {
  char symbol;            // one of + - > < . , [ ] or '!' for a bracket without a partner
  std::uint32_t count;    // + - > <: the length of the run
  std::uint32_t partner;  // [ and ]: the index of the other bracket
  std::uint32_t loop;     // [: the index of its LoopShape
};

/// What a loop does as a whole, with the positions its body reaches (loops inside it
/// included) relative to the pointer at its `[`.
struct LoopShape {
  /// Where a pass ends relative to where it began, when every loop inside returns.
  std::int64_t pass_move = 0;
  std::int64_t low = 0;
  std::int64_t high = 0;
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
  StageVector<Command> commands;
  StageVector<LoopShape> loops;
};

/// Reduces `text` to its commands. Everything after the first bracket without a partner is
/// dropped, since no run gets past it; that bracket becomes the last command, '!'.
CommandList list_commands(std::string_view text);

}  // namespace plix
