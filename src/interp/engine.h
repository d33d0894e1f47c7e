#pragma once
// Running brainfuck command text on a tape.

#include <string_view>

#include "interp/io.h"
#include "interp/tape.h"

namespace plix {

enum class RunEnding {
  /// The text ran to its end.
  Finished,
  /// A bracket without a partner was reached.
  UnbalancedBrackets,
  /// The data pointer left the tape.
  TapeOverflow,
  /// A byte could not be written; the run stopped at once.
  OutputFailed,
};

/// Runs `commands` on `tape` with the program's bytes through `io`. Errors end the run at
/// the character that causes them, after all output made before it.
RunEnding run_commands(std::string_view commands, Tape& tape, ProgramIo& io);

}  // namespace plix
