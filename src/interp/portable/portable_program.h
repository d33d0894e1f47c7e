#pragma once
// The portable engine's own form of a compiled program: each step fuses a few operations
// (a prefix of cell changes, a multiply group or a scan, then the control operation that
// follows), so that a hot loop costs few dispatches.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "interp/large_buffer.h"
#include "interp/program.h"

namespace plix {

/// What a step does first: nothing, one or two cell changes, a multiply group of one or two
/// additions with its closing setting, one change and then a group of one addition (the
/// Checked ones when the group's head is tested, the others when it is not), or a
/// scan after a tested pointer move (StrideScan: one stride a pass, for strides from 2 up to
/// the spare bytes; UncheckedStrideScan: the same after a move that tests nothing; Scan:
/// any other).
enum class Prefix : std::uint8_t {
  None,
  Change1,
  Change2,
  Multiply1,
  Multiply2,
  ChangeMultiply,
  CheckedMultiply1,
  CheckedMultiply2,
  CheckedChangeMultiply,
  Scan,
  StrideScan,
  UncheckedStrideScan
};

/// What a step does after its prefix. Next falls through; Move, Check, LoopStart, LoopEnd,
/// Output, Input, Jump, JumpIfAbove, Unbalanced and Halt are those operations; StaticLoop
/// takes the tested move before it along. LoopSelf is a LoopEnd whose body is the step
/// itself, run as a loop in place; SweepSelf is one whose pass adds only to its own cell
/// and moves by at most the spare bytes, tested once afterwards. MovingLoop ends a pass of
/// a loop that moves on: the move, the loop test, the test of the next pass's reach (the
/// checked copy when it fails) and the jump back; MovingSelf is one whose pass is the step.
/// The Inline endings run the step they lead to in their own handler: the plain LoopEnd
/// that is the target of LoopStart or the next step of the others, or for MovingLoopInline
/// the JumpIfAbove with no prefix that starts the next pass. LoopStartInlineUntested is a
/// LoopStartInline whose own loop test has no range to test after a prefix that leaves the
/// pointer where it was, so it skips its test (the loop end it runs keeps its own);
/// LoopStartUntested is the same without the loop end, and also after a scan that tests the
/// pointer itself, which costs less than a range test from the step.
/// MovingPairMultiply1 and MovingPairMultiply2 start a pass of two steps, this one and a
/// MovingLoop with that prefix after it, and run the whole loop in place from the fields of
/// both. LoopStartSweep is a LoopStartInlineUntested whose loop is a SweepSelfInline, the
/// next step: it runs the sweep too, from its second change slot (what it adds and its
/// move). MultiplyBegin and MultiplyTerms run the multiply groups too large to be a prefix.
/// LoopStartPass and LoopStartPassMultiply1 are a LoopStart whose skip goes to the end of a
/// moving loop's pass (a MovingLoop with no prefix, or with that prefix) that goes back to
/// the loop start: while the loop is skipped, the step runs both in place, from its own
/// fields and its target's, and leaves by the pass end's ways on. MovingSplitSelf is a
/// MovingLoopInline whose split, when it does not jump, goes on to the step itself: the
/// passes run in place until the split jumps or the loop ends.
/// A Then ending runs the prefix, then the step after it, whose variant the ending names
/// (see `led_into`): one dispatch less where a step ends only because its prefix is full.
/// A Level ending is a LoopStartUntested whose loop's first step is of the variant the
/// ending names (see `level_of`), a level of a chain of such loops: when the loop runs, the
/// handler runs that step too. A StaticLoopThen ending is a StaticLoop whose unchecked
/// copy's first step is of the variant the ending names: the handler runs it too when the
/// loop runs that copy. MovingLoopThenPass is a MovingLoop whose next pass starts with a
/// Change1_LoopStartPassMultiply1, which its handler runs when the loop goes on.
// Left as written: the tables below read as tables.
// clang-format off
enum class Ending : std::uint8_t {
  Next, Move, Check, LoopStart, LoopEnd, Output, Input, LoopSelf, LoopStartInline, LoopEndInline,
  LoopSelfInline, LoopStartInlineUntested, LoopStartUntested, SweepSelf, SweepSelfInline, MovingLoop,
  MovingLoopInline, MovingSelf, MovingPairMultiply1, MovingPairMultiply2, LoopStartSweep, LoopStartPass,
  LoopStartPassMultiply1, MovingSplitSelf, ThenChange1LoopStartUntested, ThenChange1MovingLoopInline,
  ThenChangeMultiplyMovingLoopInline, ThenMultiply2Next, ThenMultiply1LoopEnd, ThenChange1MovingLoop, Level,
  LevelMultiply, StaticLoopThenMultiply1MovingSelf, StaticLoopThenMultiply2MovingSelf, StaticLoopThenJumpIfAbove,
  MovingLoopThenPass, JumpIfAbove, Jump,
  StaticLoop,
  MultiplyBegin, MultiplyTerms, Unbalanced, Halt
};

/// The rows of a prefix that holds a multiply group.
#define PLIX_MULTIPLY_ROWS(X, prefix)                                                                 \
  X(prefix, Next) X(prefix, Move) X(prefix, Check) X(prefix, LoopStart) X(prefix, LoopEnd)            \
  X(prefix, Output) X(prefix, LoopSelf) X(prefix, LoopStartInline) X(prefix, LoopEndInline)           \
  X(prefix, LoopSelfInline) X(prefix, MovingLoop) X(prefix, MovingSelf) X(prefix, JumpIfAbove)        \
  X(prefix, Jump)

/// Every variant of step, one row each: its prefix and its ending, which also name it. The
/// engine has one handler a row; the lowering picks a row by its prefix and ending.
#define PLIX_STEP_KINDS(X)                                                                            \
  X(None, Move) X(None, Check) X(None, LoopStart) X(None, LoopEnd) X(None, Output) X(None, Input)    \
  X(None, LoopStartInline) X(None, LoopEndInline) X(None, MovingLoop) X(None, MovingLoopInline)     \
  X(None, MovingSelf)                                                                               \
  X(None, JumpIfAbove) X(None, Jump) X(None, StaticLoop) X(None, MultiplyBegin) X(None, MultiplyTerms) \
  X(None, Unbalanced) X(None, Halt) X(None, LoopStartInlineUntested)                                \
  X(Change1, Next) X(Change1, Move) X(Change1, Check) X(Change1, LoopStart) X(Change1, LoopEnd)     \
  X(Change1, Output) X(Change1, LoopSelf) X(Change1, LoopStartInline) X(Change1, LoopEndInline)     \
  X(Change1, LoopSelfInline) X(Change1, MovingLoop) X(Change1, MovingSelf) X(Change1, JumpIfAbove)  \
  X(Change1, Jump) X(Change1, StaticLoop) X(Change1, SweepSelf) X(Change1, SweepSelfInline)         \
  X(Change1, MovingLoopInline) X(Change1, LoopStartInlineUntested)                                  \
  X(Change2, Next) X(Change2, Move) X(Change2, Check) X(Change2, LoopStart) X(Change2, LoopEnd)     \
  X(Change2, Output) X(Change2, LoopSelf) X(Change2, LoopStartInline) X(Change2, LoopEndInline)     \
  X(Change2, LoopSelfInline) X(Change2, MovingLoop) X(Change2, MovingSelf) X(Change2, JumpIfAbove)  \
  X(Change2, Jump) X(Change2, StaticLoop) X(Change2, MovingLoopInline)                             \
  X(Change2, LoopStartInlineUntested)                                                               \
  PLIX_MULTIPLY_ROWS(X, Multiply1) PLIX_MULTIPLY_ROWS(X, Multiply2) PLIX_MULTIPLY_ROWS(X, ChangeMultiply)     \
  X(Multiply2, MovingLoopInline) X(ChangeMultiply, MovingLoopInline)                                       \
  PLIX_MULTIPLY_ROWS(X, CheckedMultiply1) PLIX_MULTIPLY_ROWS(X, CheckedMultiply2)                           \
  PLIX_MULTIPLY_ROWS(X, CheckedChangeMultiply)                                                              \
  X(Scan, Next) X(Scan, Move) X(Scan, Check) X(Scan, LoopStart) X(Scan, LoopEnd) X(Scan, Output)    \
  X(Scan, LoopSelf) X(Scan, LoopStartInline) X(Scan, LoopEndInline) X(Scan, LoopSelfInline)         \
  X(Scan, MovingLoop) X(Scan, MovingSelf) X(Scan, JumpIfAbove) X(Scan, Jump)                        \
  X(StrideScan, Next) X(StrideScan, Move) X(StrideScan, Check) X(StrideScan, LoopStart)             \
  X(StrideScan, LoopEnd) X(StrideScan, Output) X(StrideScan, LoopSelf) X(StrideScan, LoopStartInline) \
  X(StrideScan, LoopEndInline) X(StrideScan, LoopSelfInline) X(StrideScan, MovingLoop)              \
  X(StrideScan, MovingSelf) X(StrideScan, JumpIfAbove) X(StrideScan, Jump)                         \
  X(UncheckedStrideScan, Next) X(UncheckedStrideScan, Move) X(UncheckedStrideScan, Check)           \
  X(UncheckedStrideScan, LoopStart) X(UncheckedStrideScan, LoopEnd) X(UncheckedStrideScan, Output)  \
  X(UncheckedStrideScan, LoopSelf) X(UncheckedStrideScan, LoopStartInline)                          \
  X(UncheckedStrideScan, LoopEndInline) X(UncheckedStrideScan, LoopSelfInline)                      \
  X(UncheckedStrideScan, JumpIfAbove) X(StrideScan, LoopStartUntested)                             \
  X(UncheckedStrideScan, LoopStartUntested)                                                         \
  X(Change2, MovingPairMultiply1) X(Change2, MovingPairMultiply2) X(Multiply1, MovingPairMultiply2)   \
  X(ChangeMultiply, MovingPairMultiply1) X(ChangeMultiply, MovingPairMultiply2) X(Change1, LoopStartSweep)  \
  X(Change1, LoopStartPass) X(Change1, LoopStartPassMultiply1) X(Change2, LoopStartPass)                \
  X(Change2, LoopStartPassMultiply1) X(None, LoopStartUntested) X(Change1, LoopStartUntested)           \
  X(Change2, LoopStartUntested) X(Multiply1, LoopStartInlineUntested) X(Multiply1, MovingSplitSelf)      \
  X(Change2, ThenChange1LoopStartUntested) X(ChangeMultiply, ThenChange1MovingLoopInline)                 \
  X(Change2, ThenChangeMultiplyMovingLoopInline) X(Change2, ThenMultiply2Next)                           \
  X(Multiply2, ThenMultiply1LoopEnd) X(Multiply1, ThenChange1MovingLoop) X(Change2, Level)               \
  X(Change2, LevelMultiply) X(None, StaticLoopThenMultiply1MovingSelf)                                   \
  X(None, StaticLoopThenMultiply2MovingSelf) X(None, StaticLoopThenJumpIfAbove) X(Multiply1, MovingLoopThenPass)

// clang-format on
#define PLIX_STEP_KIND_NAME(prefix, ending) prefix##_##ending,
enum class StepKind : std::uint8_t { PLIX_STEP_KINDS(PLIX_STEP_KIND_NAME) };
#undef PLIX_STEP_KIND_NAME

/// One row of the table of variants.
struct StepVariant {
  StepKind kind;
  Prefix prefix;
  Ending ending;
  std::string_view name;
};

#define PLIX_STEP_VARIANT(prefix, ending) \
  StepVariant{StepKind::prefix##_##ending, Prefix::prefix, Ending::ending, #prefix "_" #ending},
inline constexpr StepVariant STEP_VARIANTS[] = {PLIX_STEP_KINDS(PLIX_STEP_VARIANT)};
#undef PLIX_STEP_VARIANT

/// The row of `kind`.
constexpr const StepVariant& variant_of(StepKind kind) { return STEP_VARIANTS[static_cast<std::size_t>(kind)]; }

inline constexpr std::size_t PREFIX_COUNT = static_cast<std::size_t>(Prefix::UncheckedStrideScan) + 1;
inline constexpr std::size_t ENDING_COUNT = static_cast<std::size_t>(Ending::Halt) + 1;

/// The variant of the step after it that a Then ending runs, or nothing for the other
/// endings. Only prefixes that cannot fail have Then endings.
constexpr std::optional<StepKind> led_into(Ending ending) {
  switch (ending) {
    case Ending::ThenChange1LoopStartUntested: return StepKind::Change1_LoopStartUntested;
    case Ending::ThenChange1MovingLoopInline: return StepKind::Change1_MovingLoopInline;
    case Ending::ThenChangeMultiplyMovingLoopInline: return StepKind::ChangeMultiply_MovingLoopInline;
    case Ending::ThenMultiply2Next: return StepKind::Multiply2_Next;
    case Ending::ThenMultiply1LoopEnd: return StepKind::Multiply1_LoopEnd;
    case Ending::ThenChange1MovingLoop: return StepKind::Change1_MovingLoop;
    default: return std::nullopt;
  }
}

/// The variant of a loop's first step that a Level or StaticLoopThen ending runs when the
/// loop runs, or nothing for the other endings.
constexpr std::optional<StepKind> level_of(Ending ending) {
  switch (ending) {
    case Ending::Level: return StepKind::Change2_ThenChange1LoopStartUntested;
    case Ending::LevelMultiply: return StepKind::ChangeMultiply_ThenChange1MovingLoopInline;
    case Ending::StaticLoopThenMultiply1MovingSelf: return StepKind::Multiply1_MovingSelf;
    case Ending::StaticLoopThenMultiply2MovingSelf: return StepKind::Multiply2_MovingSelf;
    case Ending::StaticLoopThenJumpIfAbove: return StepKind::None_JumpIfAbove;
    case Ending::MovingLoopThenPass: return StepKind::Change1_LoopStartPassMultiply1;
    default: return std::nullopt;
  }
}

/// What a Level, StaticLoopThen or MovingLoopThenPass ending runs before the loop's first
/// step: an untested loop start, a static loop or a pass end.
constexpr Ending loop_entry_of(Ending ending) {
  if (ending == Ending::MovingLoopThenPass) return Ending::MovingLoop;
  return ending == Ending::Level || ending == Ending::LevelMultiply ? Ending::LoopStartUntested : Ending::StaticLoop;
}

/// The kind of each prefix and ending, NO_STEP_KIND where there is none: the lowering looks
/// a kind up for nearly every operation, so it is a table rather than a search.
inline constexpr std::uint8_t NO_STEP_KIND = 0xFF;
static_assert(std::size(STEP_VARIANTS) < NO_STEP_KIND);
struct StepKindTable {
  std::uint8_t kinds[PREFIX_COUNT][ENDING_COUNT];
};
constexpr StepKindTable make_step_kind_table() {
  StepKindTable table{};
  for (auto& row : table.kinds) {
    for (std::uint8_t& kind : row) kind = NO_STEP_KIND;
  }
  for (const StepVariant& variant : STEP_VARIANTS) {
    table.kinds[static_cast<std::size_t>(variant.prefix)][static_cast<std::size_t>(variant.ending)] =
        static_cast<std::uint8_t>(variant.kind);
  }
  return table;
}
inline constexpr StepKindTable STEP_KIND_TABLE = make_step_kind_table();

/// The variant with that prefix and ending, or nothing when there is none.
constexpr std::optional<StepKind> find_step_kind(Prefix prefix, Ending ending) {
  const std::uint8_t kind = STEP_KIND_TABLE.kinds[static_cast<std::size_t>(prefix)][static_cast<std::size_t>(ending)];
  if (kind == NO_STEP_KIND) return std::nullopt;
  return static_cast<StepKind>(kind);
}

/// Whether a step of that prefix and ending holds a copy of the plain loop end that its
/// skip runs: its reach is the loop end's test, its prefix cell the loop end's move, its
/// target where the loop end jumps back to and its alternative the step after the loop end.
/// Only prefixes that use none of those fields can.
constexpr bool copies_loop_end(Prefix prefix, Ending ending) {
  const bool starts = ending == Ending::LoopStartInline || ending == Ending::LoopStartInlineUntested ||
                      ending == Ending::LoopStartSweep;
  return starts && (prefix == Prefix::None || prefix == Prefix::Change1 || prefix == Prefix::Change2);
}

/// The variant with that prefix and ending; a logic error when there is none.
StepKind step_kind(Prefix prefix, Ending ending);

/// A range test as one comparison: with the pointer at cell `index` (on the tape), the
/// cells it covers are on the tape exactly when `index + low`, taken unsigned, is at most
/// `limit`. The default tests nothing.
struct RangeTest {
  std::int32_t low = 0;
  std::uint32_t limit = TAPE_LAST_CELL;
};

/// The test of a program operation's `low` and `high` in that form.
RangeTest range_test(std::int32_t low, std::int32_t high);

/// One step; the fields its kind does not use keep their defaults. Changes are
/// cell = (cell & keep) + value, so that additions (keep 0xFF) and settings (keep 0) share
/// one handler.
struct PortableStep {
  const void* handler = nullptr;           // the engine's handler, where it dispatches by address
  const PortableStep* target = nullptr;    // where a loop test, StaticLoop, Jump or MultiplyBegin goes
                                           // (see `copies_loop_end` for the loop starts that copy)
  RangeTest range;                         // the test of the ending; Moving: of the next pass
  std::int32_t ending_offset = 0;          // the ending's pointer move (made after its test), or
                                           // the cell that Output writes and Input reads
  std::int32_t prefix_cell = 0;            // multiply: the factor's cell; Scan: the move of one pass
  std::int32_t change_offset[2] = {0, 0};  // Change: the cells; multiply: the cells added to;
                                           // Scan: [0] is the pointer move before the scan
  std::uint8_t change_value[2] = {0, 0};   // Change: what is added or set; multiply: the factors
  std::uint8_t change_keep[2] = {0xFF, 0xFF};
  std::uint8_t final_value = 0;  // multiply: what the factor's cell holds afterwards
  StepKind kind = StepKind::None_Halt;
  std::uint8_t compared_with = 0;  // JumpIfAbove: the value the cell is compared with
  RangeTest reach;                 // multiply: tested when the factor is not 0; Scan:
                                   // tested before its pointer move; StaticLoop: the
                                   // loop's reach, which picks the unchecked copy
  std::uint32_t alternative = 0;   // StaticLoop, Moving: the index of the checked copy's step
  std::uint32_t continuation = 0;  // MovingLoop: the index of the next pass's first step
                                   // until the lowering's last pass swaps it with the
                                   // target (which is then that step)
};

/// The steps of a program. Targets point into the steps themselves, so the program can be
/// moved but not copied.
class PortableProgram {
 public:
  explicit PortableProgram(StageVector<PortableStep> steps) : steps_(std::move(steps)) {}
  PortableProgram(const PortableProgram&) = delete;
  PortableProgram& operator=(const PortableProgram&) = delete;
  PortableProgram(PortableProgram&&) = default;
  PortableProgram& operator=(PortableProgram&&) = default;

  StageVector<PortableStep>& steps() { return steps_; }
  const StageVector<PortableStep>& steps() const { return steps_; }

 private:
  StageVector<PortableStep> steps_;
};

/// Lowers `program` into steps with the same behaviour, operation for operation: every
/// operation that control can reach other than by falling through starts a step. The
/// checked copies of static loops move to the end, so that the unchecked ones fall through
/// to what follows; no step falls through past the last.
PortableProgram lower_for_portable(const Program& program);

}  // namespace plix
