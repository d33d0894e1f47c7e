#pragma once
// The engine that runs anywhere: a threaded loop over the compiled program.

#include "interp/io.h"
#include "interp/program.h"
#include "interp/run_ending.h"
#include "interp/tape.h"

namespace plix {

/// Runs `program` on `tape` from its data pointer, bytes through `io`.
RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io);

}  // namespace plix
