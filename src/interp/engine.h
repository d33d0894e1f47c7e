#pragma once
// Running brainfuck command text on a tape.

#include <string_view>

#include "interp/io.h"
#include "interp/run_ending.h"
#include "interp/tape.h"

namespace plix {

enum class Engine {
  /// A threaded loop over the compiled program; runs anywhere.
  Portable,
  /// Machine code generated for the program; x86-64 only, where executable memory is granted.
  Native,
};

/// Runs `commands` on `tape` from its data pointer, with the program's bytes through `io`,
/// on the fastest engine available. Errors end the run at the character that causes them,
/// after all output made before it and before any output after it. The tape's contents
/// after an error ending are unspecified.
RunEnding run_commands(std::string_view commands, Tape& tape, ProgramIo& io);

/// As run_commands, on `engine`; Native falls back to Portable where it is not available.
/// Generated code cannot pass exceptions on, so on Native an exception from `io` ends the
/// process.
RunEnding run_commands_with(Engine engine, std::string_view commands, Tape& tape, ProgramIo& io);

/// True when the Native engine can run here.
bool native_engine_available();

}  // namespace plix
