#include "interp/portable/portable_program.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "interp/large_buffer.h"
#include "interp/layout.h"

// The fusions that the last walk makes of each step: kept in the walk's loop, which every
// step passes through, however large they grow.
#if defined(__GNUC__)
#define PLIX_WALK_STEP [[gnu::always_inline]] inline
#else
#define PLIX_WALK_STEP inline
#endif

namespace plix {

RangeTest range_test(std::int32_t low, std::int32_t high) {
  // The pointer is on the tape, so only the side of each bound away from it can fail.
  const std::int64_t lowest = std::min(low, 0);
  const std::int64_t highest = std::max(high, 0);
  const std::int64_t span = highest - lowest;
  // A reach wider than the tape fails wherever the pointer is: make index + low negative.
  if (span > TAPE_LAST_CELL) return RangeTest{-(std::int32_t{1} << 30), 0};
  return RangeTest{static_cast<std::int32_t>(lowest), static_cast<std::uint32_t>(TAPE_LAST_CELL - span)};
}

namespace {

constexpr std::uint32_t NO_STEP = 0xFFFFFFFF;

constexpr bool is_change(Opcode code) { return has(code, CHANGES_CELL); }

constexpr bool is_multiply(Opcode code) { return has(code, MULTIPLY_HEAD); }

// Each row's kind is its place in the table, which is how the engine finds its handler.
constexpr bool rows_in_kind_order() {
  for (std::size_t index = 0; index < std::size(STEP_VARIANTS); ++index) {
    if (static_cast<std::size_t>(STEP_VARIANTS[index].kind) != index) return false;
  }
  return true;
}
static_assert(rows_in_kind_order());

// The ending that runs operation `code`, or nothing when it is no ending of its own.
constexpr std::optional<Ending> ending_of_operation(Opcode code) {
  switch (code) {
    case Opcode::Move: return Ending::Move;
    case Opcode::Check: return Ending::Check;
    case Opcode::LoopStart: return Ending::LoopStart;
    case Opcode::LoopEnd: return Ending::LoopEnd;
    case Opcode::Output: return Ending::Output;
    case Opcode::Input: return Ending::Input;
    case Opcode::StaticLoop: return Ending::StaticLoop;
    case Opcode::Jump: return Ending::Jump;
    case Opcode::JumpIfAbove: return Ending::JumpIfAbove;
    case Opcode::Unbalanced: return Ending::Unbalanced;
    case Opcode::Halt: return Ending::Halt;
    default: return std::nullopt;
  }
}

// The kind that runs each operation after each prefix, NO_STEP_KIND where there is none:
// asked for nearly every step, so a table rather than a switch and a second look-up.
struct FusedKindTable {
  std::uint8_t kinds[PREFIX_COUNT][OPCODE_COUNT];
};
constexpr FusedKindTable make_fused_kind_table() {
  FusedKindTable table{};
  for (std::size_t prefix = 0; prefix < PREFIX_COUNT; ++prefix) {
    for (std::size_t code = 0; code < OPCODE_COUNT; ++code) {
      const std::optional<Ending> ending = ending_of_operation(static_cast<Opcode>(code));
      table.kinds[prefix][code] =
          ending ? STEP_KIND_TABLE.kinds[prefix][static_cast<std::size_t>(*ending)] : NO_STEP_KIND;
    }
  }
  return table;
}
constexpr FusedKindTable FUSED_KIND_TABLE = make_fused_kind_table();

// The variant that runs operation `code` after `prefix`, or nothing when the table has none.
std::optional<StepKind> fused_kind(Prefix prefix, Opcode code) {
  const std::uint8_t kind = FUSED_KIND_TABLE.kinds[static_cast<std::size_t>(prefix)][static_cast<std::size_t>(code)];
  if (kind == NO_STEP_KIND) return std::nullopt;
  return static_cast<StepKind>(kind);
}

// What find_joins notes of an operation, by its opcode: the places its target and its
// alternative name are joins, except a multiply group's skip, which stays inside its step
// when the group is compact (the lowering marks the others as it meets them).
enum JoinNote : std::uint8_t { NOTES_TARGET = 1, NOTES_ALTERNATIVE = 2, NOTES_STATIC_LOOP = 4 };

constexpr std::array<std::uint8_t, OPCODE_COUNT> JOIN_NOTES = [] {
  std::array<std::uint8_t, OPCODE_COUNT> notes{};
  for (std::size_t index = 0; index < OPCODE_COUNT; ++index) {
    const auto code = static_cast<Opcode>(index);
    unsigned note = 0;
    if (uses(code, TARGET) && !is_multiply(code)) note |= NOTES_TARGET;
    if (uses(code, ALTERNATIVE)) note |= NOTES_ALTERNATIVE;
    if (code == Opcode::StaticLoop) note |= NOTES_STATIC_LOOP;
    notes[index] = static_cast<std::uint8_t>(note);
  }
  return notes;
}();

// The ending that also runs the plain LoopEnd step it leads to, or the same ending.
Ending inlining_loop_end(Ending ending) {
  switch (ending) {
    case Ending::LoopStart: return Ending::LoopStartInline;
    case Ending::LoopEnd: return Ending::LoopEndInline;
    case Ending::LoopSelf: return Ending::LoopSelfInline;
    case Ending::SweepSelf: return Ending::SweepSelfInline;
    default: return ending;
  }
}

bool tests_nothing(const RangeTest& test) {
  return test.low == 0 && test.limit == static_cast<std::uint32_t>(TAPE_LAST_CELL);
}

// Each variant's ending, one byte a row: asked several times of every step.
constexpr std::array<Ending, std::size(STEP_VARIANTS)> ENDINGS = [] {
  std::array<Ending, std::size(STEP_VARIANTS)> endings{};
  for (const StepVariant& variant : STEP_VARIANTS) endings[static_cast<std::size_t>(variant.kind)] = variant.ending;
  return endings;
}();

constexpr Ending ending_of(StepKind kind) { return ENDINGS[static_cast<std::size_t>(kind)]; }

constexpr bool starts_loop(StepKind kind) { return ending_of(kind) == Ending::LoopStart; }

// Kinds that go to the checked copy of a loop when a range test fails.
constexpr bool has_alternative(StepKind kind) {
  const Ending ending = ending_of(kind);
  return ending == Ending::StaticLoop || ending == Ending::MovingLoop || ending == Ending::MovingLoopInline ||
         ending == Ending::MovingSplitSelf || ending == Ending::MovingSelf;
}

// Kinds that go to their target exactly when the cell they end on holds 0: asked of every
// step, so a table.
constexpr std::array<bool, std::size(STEP_VARIANTS)> JUMPS_ON_ZERO = [] {
  std::array<bool, std::size(STEP_VARIANTS)> jumps{};
  for (const StepVariant& variant : STEP_VARIANTS) {
    jumps[static_cast<std::size_t>(variant.kind)] = starts_loop(variant.kind) || has_alternative(variant.kind);
  }
  return jumps;
}();

bool jumps_on_zero(StepKind kind) { return JUMPS_ON_ZERO[static_cast<std::size_t>(kind)]; }

// For each variant, the Then ending that runs a step of it after its own prefix and the
// Level, StaticLoopThen or MovingLoopThenPass ending that runs it after its loop's entry,
// NO_ENDING where there is none: asked of nearly every step, so tables rather than searches.
constexpr std::uint8_t NO_ENDING = 0xFF;
static_assert(ENDING_COUNT < NO_ENDING);
struct LinkTable {
  std::uint8_t then[std::size(STEP_VARIANTS)];
  std::uint8_t entering[std::size(STEP_VARIANTS)];
};
constexpr LinkTable make_link_table() {
  LinkTable table{};
  for (std::uint8_t& ending : table.then) ending = NO_ENDING;
  for (std::uint8_t& ending : table.entering) ending = NO_ENDING;
  for (std::size_t index = 0; index < ENDING_COUNT; ++index) {
    const auto ending = static_cast<Ending>(index);
    if (const std::optional<StepKind> kind = led_into(ending)) {
      table.then[static_cast<std::size_t>(*kind)] = static_cast<std::uint8_t>(index);
    }
    if (const std::optional<StepKind> kind = level_of(ending)) {
      table.entering[static_cast<std::size_t>(*kind)] = static_cast<std::uint8_t>(index);
    }
  }
  return table;
}
constexpr LinkTable LINK_TABLE = make_link_table();

// A plain LoopEnd, before or after it runs the loop end it leads to in its own handler.
bool is_plain_loop_end(StepKind kind) { return kind == StepKind::None_LoopEnd || kind == StepKind::None_LoopEndInline; }

// A plain LoopEnd that stays where it is and tests nothing: reached with its cell at 0,
// it falls through.
bool passes_on_zero(const PortableStep& step) {
  return step.kind == StepKind::None_LoopEnd && step.ending_offset == 0 && tests_nothing(step.range);
}

class Lowering {
 public:
  explicit Lowering(const Program& program)
      : program_(program), joins_(program.size(), 0), step_of_(program.size(), NO_STEP) {
    reserve_large(steps_, program.size() + 16);
    reserve_large(targets_, program.size() + 16);
    find_joins();
  }

  PortableProgram lower() {
    // The checked copy of a static loop runs only near the ends of the tape: out of the
    // way, its unchecked copy falls straight through to the code after the loop.
    std::vector<std::size_t> moved;  // the StaticLoop of each copy moved to the end
    std::size_t from = 0;
    for (const std::size_t index : static_loops_) {
      // A static loop inside a copy already lowered moves along with it.
      if (index < from || !is_movable_copy(index)) continue;
      const Operation& loop = program_[index];
      lower_segment(from, loop.alternative - 1);
      // The Jump over the checked copy goes: what reached it reaches the code after the
      // loop, which comes next now.
      step_of_[loop.alternative - 1] = static_cast<std::uint32_t>(steps_.size());
      from = loop.target;
      moved.push_back(index);
    }
    lower_segment(from, program_.size());
    for (const std::size_t index : moved) {
      const Operation& loop = program_[index];
      lower_segment(loop.alternative, loop.target);
      PortableStep back;
      back.kind = step_kind(Prefix::None, Ending::Jump);
      push(back, loop.target);
    }
    // Where control lands from each step when its cell holds 0, found after the walk below.
    FilledVector<std::uint32_t> lands(steps_.size());  // each written below before it is read
    // Each step's operation indexes become steps, and a step that leads to the end of a
    // moving loop's pass takes it along, in one walk.
    for (std::size_t index = 0; index < steps_.size(); ++index) {
      resolve(steps_[index], index);
      take_pass_end_along(index);
    }
    // Back to front, so that long runs of loop ends that fall through on 0 cost linear time.
    for (std::size_t index = steps_.size(); index-- > 0;) {
      lands[index] = passes_on_zero(steps_[index]) && index + 1 < steps_.size() ? lands[index + 1]
                                                                                : static_cast<std::uint32_t>(index);
    }
    thread_jumps(lands);
    return PortableProgram(std::move(steps_));
  }

 private:
  // A step that falls through or jumps to the end of a moving loop's pass, a step with no
  // prefix, takes that pass end along as its own ending: one dispatch less a pass. A pass
  // end never goes on to the step after it, so a copy of it may stand anywhere.
  // Done step by step as the steps are resolved: the step at `index` is, the ones after it
  // are not yet.
  void take_pass_end_along(std::size_t index) {
    PortableStep& step = steps_[index];
    const StepVariant& variant = variant_of(step.kind);
    const PortableStep* leads_to = nullptr;
    if (variant.ending == Ending::Jump) {
      leads_to = step.target;
    } else if (variant.ending == Ending::Next && index + 1 < steps_.size()) {
      leads_to = &steps_[index + 1];
    }
    if (leads_to == nullptr || leads_to->kind != StepKind::None_MovingLoop) return;
    const std::optional<StepKind> kind = find_step_kind(variant.prefix, Ending::MovingLoop);
    if (!kind) return;
    PortableStep end = *leads_to;
    const auto end_index = static_cast<std::size_t>(leads_to - steps_.data());
    if (end_index > index) resolve(end, end_index);
    step.kind = *kind;
    step.target = end.target;
    step.range = end.range;
    step.ending_offset = end.ending_offset;
    step.alternative = end.alternative;
    step.continuation = end.continuation;
  }

  // Turns the operation indexes in `step`, the step at `index` as lowered, into the steps
  // they start.
  void resolve(PortableStep& step, std::size_t index) const {
    if (targets_[index] != NO_STEP) step.target = &steps_[step_at(targets_[index])];
    if (has_alternative(step.kind)) {
      step.alternative = step_at(step.alternative);
      step.continuation = step_at(step.continuation);
    }
  }

  // A jump taken on a zero cell to loop ends that fall through on it goes past them, a
  // loop test that leads to a plain loop end runs it in its own handler, and so does the
  // end of a moving loop's pass with the split of a decrement chain that starts the next
  // pass and tests nothing, as in the unchecked copy.
  void thread_jumps(const FilledVector<std::uint32_t>& lands) {
    // One walk: each step is retargeted and then inlined, and the one before it takes its
    // last fusions, which read the step after them only once it is inlined.
    for (std::size_t index = 0; index < steps_.size(); ++index) {
      PortableStep& step = steps_[index];
      if (jumps_on_zero(step.kind)) step.target = &steps_[lands[static_cast<std::size_t>(step.target - steps_.data())]];
      step.kind = inlined_kind(index);
      if (index > 0) fuse_last(index - 1);
    }
    if (!steps_.empty()) fuse_last(steps_.size() - 1);
    if (steps_.size() > 1) take_level_along(steps_.size() - 2);
  }

  // An untested loop start or a static loop whose loop's first step is of the variant a
  // Level or StaticLoopThen ending names runs that step too when the loop runs (see
  // `level_of`). Done once that step is final.
  PLIX_WALK_STEP void take_level_along(std::size_t index) {
    if (index + 1 >= steps_.size()) return;
    PortableStep& step = steps_[index];
    const StepVariant& variant = variant_of(step.kind);
    const std::uint8_t entering = LINK_TABLE.entering[static_cast<std::size_t>(steps_[index + 1].kind)];
    if (entering == NO_ENDING || loop_entry_of(static_cast<Ending>(entering)) != variant.ending) return;
    if (const std::optional<StepKind> kind = find_step_kind(variant.prefix, static_cast<Ending>(entering))) {
      step.kind = *kind;
    }
  }

  // A pass end whose next pass starts with a loop start that runs its skips in place, made
  // so just now, runs that loop start too when the loop goes on (see `level_of`).
  static void take_pass_start_along(PortableStep& end) {
    if (end.kind == StepKind::Multiply1_MovingLoop && level_of(Ending::MovingLoopThenPass) == end.target->kind) {
      end.kind = StepKind::Multiply1_MovingLoopThenPass;
    }
  }

  // A step that ends only to go on to the next runs that step in its own handler when a
  // Then ending names the next step's variant (see `led_into`). Done once both are final;
  // the next step stays for what else reaches it.
  PLIX_WALK_STEP void lead_into(std::size_t index) {
    if (index + 1 >= steps_.size()) return;
    const std::uint8_t then = LINK_TABLE.then[static_cast<std::size_t>(steps_[index + 1].kind)];
    if (then == NO_ENDING) return;
    PortableStep& step = steps_[index];
    const StepVariant& variant = variant_of(step.kind);
    if (variant.ending != Ending::Next) return;
    if (const std::optional<StepKind> kind = find_step_kind(variant.prefix, static_cast<Ending>(then))) {
      step.kind = *kind;
    }
  }

  // The kind of the step at `index` once it runs the plain loop end it leads to, or skips
  // a test it does not need. The steps after it are not inlined yet, and those before it
  // read only as plain loop ends, which inlining leaves plain.
  StepKind inlined_kind(std::size_t index) const {
    const PortableStep& step = steps_[index];
    const PortableStep* leads_to = nullptr;
    if (starts_loop(step.kind)) {
      leads_to = step.target;
    } else if (index + 1 < steps_.size()) {
      leads_to = &steps_[index + 1];
    }
    const bool inlines = leads_to != nullptr && is_plain_loop_end(leads_to->kind);
    const StepVariant& variant = variant_of(step.kind);
    StepKind kind = inlines ? step_kind(variant.prefix, inlining_loop_end(variant.ending)) : step.kind;
    if (starts_loop(step.kind) && untested_start(step)) {
      const Ending untested = inlines ? Ending::LoopStartInlineUntested : Ending::LoopStartUntested;
      kind = find_step_kind(variant.prefix, untested).value_or(kind);
    }
    if (variant.ending == Ending::MovingLoop && starts_with_untested_split(steps_[step.continuation])) {
      // A split that goes on to this step when it does not jump: the passes run in place.
      const std::optional<StepKind> in_place =
          step.continuation + 1 == index ? find_step_kind(variant.prefix, Ending::MovingSplitSelf) : std::nullopt;
      kind = in_place.value_or(find_step_kind(variant.prefix, Ending::MovingLoopInline).value_or(step.kind));
    }
    return kind;
  }

  // The last fusions of the step at `index`, once it and the step after it are inlined.
  // Each reads besides its own step only steps that none of them changes, or the next step
  // before its own turn.
  PLIX_WALK_STEP void fuse_last(std::size_t index) {
    fuse_own(index);
    // The steps before it whose fusions read this one, which is final now; most steps are
    // of no variant that those fusions take along, which one look-up each tells.
    if (index > 0 && LINK_TABLE.then[static_cast<std::size_t>(steps_[index].kind)] != NO_ENDING) lead_into(index - 1);
    if (index > 1 && LINK_TABLE.entering[static_cast<std::size_t>(steps_[index - 1].kind)] != NO_ENDING) {
      take_level_along(index - 2);
    }
  }

  PLIX_WALK_STEP void fuse_own(std::size_t index) {
    switch (ending_of(steps_[index].kind)) {
      case Ending::Next: pair_moving_pass(index); break;
      case Ending::LoopStartInlineUntested: take_sweep_along(index); [[fallthrough]];
      case Ending::LoopStartInline: copy_inlined_loop_end(steps_[index]); break;
      case Ending::LoopStart:
      case Ending::LoopStartUntested: {
        const auto end = static_cast<std::size_t>(steps_[index].target - steps_.data());
        if (end < index) {
          take_pass_end_in_place(steps_[index]);
          take_pass_start_along(steps_[end]);
        }
        break;
      }
      case Ending::MovingLoop: {
        point_pass_back(steps_[index]);
        const auto start = static_cast<std::size_t>(steps_[index].target - steps_.data());
        if (start < index) {
          take_pass_end_in_place(steps_[start]);
          take_pass_start_along(steps_[index]);
        }
        break;
      }
      case Ending::MovingLoopInline:
      case Ending::MovingSplitSelf: point_pass_back(steps_[index]); break;
      default: break;
    }
  }

  // A loop start whose skip lands on a moving loop's pass end that goes back to it runs the
  // pass end in place while the loop is skipped: no dispatch for such a pass. Asked by the
  // later of the two steps' last fusions, when both are final and the pass end points back
  // (see `point_pass_back`). The pass end stays for what else reaches it.
  static void take_pass_end_in_place(PortableStep& start) {
    const StepVariant& variant = variant_of(start.kind);
    if (variant.ending != Ending::LoopStart && variant.ending != Ending::LoopStartUntested) return;
    const PortableStep& end = *start.target;
    if (end.target != &start) return;
    std::optional<StepKind> kind;
    if (end.kind == StepKind::None_MovingLoop) kind = find_step_kind(variant.prefix, Ending::LoopStartPass);
    if (end.kind == StepKind::Multiply1_MovingLoop) {
      kind = find_step_kind(variant.prefix, Ending::LoopStartPassMultiply1);
    }
    if (kind) start.kind = *kind;
  }

  // A moving loop's pass of two steps, the second a MovingLoop that goes back to the first,
  // runs in place from the first: no dispatch a pass. The second step stays for what else
  // reaches it.
  void pair_moving_pass(std::size_t index) {
    if (index + 1 >= steps_.size()) return;
    PortableStep& first = steps_[index];
    const PortableStep& end = steps_[index + 1];
    const StepVariant& variant = variant_of(first.kind);
    // The pass end does not point back yet (see `point_pass_back`).
    if (variant.ending != Ending::Next || ending_of(end.kind) != Ending::MovingLoop || end.continuation != index)
      return;
    const Prefix second = variant_of(end.kind).prefix;
    std::optional<StepKind> kind;
    if (second == Prefix::Multiply1) kind = find_step_kind(variant.prefix, Ending::MovingPairMultiply1);
    if (second == Prefix::Multiply2) kind = find_step_kind(variant.prefix, Ending::MovingPairMultiply2);
    if (kind) first.kind = *kind;
  }

  // An untested loop start whose loop is a sweep that runs the loop end after it runs the
  // sweep too: one dispatch less. The sweep's step stays for what else reaches it.
  void take_sweep_along(std::size_t index) {
    if (index + 2 >= steps_.size()) return;
    PortableStep& start = steps_[index];
    const PortableStep& sweep = steps_[index + 1];
    if (start.kind != StepKind::Change1_LoopStartInlineUntested || sweep.kind != StepKind::Change1_SweepSelfInline ||
        start.target != &steps_[index + 2]) {
      return;
    }
    start.kind = StepKind::Change1_LoopStartSweep;
    start.change_offset[1] = sweep.ending_offset;
    start.change_value[1] = sweep.change_value[0];
  }

  // A loop start whose skip runs a plain loop end in its handler holds that loop end's
  // test, move and both ways on (see `copies_loop_end`): its handler then reads no other
  // step, one load fewer before the next step can start.
  void copy_inlined_loop_end(PortableStep& step) const {
    const StepVariant& variant = variant_of(step.kind);
    if (!copies_loop_end(variant.prefix, variant.ending)) return;
    const PortableStep& end = *step.target;
    step.reach = end.range;
    step.prefix_cell = end.ending_offset;
    step.alternative = static_cast<std::uint32_t>(step.target - steps_.data()) + 1;
    step.target = end.target;
  }

  // The end of a moving loop's pass goes back far more often than it leaves: its target
  // becomes the next pass's first step and its continuation the step after the loop, so
  // that going back is one load of a step's address rather than an index to scale.
  void point_pass_back(PortableStep& step) {
    const Ending ending = ending_of(step.kind);
    if (ending != Ending::MovingLoop && ending != Ending::MovingLoopInline && ending != Ending::MovingSplitSelf) return;
    const auto after_loop = static_cast<std::uint32_t>(step.target - steps_.data());
    step.target = &steps_[step.continuation];
    step.continuation = after_loop;
  }

  // A loop test with no range to test after a prefix that leaves the pointer on the tape,
  // which needs no test then: one that stays, or a stride scan, which then tests where it
  // stops itself.
  static bool untested_start(const PortableStep& start) {
    const Prefix prefix = variant_of(start.kind).prefix;
    const bool stays = prefix == Prefix::None || prefix == Prefix::Change1 || prefix == Prefix::Change2 ||
                       prefix == Prefix::Multiply1 || prefix == Prefix::Multiply2 || prefix == Prefix::ChangeMultiply;
    const bool scans = prefix == Prefix::StrideScan || prefix == Prefix::UncheckedStrideScan;
    return (stays || scans) && tests_nothing(start.range);
  }

  static bool starts_with_untested_split(const PortableStep& pass) {
    return pass.kind == StepKind::None_JumpIfAbove && tests_nothing(pass.range);
  }

  // Operations that control reaches other than from the one before must start a step.
  void find_joins() {
    if (!joins_.empty()) joins_[0] = 1;
    // The marks are bytes, which may alias anything: the bounds taken once are not loaded
    // again after every mark.
    const std::span<const Operation> operations = program_;
    for (const Operation& operation : operations) {
      // Most operations, changes above all, are of no note: one test passes them.
      const std::uint8_t notes = JOIN_NOTES[static_cast<std::size_t>(operation.code)];
      if (notes == 0) continue;
      if ((notes & NOTES_TARGET) != 0) joins_.at(operation.target) = 1;
      if ((notes & NOTES_ALTERNATIVE) != 0) joins_.at(operation.alternative) = 1;
      if ((notes & NOTES_STATIC_LOOP) != 0) {
        static_loops_.push_back(static_cast<std::size_t>(&operation - operations.data()));
      }
    }
  }

  // A static loop, whose checked copy can move to the end.
  bool is_movable_copy(std::size_t index) const {
    return program_[index].code == Opcode::StaticLoop && static_loop_at(program_, index).has_value();
  }

  // The compact group at `head`, from its mark alone.
  static MultiplyGroup compact_group(std::size_t head, std::uint8_t mark) {
    const std::size_t settings = head + mark;
    return {head, settings, settings};
  }

  // The mark of a compact group at `head` (its additions plus 1), or 0: a multiply group of
  // at most two additions straight up to the clear of the factor's cell, none of them
  // joins, so control enters it only at its head. Asked as the lowering meets each head,
  // when the joins it reads are all known: a group's own are the targets of operations
  // outside it. It walks the group once and builds nothing.
  std::uint8_t compact_mark(std::size_t head) const {
    constexpr std::size_t MOST_ADDITIONS = 2;
    // Held apart from the members, which the marks' bytes could otherwise alias.
    const std::span<const Operation> operations = program_;
    const std::uint8_t* const joins = joins_.data();
    const std::size_t clear = operations[head].target;
    // Taken unsigned: a clear at or before the head is far out of reach too.
    const std::size_t reach = clear - head - 1;
    if (reach > MOST_ADDITIONS || clear >= operations.size()) return 0;
    for (std::size_t member = head + 1; member < clear; ++member) {
      if (operations[member].code != Opcode::MultiplyAdd || joins[member] != 0) return 0;
    }
    const Operation& last = operations[clear];
    if (last.code != Opcode::Set || last.offset != operations[head].offset || joins[clear] != 0) return 0;
    return static_cast<std::uint8_t>(clear - head);
  }

  std::uint32_t step_at(std::uint32_t operation) const {
    const std::uint32_t step = step_of_.at(operation);
    if (step == NO_STEP) throw std::logic_error("a join does not start a step: " + std::to_string(operation));
    return step;
  }

  void lower_segment(std::size_t first, std::size_t end) {
    segment_end_ = end;
    std::size_t index = first;
    while (index < end) index = lower_from(index);
  }

  // True when the operation at `index` runs right after the one before it and nothing else
  // reaches it, so that it may join the step of the one before.
  bool continues(std::size_t index) const { return index < segment_end_ && joins_[index] == 0; }

  bool is_tested_move(std::size_t index) const {
    return index < segment_end_ && (program_[index].code == Opcode::Move || program_[index].code == Opcode::Check);
  }

  void push(const PortableStep& step, std::uint32_t target = NO_STEP) {
    steps_.push_back(step);
    targets_.push_back(target);
  }

  static void add_change(PortableStep& step, int slot, const Operation& operation) {
    step.change_offset[slot] = operation.offset;
    step.change_value[slot] = operation.value;
    step.change_keep[slot] = operation.code == Opcode::Add ? 0xFF : 0x00;
  }

  // The end of a pass of a moving loop from `first` on, none of it reached otherwise. The
  // first operation may start the step when `starts` is set.
  std::optional<MovingPassEnd> moving_loop_end(std::size_t first, bool starts) const {
    // Only a Move or the test itself can begin a pass end: most steps need no closer look.
    if (first >= program_.size() ||
        (program_[first].code != Opcode::Move && program_[first].code != Opcode::StaticLoop)) {
      return std::nullopt;
    }
    const std::optional<MovingPassEnd> end = moving_pass_end_at(program_, first);
    if (!end) return std::nullopt;
    for (std::size_t at = first; at <= end->jump; ++at) {
      if (at >= segment_end_ || !((at == first && starts) || continues(at))) return std::nullopt;
    }
    return end;
  }

  // A StaticLoop at `index`, with the Move or Check before it, if any, as its ending.
  static void fold_static_loop(PortableStep& step, const Operation* move, const Operation& loop) {
    if (move != nullptr) {
      step.range = range_test(move->low, move->high);
      step.ending_offset = move->offset;
    }
    step.reach = range_test(loop.low, loop.high);
    step.alternative = loop.alternative;
  }

  // Lowers the step that starts at operation `index` and returns the index after it.
  std::size_t lower_from(std::size_t index) {
    const Operation& operation = program_[index];
    // Only a multiply group's head reads its terms; on its own one does nothing.
    if (operation.code == Opcode::MultiplyAdd) return index + 1;
    step_of_[index] = static_cast<std::uint32_t>(steps_.size());
    const std::uint8_t mark = is_multiply(operation.code) ? compact_mark(index) : 0;
    if (is_multiply(operation.code) && mark == 0) return lower_multiply_group(index);
    // Made in place: nothing else is pushed until the step is whole.
    PortableStep& step = steps_.emplace_back();
    std::uint32_t& target = targets_.emplace_back(NO_STEP);
    const PrefixEnd prefix = lower_prefix(index, mark, step);
    const std::size_t next = lower_ending(index, prefix, step, target);
    use_unchecked_kinds(step);
    // Operations folded into this step are reached only through its start: their step_of_
    // stays NO_STEP, as each operation is lowered once.
    return next;
  }

  // A scan after a move that tests nothing needs no test before it, and a loop in place
  // that adds only to its own cell and tests only its move needs none in its passes.
  static void use_unchecked_kinds(PortableStep& step) {
    const StepVariant& variant = variant_of(step.kind);
    if (variant.prefix == Prefix::StrideScan && tests_nothing(step.reach)) {
      if (const std::optional<StepKind> kind = find_step_kind(Prefix::UncheckedStrideScan, variant.ending)) {
        step.kind = *kind;
      }
    }
    if (step.kind == StepKind::Change1_LoopSelf && is_sweep(step)) step.kind = StepKind::Change1_SweepSelf;
  }

  static bool is_sweep(const PortableStep& step) {
    const std::int32_t move = step.ending_offset;
    const std::int32_t spare = static_cast<std::int32_t>(SPARE_TAPE_BYTES);
    const RangeTest of_move = range_test(std::min(move, 0), std::max(move, 0));
    const bool tests_only_move =
        tests_nothing(step.range) || (step.range.low == of_move.low && step.range.limit == of_move.limit);
    const bool adds = step.change_keep[0] == 0xFF;
    return adds && step.change_offset[0] == 0 && move != 0 && move >= -spare && move <= spare && tests_only_move;
  }

  // A step's prefix and the index of the operation after it.
  struct PrefixEnd {
    Prefix prefix = Prefix::None;
    std::size_t next = 0;
  };

  // Fills in the prefix of the step that starts at `index`: one or two changes, a compact
  // multiply group after a change or on its own (`mark` is its mark then), or a scan after a
  // tested move or on its own.
  PrefixEnd lower_prefix(std::size_t index, std::uint8_t mark, PortableStep& step) const {
    const Operation& operation = program_[index];
    const std::size_t next = index + 1;
    if (is_change(operation.code)) {
      add_change(step, 0, operation);
      if (continues(next) && is_change(program_[next].code)) {
        add_change(step, 1, program_[next]);
        return {Prefix::Change2, next + 1};
      }
      const std::uint8_t next_mark =
          continues(next) && is_multiply(program_[next].code) ? compact_mark(next) : std::uint8_t{0};
      if (next_mark != 0) {
        const MultiplyGroup group = compact_group(next, next_mark);
        if (group.addition_count() <= 1) {
          // Slot 0 holds the change; a group without additions adds 0 to its own cell.
          fold_compact_multiply(step, group, 1);
          return {checked(group) ? Prefix::CheckedChangeMultiply : Prefix::ChangeMultiply, group.clear + 1};
        }
      }
      return {Prefix::Change1, next};
    }
    if (is_multiply(operation.code)) {
      const MultiplyGroup group = compact_group(index, mark);
      fold_compact_multiply(step, group, 0);
      return {multiply_prefix(group), group.clear + 1};
    }
    return lower_scan_prefix(index, step);
  }

  // The prefix of a compact multiply group on its own.
  Prefix multiply_prefix(const MultiplyGroup& group) const {
    if (checked(group)) return group.addition_count() == 2 ? Prefix::CheckedMultiply2 : Prefix::CheckedMultiply1;
    return group.addition_count() == 2 ? Prefix::Multiply2 : Prefix::Multiply1;
  }

  // A scan after a tested move or on its own, or no prefix.
  PrefixEnd lower_scan_prefix(std::size_t index, PortableStep& step) const {
    const Operation& operation = program_[index];
    const std::size_t next = index + 1;
    const bool moves_first = operation.code == Opcode::Move && continues(next) && program_[next].code == Opcode::Scan;
    if (operation.code != Opcode::Scan && !moves_first) return {Prefix::None, next};
    if (moves_first) {
      step.reach = range_test(operation.low, operation.high);
      step.change_offset[0] = operation.offset;
    }
    const std::int32_t stride = program_[moves_first ? next : index].offset;
    step.prefix_cell = stride;
    const bool by_strides = stride != 1 && stride != -1 && stride >= -static_cast<std::int32_t>(SPARE_TAPE_BYTES) &&
                            stride <= static_cast<std::int32_t>(SPARE_TAPE_BYTES);
    return {by_strides ? Prefix::StrideScan : Prefix::Scan, moves_first ? next + 1 : next};
  }

  // Whether a group's head is tested, which only the Checked prefixes do.
  bool checked(const MultiplyGroup& group) const { return program_[group.head].code == Opcode::MultiplyChecked; }

  // A compact multiply group as a prefix, its additions from slot `first` on. Unused slots
  // add 0 to the factor's cell, which the group then sets.
  void fold_compact_multiply(PortableStep& step, const MultiplyGroup& group, int first) const {
    // Held apart from the step, whose bytes could otherwise alias it.
    const std::span<const Operation> operations = program_;
    const Operation& head = operations[group.head];
    step.prefix_cell = head.offset;
    if (head.code == Opcode::MultiplyChecked) step.reach = range_test(head.low, head.high);
    for (int slot = first; slot < 2; ++slot) step.change_offset[slot] = head.offset;
    int slot = first;
    for (std::size_t term = group.head + 1; term < group.settings; ++term, ++slot) {
      step.change_offset[slot] = operations[term].offset;
      step.change_value[slot] = operations[term].value;
    }
    step.final_value = operations[group.clear].value;
  }

  // Picks the step's kind from its prefix and what follows it, fills in the ending, and
  // returns the index after the step.
  std::size_t lower_ending(std::size_t index, const PrefixEnd& prefix, PortableStep& step,
                           std::uint32_t& target) const {
    const std::size_t pass_end = prefix.prefix == Prefix::None ? index : prefix.next;
    if (const std::optional<MovingPassEnd> pass = moving_loop_end(pass_end, prefix.prefix == Prefix::None)) {
      const Operation& test = program_[pass->test];
      step.ending_offset = pass->move != pass->test ? program_[pass->move].offset : 0;
      step.range = range_test(test.low, test.high);
      step.alternative = test.alternative;
      step.continuation = program_[pass->jump].target;
      step.kind = step_kind(prefix.prefix, step.continuation == index ? Ending::MovingSelf : Ending::MovingLoop);
      target = test.target;
      return pass->jump + 1;
    }
    if (const std::size_t after = lower_static_loop(index, prefix, step, target); after != 0) return after;
    const Operation* ending = nullptr;
    std::size_t next = prefix.next;
    if (prefix.prefix == Prefix::None) {
      ending = &program_[index];
      const std::optional<StepKind> kind = fused_kind(Prefix::None, ending->code);
      if (!kind) throw std::logic_error("operation has no step of its own");
      step.kind = *kind;
    } else if (const std::optional<StepKind> kind =
                   continues(next) ? fused_kind(prefix.prefix, program_[next].code) : std::nullopt) {
      ending = &program_[next];
      const bool self = ending->code == Opcode::LoopEnd && ending->target == index;
      step.kind = self ? step_kind(prefix.prefix, Ending::LoopSelf) : *kind;
      ++next;
    } else {
      step.kind = step_kind(prefix.prefix, Ending::Next);
      return next;
    }
    step.range = range_test(ending->low, ending->high);
    step.ending_offset = ending->offset;
    if (ending->code == Opcode::LoopStart || ending->code == Opcode::LoopEnd || ending->code == Opcode::Jump ||
        ending->code == Opcode::JumpIfAbove) {
      target = ending->target;
    }
    if (ending->code == Opcode::JumpIfAbove) step.compared_with = ending->value;
    return next;
  }

  // A StaticLoop as the step's ending, with the tested move before it if there is one:
  // after no prefix or after changes. Returns the index after the step, or 0 when the step
  // does not end so.
  std::size_t lower_static_loop(std::size_t index, const PrefixEnd& prefix, PortableStep& step,
                                std::uint32_t& target) const {
    const bool none = prefix.prefix == Prefix::None;
    if (!none && prefix.prefix != Prefix::Change1 && prefix.prefix != Prefix::Change2) return 0;
    // Without a prefix the step starts at the move or at the loop itself.
    const std::size_t first = none ? index : prefix.next;
    if (!none && !continues(first)) return 0;
    const Operation* move = nullptr;
    std::size_t loop = first;
    if (is_tested_move(first) && continues(first + 1) && program_[first + 1].code == Opcode::StaticLoop) {
      move = &program_[first];
      loop = first + 1;
    } else if (program_[first].code != Opcode::StaticLoop) {
      return 0;
    }
    step.kind = step_kind(prefix.prefix, Ending::StaticLoop);
    fold_static_loop(step, move, program_[loop]);
    target = program_[loop].target;
    return loop + 1;
  }

  // A multiply group too large for a prefix: its head, its additions two at a time and its
  // settings as steps of their own; the closing setting starts the next step.
  std::size_t lower_multiply_group(std::size_t head) {
    const std::optional<MultiplyGroup> group = multiply_group_at(program_, head);
    if (!group) throw std::logic_error("a multiply group out of its layout");
    // The skip lands on the clear, which starts a step of its own.
    joins_[group->clear] = 1;
    const Operation& operation = program_[head];
    PortableStep begin;
    begin.kind = step_kind(Prefix::None, Ending::MultiplyBegin);
    begin.prefix_cell = operation.offset;
    if (operation.code == Opcode::MultiplyChecked) begin.reach = range_test(operation.low, operation.high);
    push(begin, static_cast<std::uint32_t>(group->clear));
    for (std::size_t term = head + 1; term < group->settings; term += 2) {
      PortableStep terms;
      terms.kind = step_kind(Prefix::None, Ending::MultiplyTerms);
      terms.change_offset[0] = terms.change_offset[1] = program_[term].offset;
      terms.change_value[0] = program_[term].value;
      if (term + 1 < group->settings) {
        terms.change_offset[1] = program_[term + 1].offset;
        terms.change_value[1] = program_[term + 1].value;
      }
      push(terms);
    }
    for (std::size_t setting = group->settings; setting < group->clear; ++setting) {
      PortableStep change;
      change.kind = step_kind(Prefix::Change1, Ending::Next);
      add_change(change, 0, program_[setting]);
      push(change);
    }
    return group->clear;
  }

  std::span<const Operation> program_;  // held as its start and size, which the loops read often
  StageVector<std::uint8_t> joins_;     // operations that control reaches from elsewhere: 1, else 0
  StageVector<std::uint32_t> step_of_;  // the step that starts at each operation, if any
  StageVector<PortableStep> steps_;
  StageVector<std::uint32_t> targets_;  // each step's target as an operation index
  std::size_t segment_end_ = 0;         // the end of the stretch of operations being lowered
  // The StaticLoops, in order, found with the joins.
  std::vector<std::size_t> static_loops_;
};

}  // namespace

StepKind step_kind(Prefix prefix, Ending ending) {
  if (const std::optional<StepKind> kind = find_step_kind(prefix, ending)) return *kind;
  throw std::logic_error("no step variant for this prefix and ending");
}

PortableProgram lower_for_portable(const Program& program) { return Lowering(program).lower(); }

}  // namespace plix
