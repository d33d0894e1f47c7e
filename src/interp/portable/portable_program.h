#pragma once
// The portable engine's own form of a compiled program: each step fuses a few operations
// (a prefix of cell changes, a multiply group or a scan, then the control operation that
// follows), so that a hot loop costs few dispatches.

#include <cstdint>
#include <vector>

#include "common/limits.h"
#include "interp/program.h"

namespace plix {

/// What a step does first: nothing, one or two cell changes, a multiply group of one or two
/// additions with its closing setting, one change and then a group of one addition, or a
/// scan after a tested pointer move (StrideScan: one stride a pass, for strides from 2 up to
/// the spare bytes; Scan: any other). Then its
/// ending; LoopSelf is a LoopEnd whose body is the step itself, run as a loop in place.
/// The Inline endings run the plain LoopEnd step that they lead to (the target of
/// LoopStart, the next step of the others) in their own handler. MovingLoop ends a pass of
/// a loop that moves on: the move, the loop test, the test of the next pass's reach (the
/// checked copy when it fails) and the jump back; MovingSelf is one whose pass is the step.
#define PLIX_FUSED_STEPS(X, prefix)                                                    \
  X(prefix, Next) X(prefix, Move) X(prefix, Check) X(prefix, LoopStart) X(prefix, LoopEnd) \
  X(prefix, Output) X(prefix, LoopSelf) X(prefix, LoopStartInline) X(prefix, LoopEndInline)   \
  X(prefix, LoopSelfInline) X(prefix, MovingLoop) X(prefix, MovingSelf) X(prefix, JumpIfAbove) \
  X(prefix, Jump)

/// Every kind of step as (prefix, ending). "None" steps are one operation of the program,
/// but StaticLoop takes the tested move before it along; MultiplyBegin and MultiplyTerms
/// run the multiply groups too large to be a prefix.
#define PLIX_STEP_KINDS(X)                                                                   \
  X(None, Move) X(None, Check) X(None, LoopStart) X(None, LoopEnd) X(None, Output)           \
  X(None, LoopStartInline) X(None, LoopEndInline) X(None, MovingLoop) X(None, MovingSelf)   \
  PLIX_FUSED_STEPS(X, Change1) PLIX_FUSED_STEPS(X, Change2) PLIX_FUSED_STEPS(X, Multiply1)   \
  PLIX_FUSED_STEPS(X, Multiply2) PLIX_FUSED_STEPS(X, ChangeMultiply) PLIX_FUSED_STEPS(X, Scan) \
  PLIX_FUSED_STEPS(X, StrideScan)                                                            \
  X(Change1, StaticLoop) X(Change2, StaticLoop)                                             \
  X(None, Input) X(None, StaticLoop) X(None, Jump) X(None, JumpIfAbove) X(None, MultiplyBegin) X(None, MultiplyTerms) \
  X(None, Unbalanced) X(None, Halt)

#define PLIX_STEP_KIND_NAME(prefix, ending) prefix##_##ending,
enum class StepKind : std::uint8_t { PLIX_STEP_KINDS(PLIX_STEP_KIND_NAME) };
#undef PLIX_STEP_KIND_NAME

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
  const void* handler = nullptr;          // the engine's handler, where it dispatches by address
  const PortableStep* target = nullptr;   // where a loop test, StaticLoop, Jump or MultiplyBegin goes
  RangeTest range;                        // the test of the ending; Moving: of the next pass
  std::int32_t ending_offset = 0;         // the ending's pointer move (made after its test), or
                                          // the cell that Output writes and Input reads
  std::int32_t prefix_cell = 0;           // multiply: the factor's cell; Scan: the move of one pass
  std::int32_t change_offset[2] = {0, 0}; // Change: the cells; multiply: the cells added to;
                                          // Scan: [0] is the pointer move before the scan
  std::uint8_t change_value[2] = {0, 0};  // Change: what is added or set; multiply: the factors
  std::uint8_t change_keep[2] = {0xFF, 0xFF};
  std::uint8_t final_value = 0;           // multiply: what the factor's cell holds afterwards
  StepKind kind = StepKind::None_Halt;
  std::uint8_t compared_with = 0;         // JumpIfAbove: the value the cell is compared with
  RangeTest reach;                        // multiply: tested when the factor is not 0; Scan:
                                          // tested before its pointer move; StaticLoop: the
                                          // loop's reach, which picks the unchecked copy
  std::uint32_t alternative = 0;          // StaticLoop, Moving: the index of the checked copy's step
  std::uint32_t continuation = 0;         // MovingLoop: the index of the next pass's first step
};

/// The steps of a program. Targets point into the steps themselves, so the program can be
/// moved but not copied.
class PortableProgram {
 public:
  explicit PortableProgram(std::vector<PortableStep> steps) : steps_(std::move(steps)) {}
  PortableProgram(const PortableProgram&) = delete;
  PortableProgram& operator=(const PortableProgram&) = delete;
  PortableProgram(PortableProgram&&) = default;
  PortableProgram& operator=(PortableProgram&&) = default;

  std::vector<PortableStep>& steps() { return steps_; }
  const std::vector<PortableStep>& steps() const { return steps_; }

 private:
  std::vector<PortableStep> steps_;
};

/// Lowers `program` into steps with the same behaviour, operation for operation: every
/// operation that control can reach other than by falling through starts a step. The
/// checked copies of static loops move to the end, so that the unchecked ones fall through
/// to what follows; no step falls through past the last.
PortableProgram lower_for_portable(const Program& program);

}  // namespace plix
