#pragma once
// Translation of a compiled program into x86-64 machine code.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "interp/native/executable_memory.h"
#include "interp/program.h"

namespace plix {

/// Machine code for `program` on the tape whose cell 0 is at `tape_address` (below 2 GiB,
/// so that bounds are immediate operands): a function that the native engine calls as
///   int64 run(uint8_t* cell, uint8_t* tape, ProgramIo* io, int64* final_index)
/// and that returns the RunEnding as a number, with the data pointer's index stored.
/// The code calls back into this program, so it is valid only within this process.
struct NativeCode {
  CodeBuffer buffer;  // the code from its start, not yet executable
  std::size_t size;   // its bytes
};
/// Nothing when the code would be too large for its jumps to reach across it.
std::optional<NativeCode> generate_native_code(const Program& program, std::uint32_t tape_address);

}  // namespace plix
