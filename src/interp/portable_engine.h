#pragma once
// The engine that runs anywhere: a threaded loop over the compiled program.

#include "interp/engine.h"
#include "interp/program.h"

namespace plix {

/// Runs `program` on `tape` from its data pointer, bytes through `io`.
RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io);

}  // namespace plix
