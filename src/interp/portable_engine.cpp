#include "interp/portable_engine.h"

#include <cstddef>

#include "interp/dispatch.h"
#include "interp/scan.h"

namespace plix {
namespace {

#define PLIX_OPCODE_VALUE(name) Opcode::name,
constexpr Opcode OPCODE_ORDER[] = {PLIX_OPCODES(PLIX_OPCODE_VALUE)};
#undef PLIX_OPCODE_VALUE

constexpr bool opcodes_in_order() {
  for (std::size_t index = 0; index < std::size(OPCODE_ORDER); ++index) {
    if (static_cast<std::size_t>(OPCODE_ORDER[index]) != index) return false;
  }
  return static_cast<std::size_t>(Opcode::Halt) + 1 == std::size(OPCODE_ORDER);
}
static_assert(opcodes_in_order(), "PLIX_OPCODES must list every Opcode in order");

bool on_tape(std::ptrdiff_t index, std::int32_t low, std::int32_t high) {
  return index + low >= 0 && index + high <= TAPE_LAST_CELL;
}

}  // namespace

RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io) {
  std::uint8_t* const cells = tape.cells.data();
  std::uint8_t* cell = cells + tape.data_pointer;
  const Operation* const program_start = program.data();
  const Operation* operation = nullptr;
  std::uint8_t factor = 0;
  RunEnding ending = RunEnding::Finished;

  // Every offset used below was proven on the tape by a Check, StaticLoop or
  // MultiplyChecked before it, which is what makes the pointer arithmetic safe.
  DISPATCH_BEGIN(program_start)
  CASE(Add) {
    cell[operation->offset] = static_cast<std::uint8_t>(cell[operation->offset] + operation->value);
    NEXT;
  }
  CASE(Set) {
    cell[operation->offset] = operation->value;
    NEXT;
  }
  CASE(Move) {
    cell += operation->offset;
    NEXT;
  }
  CASE(Check) {
    if (!on_tape(cell - cells, operation->low, operation->high)) {
      ending = RunEnding::TapeOverflow;
      goto done;
    }
    NEXT;
  }
  CASE(Output) {
    if (!io.write_byte(cell[operation->offset])) {
      ending = RunEnding::OutputFailed;
      goto done;
    }
    NEXT;
  }
  CASE(Input) {
    cell[operation->offset] = static_cast<std::uint8_t>(io.read_byte());
    NEXT;
  }
  CASE(LoopStart) {
    cell += operation->offset;
    if (*cell == 0) JUMP(operation->target);
    NEXT;
  }
  CASE(LoopEnd) {
    cell += operation->offset;
    if (*cell != 0) JUMP(operation->target);
    NEXT;
  }
  CASE(StaticLoop) {
    if (*cell == 0) JUMP(operation->target);
    if (!on_tape(cell - cells, operation->low, operation->high)) JUMP(operation->alternative);
    NEXT;
  }
  CASE(Jump) { JUMP(operation->target); }
  CASE(Multiply) {
    factor = cell[operation->offset];
    if (factor == 0) JUMP(operation->target);
    NEXT;
  }
  CASE(MultiplyChecked) {
    factor = cell[operation->offset];
    if (factor == 0) JUMP(operation->target);
    if (!on_tape(cell - cells, operation->low, operation->high)) {
      ending = RunEnding::TapeOverflow;
      goto done;
    }
    NEXT;
  }
  CASE(MultiplyAdd) {
    cell[operation->offset] = static_cast<std::uint8_t>(cell[operation->offset] + factor * operation->value);
    NEXT;
  }
  CASE(Scan) {
    const std::int64_t found = scan_for_zero(cells, cell - cells, operation->offset);
    if (found < 0) {
      ending = RunEnding::TapeOverflow;
      goto done;
    }
    cell = cells + found;
    NEXT;
  }
  CASE(Unbalanced) {
    ending = RunEnding::UnbalancedBrackets;
    goto done;
  }
  CASE(Halt) {
    cell += operation->offset;
    goto done;
  }
  DISPATCH_END

done:
  tape.data_pointer = static_cast<std::int32_t>(cell - cells);
  return ending;
}

}  // namespace plix
