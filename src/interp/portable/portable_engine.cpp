#include "interp/portable/portable_engine.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "interp/portable/dispatch.h"
#include "interp/portable/portable_program.h"
#include "interp/scan.h"

// The step functions are the handlers' bodies: each must become part of the handler that
// uses it, however large the engine's loop grows.
#if defined(__GNUC__)
#define PLIX_STEP_FUNCTION [[gnu::always_inline]] inline
#else
#define PLIX_STEP_FUNCTION inline
#endif

namespace plix {
namespace {

// What the engine's state is between steps.
struct Machine {
  std::uint8_t* const cells;  // cell 0 of the working tape
  std::uint8_t* cell;         // the data pointer, on the tape between steps
  ProgramIo& io;
  std::uint8_t factor = 0;                 // of the multiply group that MultiplyBegin started
  RunEnding ending = RunEnding::Finished;  // why the run stopped, when a step says Stop
};

// Where a step goes on: to the step after it, to its target, to the step its alternative or
// continuation names, or out of the loop (TapeOverflow, or `Machine::ending`).
enum class Go : std::uint8_t { Next, Target, Alternative, Continuation, Overflow, Stop };

// Every offset a step uses lies on the tape or in the spare bytes, which is what makes the
// pointer arithmetic below safe.
PLIX_STEP_FUNCTION bool fails(const Machine& machine, const RangeTest& test) {
  return static_cast<std::uint64_t>(machine.cell - machine.cells + test.low) > test.limit;
}

// A range test with its terms in locals, for the loops in place that make it every pass:
// a store to a cell might change any byte as far as the compiler knows, the step's too, so
// it would load them again each time.
struct HeldTest {
  std::int64_t low;
  std::uint64_t limit;
};

PLIX_STEP_FUNCTION HeldTest held(const RangeTest& test) { return {test.low, test.limit}; }

PLIX_STEP_FUNCTION bool fails(const Machine& machine, const HeldTest& test) {
  return static_cast<std::uint64_t>(machine.cell - machine.cells + test.low) > test.limit;
}

// --- Prefixes. Each returns false when the run ends with TapeOverflow. ---

// cell = (cell & keep) + value: an addition (keep 0xFF) or a setting (keep 0).
PLIX_STEP_FUNCTION void change(Machine& machine, const PortableStep& step, int slot) {
  std::uint8_t& target = machine.cell[step.change_offset[slot]];
  target = static_cast<std::uint8_t>((target & step.change_keep[slot]) + step.change_value[slot]);
}

PLIX_STEP_FUNCTION void add_multiple(Machine& machine, const PortableStep& step, int slot, std::uint8_t factor) {
  std::uint8_t& target = machine.cell[step.change_offset[slot]];
  target = static_cast<std::uint8_t>(target + factor * step.change_value[slot]);
}

// A compact multiply group: the terms in slots [first, end), then the setting of the
// factor's cell. A compact group sets no other cell, and with a zero factor its terms add
// nothing, so they run whatever the factor: no branch on the cell's value, which is as
// hard to foresee as the data. Their cells are on the tape unless the group is checked,
// whose range test comes first and only then asks whether the loop would run at all.
template <bool checked>
PLIX_STEP_FUNCTION bool multiply(Machine& machine, const PortableStep& step, int first, int end) {
  const std::uint8_t factor = machine.cell[step.prefix_cell];
  if (checked && fails(machine, step.reach)) {
    if (factor != 0) return false;
  } else {
    for (int slot = first; slot < end; ++slot) add_multiple(machine, step, slot, factor);
  }
  machine.cell[step.prefix_cell] = step.final_value;
  return true;
}

// A plain loop, which most scans leave after a few passes. The spare bytes are zero while
// the run goes on (only a stretch about to fail writes there), so the first cell past
// either end stops it. An ending whose range test comes first tests that the pointer is on
// the tape too (see `range_test`): then the scan leaves that test to it (`ends_tested`).
// The unchecked scan follows a move that tests nothing.
template <bool checked, bool ends_tested>
PLIX_STEP_FUNCTION bool stride_scan(Machine& machine, const PortableStep& step) {
  if (checked && fails(machine, step.reach)) return false;
  std::uint8_t* cell = machine.cell + step.change_offset[0];
  while (*cell != 0) cell += step.prefix_cell;
  machine.cell = cell;
  return ends_tested || static_cast<std::uint64_t>(cell - machine.cells) <= TAPE_LAST_CELL;
}

PLIX_STEP_FUNCTION bool scan(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.reach)) return false;
  const std::int64_t found =
      scan_for_zero(machine.cells, machine.cell + step.change_offset[0] - machine.cells, step.prefix_cell);
  if (found < 0) return false;
  machine.cell = machine.cells + found;
  return true;
}

// Endings whose first act is the range test of `PortableStep::range`.
constexpr bool tests_range_first(Ending ending) {
  switch (ending) {
    case Ending::Move:
    case Ending::Check:
    case Ending::LoopStart:
    case Ending::LoopStartInline:
    case Ending::LoopEnd:
    case Ending::LoopEndInline:
    case Ending::Output:
    case Ending::Input:
    case Ending::StaticLoop:
    case Ending::JumpIfAbove:
    case Ending::Unbalanced:
    case Ending::Halt: return true;
    default: return false;
  }
}

template <Prefix prefix, Ending ending = Ending::Next>
PLIX_STEP_FUNCTION bool run_prefix(Machine& machine, const PortableStep& step) {
  if constexpr (prefix == Prefix::Change1) change(machine, step, 0);
  if constexpr (prefix == Prefix::Change2) change(machine, step, 0), change(machine, step, 1);
  if constexpr (prefix == Prefix::Multiply1) return multiply<false>(machine, step, 0, 1);
  if constexpr (prefix == Prefix::Multiply2) return multiply<false>(machine, step, 0, 2);
  if constexpr (prefix == Prefix::ChangeMultiply) {
    change(machine, step, 0);
    return multiply<false>(machine, step, 1, 2);
  }
  if constexpr (prefix == Prefix::CheckedMultiply1) return multiply<true>(machine, step, 0, 1);
  if constexpr (prefix == Prefix::CheckedMultiply2) return multiply<true>(machine, step, 0, 2);
  if constexpr (prefix == Prefix::CheckedChangeMultiply) {
    change(machine, step, 0);
    return multiply<true>(machine, step, 1, 2);
  }
  if constexpr (prefix == Prefix::Scan) return scan(machine, step);
  if constexpr (prefix == Prefix::StrideScan) return stride_scan<true, tests_range_first(ending)>(machine, step);
  if constexpr (prefix == Prefix::UncheckedStrideScan) {
    return stride_scan<false, tests_range_first(ending)>(machine, step);
  }
  return true;
}

// --- Endings, each the operation of its name. ---

PLIX_STEP_FUNCTION Go move(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  return Go::Next;
}

PLIX_STEP_FUNCTION Go check(const Machine& machine, const PortableStep& step) {
  return fails(machine, step.range) ? Go::Overflow : Go::Next;
}

// The untested loop start has no range to test, and the pointer is on the tape.
template <bool tested = true>
PLIX_STEP_FUNCTION Go loop_start(Machine& machine, const PortableStep& step) {
  if (tested && fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  return *machine.cell == 0 ? Go::Target : Go::Next;
}

PLIX_STEP_FUNCTION Go loop_end(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  return *machine.cell != 0 ? Go::Target : Go::Next;
}

// The copy of a plain loop end that a loop start holds (see `copies_loop_end`): back to
// its target, or on to its alternative, the step after the loop end.
PLIX_STEP_FUNCTION Go copied_loop_end(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.reach)) return Go::Overflow;
  machine.cell += step.prefix_cell;
  return *machine.cell != 0 ? Go::Target : Go::Alternative;
}

PLIX_STEP_FUNCTION Go output(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  if (machine.io.write_byte(machine.cell[step.ending_offset])) return Go::Next;
  machine.ending = RunEnding::OutputFailed;
  return Go::Stop;
}

PLIX_STEP_FUNCTION Go input(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.cell[step.ending_offset] = static_cast<std::uint8_t>(machine.io.read_byte());
  return Go::Next;
}

// The tested move before the loop, the loop test, then the loop's reach, which picks the
// unchecked copy (the next step) or the checked one.
PLIX_STEP_FUNCTION Go static_loop(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  if (*machine.cell == 0) return Go::Target;
  return fails(machine, step.reach) ? Go::Alternative : Go::Next;
}

// The split that a moving loop's pass end runs in its handler tests nothing (see
// `Lowering::thread_jumps`): `tested` is false there.
template <bool tested = true>
PLIX_STEP_FUNCTION Go jump_if_above(Machine& machine, const PortableStep& step) {
  if (tested && fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  return *machine.cell > step.compared_with ? Go::Target : Go::Next;
}

PLIX_STEP_FUNCTION Go multiply_begin(Machine& machine, const PortableStep& step) {
  machine.factor = machine.cell[step.prefix_cell];
  if (machine.factor == 0) return Go::Target;
  return fails(machine, step.reach) ? Go::Overflow : Go::Next;
}

PLIX_STEP_FUNCTION Go multiply_terms(Machine& machine, const PortableStep& step) {
  add_multiple(machine, step, 0, machine.factor);
  add_multiple(machine, step, 1, machine.factor);
  return Go::Next;
}

PLIX_STEP_FUNCTION Go unbalanced(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.ending = RunEnding::UnbalancedBrackets;
  return Go::Stop;
}

PLIX_STEP_FUNCTION Go halt(Machine& machine, const PortableStep& step) {
  if (fails(machine, step.range)) return Go::Overflow;
  machine.cell += step.ending_offset;
  return Go::Stop;
}

// The end of a pass of a loop that moves on: the move, the loop test, the test of the
// next pass's reach, and back to the pass's first step, the target (see
// `Lowering::point_pass_back`).
PLIX_STEP_FUNCTION Go moving_loop(Machine& machine, const PortableStep& step) {
  machine.cell += step.ending_offset;
  if (*machine.cell == 0) return Go::Continuation;
  return fails(machine, step.range) ? Go::Alternative : Go::Target;
}

// A loop whose body is the step itself repeats its prefix and its test in place, without
// a dispatch per pass.
template <Prefix prefix>
PLIX_STEP_FUNCTION Go loop_in_place(Machine& machine, const PortableStep& step) {
  const HeldTest test = held(step.range);
  do {
    if (!run_prefix<prefix>(machine, step) || fails(machine, test)) return Go::Overflow;
    machine.cell += step.ending_offset;
  } while (*machine.cell != 0);
  return Go::Next;
}

template <Prefix prefix>
PLIX_STEP_FUNCTION Go moving_in_place(Machine& machine, const PortableStep& step) {
  const HeldTest test = held(step.range);
  const std::int32_t move = step.ending_offset;
  for (;;) {
    if (!run_prefix<prefix>(machine, step)) return Go::Overflow;
    machine.cell += move;
    if (*machine.cell == 0) return Go::Target;
    if (fails(machine, test)) return Go::Alternative;
  }
}

// The second step's prefix of a pass of two steps run in place (see `moving_pair_in_place`).
constexpr std::optional<Prefix> paired_prefix(Ending ending) {
  if (ending == Ending::MovingPairMultiply1) return Prefix::Multiply1;
  if (ending == Ending::MovingPairMultiply2) return Prefix::Multiply2;
  return std::nullopt;
}

// A moving loop whose pass is this step and the MovingLoop after it, `end`: both prefixes
// and the pass end in place.
template <Prefix first, Prefix second>
PLIX_STEP_FUNCTION Go moving_pair_in_place(Machine& machine, const PortableStep& step, const PortableStep& end) {
  const HeldTest test = held(end.range);
  const std::int32_t move = end.ending_offset;
  for (;;) {
    if (!run_prefix<first>(machine, step) || !run_prefix<second>(machine, end)) return Go::Overflow;
    machine.cell += move;
    if (*machine.cell == 0) return Go::Continuation;
    if (fails(machine, test)) return Go::Alternative;
  }
}

// The pass end's prefix of a loop start that runs its loop's pass end in place (see
// `loop_start_pass_in_place`).
constexpr std::optional<Prefix> pass_end_prefix(Ending ending) {
  if (ending == Ending::LoopStartPass) return Prefix::None;
  if (ending == Ending::LoopStartPassMultiply1) return Prefix::Multiply1;
  return std::nullopt;
}

// A loop start whose skip lands on the end of a moving loop's pass, `step.target`, which
// goes back to the loop start: the loop start, then the pass end while the loop is
// skipped, in place. It leaves to the next step when the loop runs, and otherwise by the
// pass end's ways on, which the handler takes from the pass end.
template <Prefix prefix, Prefix end_prefix>
PLIX_STEP_FUNCTION Go loop_start_pass_in_place(Machine& machine, const PortableStep& step) {
  const PortableStep& end = *step.target;
  const HeldTest start_test = held(step.range);
  const HeldTest end_test = held(end.range);
  const std::int32_t start_move = step.ending_offset;
  const std::int32_t end_move = end.ending_offset;
  for (;;) {
    if (!run_prefix<prefix>(machine, step) || fails(machine, start_test)) return Go::Overflow;
    machine.cell += start_move;
    if (*machine.cell != 0) return Go::Next;
    if (!run_prefix<end_prefix>(machine, end)) return Go::Overflow;
    machine.cell += end_move;
    if (*machine.cell == 0) return Go::Continuation;
    if (fails(machine, end_test)) return Go::Alternative;
  }
}

// The end of a moving loop's pass whose next pass starts with a split that tests nothing,
// `step.target`, and goes on to this step when it does not jump: the passes in place. The
// split's jump is the handler's to take, from the split.
template <Prefix prefix>
PLIX_STEP_FUNCTION Go moving_split_in_place(Machine& machine, const PortableStep& step) {
  const PortableStep& split = *step.target;
  const HeldTest test = held(step.range);
  const std::int32_t move = step.ending_offset;
  const std::int32_t split_move = split.ending_offset;
  const std::uint8_t bound = split.compared_with;
  for (;;) {
    if (!run_prefix<prefix>(machine, step)) return Go::Overflow;
    machine.cell += move;
    if (*machine.cell == 0) return Go::Continuation;
    if (fails(machine, test)) return Go::Alternative;
    machine.cell += split_move;
    if (*machine.cell > bound) return Go::Target;
  }
}

// A loop in place whose pass adds to its own cell and then moves by at most the spare
// bytes, testing nothing: the first cell off the tape is a spare byte, 0, and stops it,
// and one test afterwards stands for the test of every pass. The Inline variant leaves
// that test to the loop end it runs next, whose range test covers the pointer.
template <bool inline_end>
PLIX_STEP_FUNCTION Go sweep_in_place(Machine& machine, const PortableStep& step) {
  // In locals, the step's fields stay in registers: a store to a cell might change any
  // byte as far as the compiler knows.
  const std::uint8_t value = step.change_value[0];
  const std::int64_t move = step.ending_offset;
  std::uint8_t* cell = machine.cell;
  do {
    *cell = static_cast<std::uint8_t>(*cell + value);
    cell += move;
  } while (*cell != 0);
  machine.cell = cell;
  if (inline_end) return Go::Next;
  return fails(machine, RangeTest{}) ? Go::Overflow : Go::Next;
}

// The untested loop start, then the sweep that is the loop, if it runs (see
// `sweep_in_place`); the loop end after it is the copy the handler runs.
PLIX_STEP_FUNCTION Go loop_start_sweep(Machine& machine, const PortableStep& step) {
  const std::uint8_t value = step.change_value[1];
  const std::int64_t move = step.change_offset[1];
  std::uint8_t* cell = machine.cell + step.ending_offset;
  while (*cell != 0) {
    *cell = static_cast<std::uint8_t>(*cell + value);
    cell += move;
  }
  machine.cell = cell;
  return Go::Target;
}

// Endings that run their prefix themselves, as part of a loop in place.
constexpr bool loops_in_place(Ending ending) {
  switch (ending) {
    case Ending::LoopSelf:
    case Ending::LoopSelfInline:
    case Ending::MovingSelf:
    case Ending::SweepSelf:
    case Ending::SweepSelfInline:
    case Ending::MovingPairMultiply1:
    case Ending::MovingPairMultiply2:
    case Ending::LoopStartPass:
    case Ending::LoopStartPassMultiply1:
    case Ending::MovingSplitSelf: return true;
    default: return false;
  }
}

// A step whose ending loops in place. A pair's ways on are those of its second step, which
// the handler goes on from.
template <Prefix prefix, Ending ending>
PLIX_STEP_FUNCTION Go run_in_place(Machine& machine, const PortableStep& step) {
  if constexpr (constexpr std::optional<Prefix> second = paired_prefix(ending)) {
    // The steps are one array, and the pair's second step follows it.
    return moving_pair_in_place<prefix, *second>(machine, step, (&step)[1]);
  } else if constexpr (constexpr std::optional<Prefix> end = pass_end_prefix(ending)) {
    return loop_start_pass_in_place<prefix, *end>(machine, step);
  } else if constexpr (ending == Ending::LoopSelf || ending == Ending::LoopSelfInline) {
    return loop_in_place<prefix>(machine, step);
  } else if constexpr (ending == Ending::MovingSplitSelf) {
    return moving_split_in_place<prefix>(machine, step);
  } else if constexpr (ending == Ending::MovingSelf) {
    return moving_in_place<prefix>(machine, step);
  } else {
    static_assert(ending == Ending::SweepSelf || ending == Ending::SweepSelfInline);
    return sweep_in_place<ending == Ending::SweepSelfInline>(machine, step);
  }
}

// A step: its prefix, then its ending. An Inline ending runs only its own part here; the
// handler then runs the ending of the step it leads to (see `inlined_way`).
template <Prefix prefix, Ending ending>
PLIX_STEP_FUNCTION Go run_step(Machine& machine, const PortableStep& step) {
  if constexpr (loops_in_place(ending)) {
    return run_in_place<prefix, ending>(machine, step);
  } else if (!run_prefix<prefix, ending>(machine, step)) {
    return Go::Overflow;
  } else if constexpr (ending == Ending::Next) {
    return Go::Next;
  } else if constexpr (ending == Ending::Move) {
    return move(machine, step);
  } else if constexpr (ending == Ending::Check) {
    return check(machine, step);
  } else if constexpr (ending == Ending::LoopStart || ending == Ending::LoopStartInline) {
    return loop_start(machine, step);
  } else if constexpr (ending == Ending::LoopStartSweep) {
    return loop_start_sweep(machine, step);
  } else if constexpr (ending == Ending::LoopStartInlineUntested || ending == Ending::LoopStartUntested) {
    return loop_start<false>(machine, step);
  } else if constexpr (ending == Ending::LoopEnd || ending == Ending::LoopEndInline) {
    return loop_end(machine, step);
  } else if constexpr (ending == Ending::Output) {
    return output(machine, step);
  } else if constexpr (ending == Ending::Input) {
    return input(machine, step);
  } else if constexpr (ending == Ending::StaticLoop) {
    return static_loop(machine, step);
  } else if constexpr (ending == Ending::MovingLoop || ending == Ending::MovingLoopInline) {
    return moving_loop(machine, step);
  } else if constexpr (ending == Ending::Jump) {
    return Go::Target;
  } else if constexpr (ending == Ending::JumpIfAbove) {
    return jump_if_above(machine, step);
  } else if constexpr (ending == Ending::MultiplyBegin) {
    return multiply_begin(machine, step);
  } else if constexpr (ending == Ending::MultiplyTerms) {
    return multiply_terms(machine, step);
  } else if constexpr (ending == Ending::Unbalanced) {
    return unbalanced(machine, step);
  } else {
    static_assert(ending == Ending::Halt);
    return halt(machine, step);
  }
}

// Where an Inline ending finds the step whose ending its handler runs next: the target of
// a LoopStart when the loop is skipped, the next step when a loop end falls through (a
// plain LoopEnd, both), the next pass of a moving loop (a JumpIfAbove with no prefix).
// Nothing for the other endings.
constexpr std::optional<Go> inlined_way(Ending ending) {
  switch (ending) {
    case Ending::LoopStartInline:
    case Ending::LoopStartInlineUntested: return Go::Target;
    case Ending::LoopEndInline:
    case Ending::LoopSelfInline:
    case Ending::SweepSelfInline: return Go::Next;
    case Ending::MovingLoopInline: return Go::Target;
    default: return std::nullopt;
  }
}

// The prefix and the ending that a handler runs after the prefix of a Then ending, which
// are those of the step after it (see `led_into`); those of the step itself otherwise.
constexpr Prefix prefix_run(Prefix prefix, Ending ending) {
  const std::optional<StepKind> then = led_into(ending);
  return then ? variant_of(*then).prefix : prefix;
}

constexpr Ending ending_run(Ending ending) {
  const std::optional<StepKind> then = led_into(ending);
  return then ? variant_of(*then).ending : ending;
}

// The prefix and the ending of the step a Level or StaticLoopThen ending runs after its
// loop's entry (see `level_of`); those of the step itself otherwise.
constexpr Prefix prefix_after_level(Prefix prefix, Ending ending) {
  const std::optional<StepKind> level = level_of(ending);
  return level ? variant_of(*level).prefix : prefix;
}

constexpr Ending ending_after_level(Ending ending) {
  const std::optional<StepKind> level = level_of(ending);
  return level ? variant_of(*level).ending : ending;
}

// The working tape back into `tape`, with the data pointer where the run left it. It takes
// the pointers by value: were the machine's address to escape, its pointer would live in
// memory across every call of the I/O.
RunEnding copy_back(const std::uint8_t* cells, const std::uint8_t* cell, Tape& tape, RunEnding ending) {
  std::copy(cells, cells + TAPE_SIZE, tape.cells.begin());
  tape.data_pointer = static_cast<std::int32_t>(cell - cells);
  return ending;
}

}  // namespace

// Its complexity as a tool counts it is that of the expanded handlers, each one step
// function and its jumps.
// NOLINTNEXTLINE(readability-function-cognitive-complexity,readability-function-size)
RunEnding run_portable(const Program& program, Tape& tape, ProgramIo& io) {
  // A working copy with spare bytes around it, for the cells a stretch touches off the
  // tape before its range test ends the run.
  std::vector<std::uint8_t> working(SPARE_TAPE_BYTES + TAPE_SIZE + SPARE_TAPE_BYTES, 0);
  std::uint8_t* const cells = working.data() + SPARE_TAPE_BYTES;
  std::copy(tape.cells.begin(), tape.cells.end(), cells);
  Machine machine{cells, cells + tape.data_pointer, io};
  PortableProgram lowered = lower_for_portable(program);
  StageVector<PortableStep>& steps = lowered.steps();
  io.before_first_command();

  // Each way on ends in a jump of its own.
  // Left as written: a formatter reads NEXT and JUMP as plain names and mangles the cases.
  // clang-format off
#define FOLLOW(go)                                                  \
  switch (go) {                                                     \
    case Go::Next: NEXT                                             \
    case Go::Target: JUMP(step->target)                             \
    case Go::Alternative: JUMP(program_start + step->alternative)   \
    case Go::Continuation: JUMP(program_start + step->continuation) \
    case Go::Overflow: goto overflow;                               \
    case Go::Stop: goto done;                                       \
  }                                                                 \
  AFTER_CASE(goto done;)
  // One handler per row of the table of variants: the loop entry of a Level or
  // StaticLoopThen ending, the
  // prefix of a Then ending and the step after it, the step's function, the ending of the step after an Inline ending, then on
  // to where they say. The step pointer stays a plain value here: handed to the step
  // functions by reference, it costs GCC an instruction in every dispatch.
#define PLIX_HANDLER(prefix, ending)                                                    \
  CASE(prefix, ending) {                                                                \
    constexpr Prefix own_prefix = prefix_after_level(Prefix::prefix, Ending::ending);   \
    constexpr Ending own_ending = ending_after_level(Ending::ending);                    \
    if constexpr (level_of(Ending::ending).has_value()) {                               \
      constexpr Ending entry_ending = loop_entry_of(Ending::ending);                    \
      constexpr Go into = entry_ending == Ending::MovingLoop ? Go::Target : Go::Next;   \
      const Go entry = run_step<Prefix::prefix, entry_ending>(machine, *step);          \
      if (entry != into) {                                                              \
        FOLLOW(entry)                                                                   \
      }                                                                                 \
      step = into == Go::Next ? step + 1 : step->target;                                \
    }                                                                                   \
    constexpr Prefix runs_prefix = prefix_run(own_prefix, own_ending);                  \
    constexpr Ending runs_ending = ending_run(own_ending);                              \
    if constexpr (led_into(own_ending).has_value()) {                                   \
      if (!run_prefix<own_prefix>(machine, *step)) goto overflow;                       \
      ++step;                                                                           \
    }                                                                                   \
    Go go = run_step<runs_prefix, runs_ending>(machine, *step);                         \
    if constexpr (paired_prefix(runs_ending).has_value()) {                             \
      ++step;                                                                           \
    } else if constexpr (pass_end_prefix(runs_ending).has_value()) {                    \
      if (go == Go::Continuation || go == Go::Alternative) step = step->target;         \
    } else if constexpr (runs_ending == Ending::MovingSplitSelf) {                      \
      if (go == Go::Target) step = step->target;                                        \
    } else if constexpr (copies_loop_end(runs_prefix, runs_ending)) {                   \
      if (go == Go::Target) go = copied_loop_end(machine, *step);                       \
    } else if constexpr (runs_ending == Ending::MovingLoopInline) {                     \
      if (go == Go::Target) {                                                           \
        step = step->target;                                                            \
        go = jump_if_above<false>(machine, *step);                                      \
      }                                                                                 \
    } else if constexpr (constexpr std::optional<Go> way = inlined_way(runs_ending)) {  \
      if (go == *way) {                                                                 \
        step = *way == Go::Target ? step->target : step + 1;                            \
        go = loop_end(machine, *step);                                                  \
      }                                                                                 \
    }                                                                                   \
    FOLLOW(go)                                                                          \
  }
  DISPATCH_BEGIN(steps)
  PLIX_STEP_KINDS(PLIX_HANDLER)
  DISPATCH_END
#undef PLIX_HANDLER
#undef FOLLOW
  // clang-format on

  // Two ways out, so that the many jumps to `overflow` carry no ending in a register.
overflow:
  return copy_back(cells, machine.cell, tape, RunEnding::TapeOverflow);
done:
  return copy_back(cells, machine.cell, tape, machine.ending);
}

}  // namespace plix
