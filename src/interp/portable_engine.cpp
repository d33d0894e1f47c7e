#include "interp/portable_engine.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
static_assert(Opcode::Add < Opcode::Set && static_cast<int>(Opcode::Set) == 1, "the changes of cells come first");

// An operation with the address of its handler, where dispatch uses one.
struct Step : Operation {
  explicit Step(const Operation& operation) : Operation(operation) {}
  const void* handler = nullptr;
};

constexpr std::int32_t SPARE_STEP = static_cast<std::int32_t>(SPARE_TAPE_BYTES);

// The additions and settings of the multiply group that `head` starts, with a nonzero factor.
void run_multiply(const Step* head, const Step* program_start, std::uint8_t* cell) {
  const std::uint8_t factor = cell[head->offset];
  const Step* const end = program_start + head->target;
  for (const Step* term = head + 1; term != end; ++term) {
    if (term->code == Opcode::MultiplyAdd) {
      cell[term->offset] = static_cast<std::uint8_t>(cell[term->offset] + factor * term->value);
    } else {
      cell[term->offset] = term->value;
    }
  }
}

// The Set that ends every multiply group, clearing its cell (or setting it, merged).
void finish_multiply(const Step* head, const Step* program_start, std::uint8_t* cell) {
  const Step& last = program_start[head->target];
  cell[last.offset] = last.value;
}

bool on_tape(std::ptrdiff_t index, std::int32_t low, std::int32_t high) {
  return index + low >= 0 && index + high <= TAPE_LAST_CELL;
}

}  // namespace

RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io) {
  // A working copy with spare bytes around it, for the cells a stretch touches off the
  // tape before its range test ends the run.
  std::vector<std::uint8_t> working(SPARE_TAPE_BYTES + TAPE_SIZE + SPARE_TAPE_BYTES, 0);
  std::uint8_t* const cells = working.data() + SPARE_TAPE_BYTES;
  std::copy(tape.cells.begin(), tape.cells.end(), cells);
  std::uint8_t* cell = cells + tape.data_pointer;
  std::vector<Step> steps(program.begin(), program.end());
  RunEnding ending = RunEnding::Finished;

  // Every offset used below lies on the tape or in the spare bytes, which is what makes the
  // pointer arithmetic safe, and the pointer itself is on the tape between operations.
  // Most tested operations end a stretch that stays where it started: no test at all.
#define TEST_RANGE                                                          \
  if ((operation->low | operation->high) != 0 &&                           \
      !on_tape(cell - cells, operation->low, operation->high)) {            \
    ending = RunEnding::TapeOverflow;                                       \
    goto done;                                                              \
  }

  DISPATCH_BEGIN(program, steps)
  CASE(Add)
  CASE(Set) {
    // Changes come in runs; taking them in one go saves a dispatch for each.
    do {
      if (operation->code == Opcode::Add) {
        cell[operation->offset] = static_cast<std::uint8_t>(cell[operation->offset] + operation->value);
      } else {
        cell[operation->offset] = operation->value;
      }
      ++operation;
    } while (operation->code <= Opcode::Set);
    CONTINUE;
  }
  CASE(Move) {
    TEST_RANGE;
    cell += operation->offset;
    NEXT;
  }
  CASE(Check) {
    TEST_RANGE;
    NEXT;
  }
  CASE(Output) {
    TEST_RANGE;
    if (!io.write_byte(cell[operation->offset])) {
      ending = RunEnding::OutputFailed;
      goto done;
    }
    NEXT;
  }
  CASE(Input) {
    TEST_RANGE;
    cell[operation->offset] = static_cast<std::uint8_t>(io.read_byte());
    NEXT;
  }
  CASE(LoopStart) {
    TEST_RANGE;
    cell += operation->offset;
    if (*cell == 0) JUMP(operation->target);
    NEXT;
  }
  CASE(LoopEnd) {
    TEST_RANGE;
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
    if (cell[operation->offset] != 0) run_multiply(operation, program_start, cell);
    finish_multiply(operation, program_start, cell);
    JUMP(operation->target + 1);
  }
  CASE(MultiplyChecked) {
    if (cell[operation->offset] != 0) {
      TEST_RANGE;
      run_multiply(operation, program_start, cell);
    }
    finish_multiply(operation, program_start, cell);
    JUMP(operation->target + 1);
  }
  CASE(MultiplyAdd) {
    // Reached only inside a multiply group, which its head runs as a whole.
    NEXT;
  }
  CASE(Scan) {
    const std::int32_t step = operation->offset;
    if (step == 1 || step == -1 || step > SPARE_STEP || step < -SPARE_STEP) {
      const std::int64_t found = scan_for_zero(cells, cell - cells, step);
      if (found < 0) {
        ending = RunEnding::TapeOverflow;
        goto done;
      }
      cell = cells + found;
    } else {
      // The spare bytes are zero while the run goes on (only a stretch about to fail writes
      // there), so the first cell past either end stops the scan.
      while (*cell != 0) cell += step;
      if (cell < cells || cell > cells + TAPE_LAST_CELL) {
        ending = RunEnding::TapeOverflow;
        goto done;
      }
    }
    NEXT;
  }
  CASE(Unbalanced) {
    TEST_RANGE;
    ending = RunEnding::UnbalancedBrackets;
    goto done;
  }
  CASE(Halt) {
    TEST_RANGE;
    cell += operation->offset;
    goto done;
  }
  DISPATCH_END

#undef TEST_RANGE

done:
  std::copy(cells, cells + TAPE_SIZE, tape.cells.begin());
  tape.data_pointer = static_cast<std::int32_t>(cell - cells);
  return ending;
}

}  // namespace plix
