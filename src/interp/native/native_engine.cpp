#include "interp/native/native_engine.h"

#if defined(__x86_64__) && defined(__linux__)

#include <bit>
#include <new>
#include <utility>

#include "interp/native/executable_memory.h"
#include "interp/native/low_tape.h"
#include "interp/native/native_code.h"

namespace plix {

namespace {

using NativeEntry = std::int64_t (*)(std::uint8_t*, std::uint8_t*, ProgramIo*, std::int64_t*);

}  // namespace

std::optional<RunEnding> run_native(const Program& program, Tape& tape, ProgramIo& io) {
  const std::optional<LowTape> low_tape = LowTape::copy_of(tape);
  if (!low_tape) return std::nullopt;
  std::uint8_t* const cells = low_tape->cells();
  const auto tape_address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(cells));
  std::optional<NativeCode> code = generate_native_code(program, tape_address);
  if (!code) return std::nullopt;
  const std::optional<ExecutableMemory> memory = ExecutableMemory::from(std::move(code->buffer));
  if (!memory) return std::nullopt;
  const auto entry = std::bit_cast<NativeEntry>(memory->start());
  std::int64_t final_index = tape.data_pointer;
  io.before_first_command();
  const std::int64_t ending = entry(cells + tape.data_pointer, cells, &io, &final_index);
  low_tape->copy_back(tape);
  tape.data_pointer = static_cast<std::int32_t>(final_index);
  return static_cast<RunEnding>(ending);
}

bool native_engine_available() {
  // A system that refuses executable memory, or memory below 2 GiB, refuses it for every
  // request alike, so one small request of each tells: a whole tape would cost more than
  // a short program's run.
  static const bool available = [] {
    try {
      CodeBuffer code(1);
      code.data()[0] = 0xC3;  // ret
      return ExecutableMemory::from(std::move(code)).has_value() && LowTape::granted();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }();
  return available;
}

}  // namespace plix

#else

namespace plix {

std::optional<RunEnding> run_native(const Program&, Tape&, ProgramIo&) { return std::nullopt; }

bool native_engine_available() { return false; }

}  // namespace plix

#endif
