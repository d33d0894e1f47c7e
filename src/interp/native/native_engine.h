#pragma once
// The engine that generates x86-64 machine code for the program and runs it.

#include <optional>

#include "interp/io.h"
#include "interp/program.h"
#include "interp/run_ending.h"
#include "interp/tape.h"

namespace plix {

/// Runs `program` as machine code on `tape`, bytes through `io`; nothing when machine code
/// cannot run here (another processor, or executable memory refused), before anything ran.
std::optional<RunEnding> run_native(const Program& program, Tape& tape, ProgramIo& io);

}  // namespace plix
