#include "interp/portable/portable_engine.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "interp/portable/dispatch.h"
#include "interp/portable/portable_program.h"
#include "interp/scan.h"

namespace plix {
namespace {

bool fails(std::ptrdiff_t index, const RangeTest& test) {
  return static_cast<std::uint64_t>(index + test.low) > test.limit;
}

// The cell where a scan from `cell` by `stride` stops, or nothing when it leaves the tape.
std::uint8_t* scan(std::uint8_t* cells, std::uint8_t* cell, std::int32_t stride) {
  const std::int64_t found = scan_for_zero(cells, cell - cells, stride);
  return found < 0 ? nullptr : cells + found;
}

}  // namespace

RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io) {
  // A working copy with spare bytes around it, for the cells a stretch touches off the
  // tape before its range test ends the run.
  std::vector<std::uint8_t> working(SPARE_TAPE_BYTES + TAPE_SIZE + SPARE_TAPE_BYTES, 0);
  std::uint8_t* const cells = working.data() + SPARE_TAPE_BYTES;
  std::copy(tape.cells.begin(), tape.cells.end(), cells);
  std::uint8_t* cell = cells + tape.data_pointer;
  PortableProgram lowered = lower_for_portable(program);
  std::vector<PortableStep>& steps = lowered.steps();
  RunEnding ending = RunEnding::Finished;
  std::uint8_t factor = 0;  // of the multiply group that MultiplyBegin started
  io.before_first_command();

  // Every offset used below lies on the tape or in the spare bytes, which is what makes the
  // pointer arithmetic safe, and the pointer itself is on the tape between steps.
#define OVERFLOW_UNLESS(test) \
  if (fails(cell - cells, step->test)) goto overflow;
#define CHANGE(slot)                                                                          \
  cell[step->change_offset[slot]] = static_cast<std::uint8_t>(                               \
      (cell[step->change_offset[slot]] & step->change_keep[slot]) + step->change_value[slot]);
#define MULTIPLY_TERM(slot, by) \
  cell[step->change_offset[slot]] =   \
      static_cast<std::uint8_t>(cell[step->change_offset[slot]] + (by) * step->change_value[slot]);

#define PREFIX_None
#define PREFIX_Change1 CHANGE(0)
#define PREFIX_Change2 CHANGE(0) CHANGE(1)
#define PREFIX_Multiply1                               \
  if (const std::uint8_t by = cell[step->prefix_cell]) { \
    OVERFLOW_UNLESS(reach)                             \
    MULTIPLY_TERM(0, by)                               \
  }                                                    \
  cell[step->prefix_cell] = step->final_value;
#define PREFIX_Multiply2                               \
  if (const std::uint8_t by = cell[step->prefix_cell]) { \
    OVERFLOW_UNLESS(reach)                             \
    MULTIPLY_TERM(0, by)                               \
    MULTIPLY_TERM(1, by)                               \
  }                                                    \
  cell[step->prefix_cell] = step->final_value;
#define PREFIX_ChangeMultiply                        \
  CHANGE(0)                                          \
  if (const std::uint8_t by = cell[step->prefix_cell]) { \
    OVERFLOW_UNLESS(reach)                           \
    MULTIPLY_TERM(1, by)                             \
  }                                                  \
  cell[step->prefix_cell] = step->final_value;
// A plain loop, which most scans leave after a few passes. The spare bytes are zero while
// the run goes on (only a stretch about to fail writes there), so the first cell past
// either end stops it.
#define PREFIX_StrideScan                                               \
  OVERFLOW_UNLESS(reach)                                                \
  cell += step->change_offset[0];                                       \
  while (*cell != 0) cell += step->prefix_cell;                         \
  if (cell < cells || cell > cells + TAPE_LAST_CELL) goto overflow;
#define PREFIX_Scan                                                                    \
  OVERFLOW_UNLESS(reach)                                                               \
  if (std::uint8_t* const found = scan(cells, cell + step->change_offset[0], step->prefix_cell)) { \
    cell = found;                                                                      \
  } else {                                                                             \
    goto overflow;                                                                     \
  }

#define ENDING_Next NEXT
#define ENDING_Move            \
  OVERFLOW_UNLESS(range)       \
  cell += step->ending_offset; \
  NEXT
#define ENDING_Check     \
  OVERFLOW_UNLESS(range) \
  NEXT
#define ENDING_LoopStart                  \
  OVERFLOW_UNLESS(range)                  \
  cell += step->ending_offset;            \
  if (*cell == 0) JUMP(step->target) \
  NEXT
#define ENDING_LoopEnd LOOP_END_IN_PLACE
#define ENDING_Output                                  \
  OVERFLOW_UNLESS(range)                               \
  if (!io.write_byte(cell[step->ending_offset])) {     \
    ending = RunEnding::OutputFailed;                  \
    goto done;                                         \
  }                                                    \
  NEXT
#define ENDING_Input                                                          \
  OVERFLOW_UNLESS(range)                                                      \
  cell[step->ending_offset] = static_cast<std::uint8_t>(io.read_byte());      \
  NEXT
#define ENDING_StaticLoop                                                   \
  OVERFLOW_UNLESS(range)                                                    \
  cell += step->ending_offset;                                              \
  if (*cell == 0) JUMP(step->target)                                        \
  if (fails(cell - cells, step->reach)) JUMP(program_start + step->alternative) \
  NEXT
#define ENDING_Jump JUMP(step->target)
#define ENDING_JumpIfAbove                            \
  OVERFLOW_UNLESS(range)                              \
  cell += step->ending_offset;                        \
  if (*cell > step->compared_with) JUMP(step->target) \
  NEXT
#define ENDING_MultiplyBegin              \
  factor = cell[step->prefix_cell];       \
  if (factor == 0) JUMP(step->target)     \
  OVERFLOW_UNLESS(reach)                  \
  NEXT
#define ENDING_MultiplyTerms \
  MULTIPLY_TERM(0, factor)   \
  MULTIPLY_TERM(1, factor)   \
  NEXT
#define ENDING_Unbalanced               \
  OVERFLOW_UNLESS(range)                \
  ending = RunEnding::UnbalancedBrackets; \
  goto done;
#define ENDING_Halt            \
  OVERFLOW_UNLESS(range)       \
  cell += step->ending_offset; \
  goto done;

// A self loop repeats its prefix and its test in place, without a dispatch per pass.
#define ENDING_LoopSelf NEXT
#define REPEAT_LoopSelf(prefix_code) \
  for (;;) {                         \
    prefix_code                      \
    OVERFLOW_UNLESS(range)           \
    cell += step->ending_offset;     \
    if (*cell == 0) break;           \
  }
// The plain LoopEnd step that `step` now points at.
#define LOOP_END_IN_PLACE              \
  OVERFLOW_UNLESS(range)               \
  cell += step->ending_offset;         \
  if (*cell != 0) JUMP(step->target)   \
  NEXT
#define ENDING_LoopStartInline  \
  OVERFLOW_UNLESS(range)        \
  cell += step->ending_offset;  \
  if (*cell == 0) {             \
    step = step->target;        \
    LOOP_END_IN_PLACE           \
  }                             \
  NEXT
#define ENDING_LoopEndInline           \
  OVERFLOW_UNLESS(range)               \
  cell += step->ending_offset;         \
  if (*cell != 0) JUMP(step->target)   \
  ++step;                              \
  LOOP_END_IN_PLACE
#define ENDING_LoopSelfInline \
  ++step;                     \
  LOOP_END_IN_PLACE
#define ENDING_MovingLoop                                                    \
  cell += step->ending_offset;                                               \
  if (*cell == 0) JUMP(step->target)                                         \
  if (fails(cell - cells, step->range)) JUMP(program_start + step->alternative) \
  JUMP(program_start + step->continuation)
// The loop in place leaves by `break` only: in the switch form a jump inside it would
// continue the loop instead of the dispatch.
#define ENDING_MovingSelf              \
  if (*cell == 0) JUMP(step->target)   \
  JUMP(program_start + step->alternative)
#define REPEAT_MovingSelf(prefix_code)                \
  for (;;) {                                          \
    prefix_code                                       \
    cell += step->ending_offset;                      \
    if (*cell == 0) break;                            \
    if (fails(cell - cells, step->range)) break;      \
  }
#define REPEAT_MovingLoop(prefix_code) prefix_code
#define REPEAT_LoopSelfInline(prefix_code) REPEAT_LoopSelf(prefix_code)
#define REPEAT_LoopStartInline(prefix_code) prefix_code
#define REPEAT_LoopEndInline(prefix_code) prefix_code
#define REPEAT_Next(prefix_code) prefix_code
#define REPEAT_Move(prefix_code) prefix_code
#define REPEAT_Check(prefix_code) prefix_code
#define REPEAT_LoopStart(prefix_code) prefix_code
#define REPEAT_LoopEnd(prefix_code) prefix_code
#define REPEAT_Output(prefix_code) prefix_code
#define REPEAT_Input(prefix_code) prefix_code
#define REPEAT_StaticLoop(prefix_code) prefix_code
#define REPEAT_Jump(prefix_code) prefix_code
#define REPEAT_JumpIfAbove(prefix_code) prefix_code
#define REPEAT_MultiplyBegin(prefix_code) prefix_code
#define REPEAT_MultiplyTerms(prefix_code) prefix_code
#define REPEAT_Unbalanced(prefix_code) prefix_code
#define REPEAT_Halt(prefix_code) prefix_code

#define PLIX_HANDLER(prefix, ending)         \
  CASE(prefix, ending) {                     \
    REPEAT_##ending(PREFIX_##prefix)         \
    ENDING_##ending                          \
  }

  DISPATCH_BEGIN(steps)
  PLIX_STEP_KINDS(PLIX_HANDLER)
  DISPATCH_END

overflow:
  ending = RunEnding::TapeOverflow;
done:
  std::copy(cells, cells + TAPE_SIZE, tape.cells.begin());
  tape.data_pointer = static_cast<std::int32_t>(cell - cells);
  return ending;
}

}  // namespace plix
