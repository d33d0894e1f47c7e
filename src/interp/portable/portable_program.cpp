#include "interp/portable/portable_program.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "interp/layout.h"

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

bool is_change(Opcode code) { return has(code, CHANGES_CELL); }

bool is_multiply(Opcode code) { return has(code, MULTIPLY_HEAD); }

// The operations that may end a fused step, and the kind of step they make after a prefix.
bool is_fusable_ending(Opcode code) {
  return code == Opcode::Move || code == Opcode::Check || code == Opcode::LoopStart ||
         code == Opcode::LoopEnd || code == Opcode::Output || code == Opcode::JumpIfAbove ||
         code == Opcode::Jump;
}

enum class Prefix { None, Change1, Change2, Multiply1, Multiply2, ChangeMultiply, Scan, StrideScan };

StepKind falling_through(Prefix prefix) {
  switch (prefix) {
    case Prefix::Change1: return StepKind::Change1_Next;
    case Prefix::Change2: return StepKind::Change2_Next;
    case Prefix::Multiply1: return StepKind::Multiply1_Next;
    case Prefix::Multiply2: return StepKind::Multiply2_Next;
    case Prefix::ChangeMultiply: return StepKind::ChangeMultiply_Next;
    case Prefix::Scan: return StepKind::Scan_Next;
    case Prefix::StrideScan: return StepKind::StrideScan_Next;
    case Prefix::None: break;
  }
  throw std::logic_error("a step without a prefix needs an ending");
}

// The fused kinds of a prefix follow its falling-through kind in the order of
// PLIX_FUSED_STEPS.
static_assert(static_cast<int>(StepKind::Change1_Output) - static_cast<int>(StepKind::Change1_Next) == 5);
static_assert(static_cast<int>(StepKind::Scan_LoopStart) - static_cast<int>(StepKind::Scan_Next) == 3);
static_assert(static_cast<int>(StepKind::Multiply2_LoopSelf) - static_cast<int>(StepKind::Multiply2_Next) == 6);

static_assert(static_cast<int>(StepKind::Change2_Jump) - static_cast<int>(StepKind::Change2_Next) == 13);

StepKind fused_kind(Prefix prefix, Opcode code) {
  int position = 0;
  switch (code) {
    case Opcode::Move: position = 1; break;
    case Opcode::Check: position = 2; break;
    case Opcode::LoopStart: position = 3; break;
    case Opcode::LoopEnd: position = 4; break;
    case Opcode::Output: position = 5; break;
    case Opcode::JumpIfAbove: position = 12; break;
    case Opcode::Jump: position = 13; break;
    default: throw std::logic_error("no fused step for this ending");
  }
  return static_cast<StepKind>(static_cast<int>(falling_through(prefix)) + position);
}

#define PLIX_INLINED(prefix)                                                   \
  case StepKind::prefix##_LoopStart: return StepKind::prefix##_LoopStartInline; \
  case StepKind::prefix##_LoopEnd: return StepKind::prefix##_LoopEndInline;
#define PLIX_INLINED_SELF(prefix) \
  PLIX_INLINED(prefix) case StepKind::prefix##_LoopSelf: return StepKind::prefix##_LoopSelfInline;

// The kind that runs the plain LoopEnd step it leads to in place, or the same kind.
StepKind inlining_loop_end(StepKind kind) {
  switch (kind) {
    PLIX_INLINED(None)
    PLIX_INLINED_SELF(Change1)
    PLIX_INLINED_SELF(Change2)
    PLIX_INLINED_SELF(Multiply1)
    PLIX_INLINED_SELF(Multiply2)
    PLIX_INLINED_SELF(ChangeMultiply)
    PLIX_INLINED_SELF(Scan)
    PLIX_INLINED_SELF(StrideScan)
    default: return kind;
  }
}
#undef PLIX_INLINED_SELF
#undef PLIX_INLINED

bool tests_nothing(const RangeTest& test) {
  return test.low == 0 && test.limit == static_cast<std::uint32_t>(TAPE_LAST_CELL);
}

#define PLIX_EACH_FUSED_PREFIX(X) \
  X(Change1) X(Change2) X(Multiply1) X(Multiply2) X(ChangeMultiply) X(Scan) X(StrideScan)
#define PLIX_STARTS_LOOP(prefix) case StepKind::prefix##_LoopStart:
#define PLIX_MOVES_ON(prefix) case StepKind::prefix##_MovingLoop: case StepKind::prefix##_MovingSelf:

bool starts_loop(StepKind kind) {
  switch (kind) {
    PLIX_STARTS_LOOP(None)
    PLIX_EACH_FUSED_PREFIX(PLIX_STARTS_LOOP) return true;
    default: return false;
  }
}

// Kinds that go to the checked copy of a loop when a range test fails.
bool has_alternative(StepKind kind) {
  switch (kind) {
    case StepKind::None_StaticLoop:
    case StepKind::Change1_StaticLoop:
    case StepKind::Change2_StaticLoop:
    PLIX_MOVES_ON(None)
    PLIX_EACH_FUSED_PREFIX(PLIX_MOVES_ON) return true;
    default: return false;
  }
}
#undef PLIX_MOVES_ON
#undef PLIX_STARTS_LOOP
#undef PLIX_EACH_FUSED_PREFIX

// Kinds that go to their target exactly when the cell they end on holds 0.
bool jumps_on_zero(StepKind kind) { return starts_loop(kind) || has_alternative(kind); }

// A plain LoopEnd that stays where it is and tests nothing: reached with its cell at 0,
// it falls through.
bool passes_on_zero(const PortableStep& step) {
  return step.kind == StepKind::None_LoopEnd && step.ending_offset == 0 && tests_nothing(step.range);
}

// The end of a pass of a loop that moves on, and one whose pass is its own step.
StepKind moving_kind(Prefix prefix, bool self) {
  if (prefix == Prefix::None) return self ? StepKind::None_MovingSelf : StepKind::None_MovingLoop;
  return static_cast<StepKind>(static_cast<int>(falling_through(prefix)) + (self ? 11 : 10));
}
static_assert(static_cast<int>(StepKind::Scan_MovingSelf) - static_cast<int>(StepKind::Scan_Next) == 11);
static_assert(static_cast<int>(StepKind::StrideScan_Jump) - static_cast<int>(StepKind::StrideScan_Next) == 13);

// A LoopEnd that goes back to the start of its own step.
StepKind self_loop_kind(Prefix prefix) {
  return static_cast<StepKind>(static_cast<int>(falling_through(prefix)) + 6);
}

StepKind single_kind(Opcode code) {
  switch (code) {
    case Opcode::Move: return StepKind::None_Move;
    case Opcode::Check: return StepKind::None_Check;
    case Opcode::LoopStart: return StepKind::None_LoopStart;
    case Opcode::LoopEnd: return StepKind::None_LoopEnd;
    case Opcode::Output: return StepKind::None_Output;
    case Opcode::Input: return StepKind::None_Input;
    case Opcode::StaticLoop: return StepKind::None_StaticLoop;
    case Opcode::Jump: return StepKind::None_Jump;
    case Opcode::JumpIfAbove: return StepKind::None_JumpIfAbove;
    case Opcode::Unbalanced: return StepKind::None_Unbalanced;
    case Opcode::Halt: return StepKind::None_Halt;
    default: break;
  }
  throw std::logic_error("operation has no step of its own");
}

class Lowering {
 public:
  explicit Lowering(const Program& program)
      : program_(program), joins_(program.size(), false), step_of_(program.size(), NO_STEP) {
    steps_.reserve(program.size() + 16);
    targets_.reserve(program.size() + 16);
    find_joins();
  }

  PortableProgram lower() {
    // The checked copy of a static loop runs only near the ends of the tape: out of the
    // way, its unchecked copy falls straight through to the code after the loop.
    std::vector<std::size_t> moved;  // the StaticLoop of each copy moved to the end
    std::size_t from = 0;
    for (std::size_t index = 0; index < program_.size(); ++index) {
      if (!is_movable_copy(index)) continue;
      const Operation& loop = program_[index];
      lower_segment(from, loop.alternative - 1);
      // The Jump over the checked copy goes: what reached it reaches the code after the
      // loop, which comes next now.
      step_of_[loop.alternative - 1] = static_cast<std::uint32_t>(steps_.size());
      from = loop.target;
      moved.push_back(index);
      index = loop.target - 1;
    }
    lower_segment(from, program_.size());
    for (const std::size_t index : moved) {
      const Operation& loop = program_[index];
      lower_segment(loop.alternative, loop.target);
      PortableStep back;
      back.kind = StepKind::None_Jump;
      push(back, loop.target);
    }
    for (std::size_t step = 0; step < steps_.size(); ++step) {
      if (targets_[step] != NO_STEP) steps_[step].target = &steps_[step_at(targets_[step])];
      if (has_alternative(steps_[step].kind)) {
        steps_[step].alternative = step_at(steps_[step].alternative);
        steps_[step].continuation = step_at(steps_[step].continuation);
      }
    }
    thread_jumps();
    return PortableProgram(std::move(steps_));
  }

 private:
  // A jump taken on a zero cell to loop ends that fall through on it goes past them, and
  // a loop test that leads to a plain loop end runs it in its own handler.
  void thread_jumps() {
    // Where control lands from each step when its cell holds 0, found back to front so
    // that long runs of loop ends cost linear time.
    std::vector<std::size_t> lands(steps_.size());
    for (std::size_t index = steps_.size(); index-- > 0;) {
      lands[index] = passes_on_zero(steps_[index]) && index + 1 < steps_.size() ? lands[index + 1] : index;
    }
    for (PortableStep& step : steps_) {
      if (jumps_on_zero(step.kind)) step.target = &steps_[lands[static_cast<std::size_t>(step.target - steps_.data())]];
    }
    std::vector<StepKind> inlined(steps_.size());
    for (std::size_t index = 0; index < steps_.size(); ++index) {
      const PortableStep& step = steps_[index];
      const PortableStep* leads_to = nullptr;
      if (starts_loop(step.kind)) {
        leads_to = step.target;
      } else if (index + 1 < steps_.size()) {
        leads_to = &steps_[index + 1];
      }
      const bool inlines = leads_to != nullptr && leads_to->kind == StepKind::None_LoopEnd;
      inlined[index] = inlines ? inlining_loop_end(step.kind) : step.kind;
    }
    for (std::size_t index = 0; index < steps_.size(); ++index) steps_[index].kind = inlined[index];
  }

  // Operations that control reaches other than from the one before must start a step.
  void find_joins() {
    if (!joins_.empty()) joins_[0] = true;
    for (std::size_t index = 0; index < program_.size(); ++index) {
      const Operation& operation = program_[index];
      // A compact multiply group's skip stays inside its step.
      if (uses(operation.code, TARGET) && !is_multiply(operation.code)) joins_.at(operation.target) = true;
      if (uses(operation.code, ALTERNATIVE)) joins_.at(operation.alternative) = true;
    }
    for (std::size_t index = 0; index < program_.size(); ++index) {
      if (is_multiply(program_[index].code) && !is_compact_multiply(index)) joins_.at(program_[index].target) = true;
    }
  }

  // A static loop, whose checked copy can move to the end.
  bool is_movable_copy(std::size_t index) const { return static_loop_at(program_, index).has_value(); }

  // A multiply group of at most two additions and no settings, that control enters only
  // at its head.
  bool is_compact_multiply(std::size_t head) const {
    const std::optional<MultiplyGroup> group = multiply_group_at(program_, head);
    if (!group || group->setting_count() != 0 || group->addition_count() > 2) return false;
    for (std::size_t member = head + 1; member <= group->clear; ++member) {
      if (joins_[member]) return false;
    }
    return true;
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
  bool continues(std::size_t index) const { return index < segment_end_ && !joins_[index]; }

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
    step_of_[index] = static_cast<std::uint32_t>(steps_.size());
    const Operation& operation = program_[index];
    PortableStep step;
    Prefix prefix = Prefix::None;
    std::size_t next = index + 1;
    if (is_change(operation.code)) {
      add_change(step, 0, operation);
      prefix = Prefix::Change1;
      if (continues(next) && is_change(program_[next].code)) {
        add_change(step, 1, program_[next]);
        prefix = Prefix::Change2;
        ++next;
      } else if (continues(next) && is_multiply(program_[next].code) && is_compact_multiply(next) &&
                 program_[next].target - next <= 2) {
        const Operation& head = program_[next];
        prefix = Prefix::ChangeMultiply;
        step.prefix_cell = head.offset;
        if (head.code == Opcode::MultiplyChecked) step.reach = range_test(head.low, head.high);
        step.change_offset[1] = head.offset;
        if (head.target - next == 2) {
          step.change_offset[1] = program_[next + 1].offset;
          step.change_value[1] = program_[next + 1].value;
        }
        step.final_value = program_[head.target].value;
        next = head.target + 1;
      }
    } else if (is_multiply(operation.code)) {
      if (!is_compact_multiply(index)) return lower_multiply_group(index);
      prefix = operation.target - index - 1 == 2 ? Prefix::Multiply2 : Prefix::Multiply1;
      step.prefix_cell = operation.offset;
      if (operation.code == Opcode::MultiplyChecked) step.reach = range_test(operation.low, operation.high);
      // A group without additions still tests its reach; it adds 0 to its own cell.
      step.change_offset[0] = step.change_offset[1] = operation.offset;
      for (std::size_t term = index + 1; term < operation.target; ++term) {
        step.change_offset[term - index - 1] = program_[term].offset;
        step.change_value[term - index - 1] = program_[term].value;
      }
      step.final_value = program_[operation.target].value;
      next = operation.target + 1;
    } else if (operation.code == Opcode::Scan ||
               (operation.code == Opcode::Move && continues(next) && program_[next].code == Opcode::Scan)) {
      if (operation.code == Opcode::Move) {
        step.reach = range_test(operation.low, operation.high);
        step.change_offset[0] = operation.offset;
        ++next;
      }
      const std::int32_t stride = program_[next - 1].offset;
      step.prefix_cell = stride;
      const bool by_strides = stride != 1 && stride != -1 && stride >= -static_cast<std::int32_t>(SPARE_TAPE_BYTES) &&
                              stride <= static_cast<std::int32_t>(SPARE_TAPE_BYTES);
      prefix = by_strides ? Prefix::StrideScan : Prefix::Scan;
    } else if (operation.code == Opcode::MultiplyAdd) {
      // Only a multiply group's head reads its terms; on its own it does nothing.
      step_of_[index] = NO_STEP;
      return next;
    }

    const Operation* ending = nullptr;
    std::uint32_t target = NO_STEP;
    const bool changes = prefix == Prefix::Change1 || prefix == Prefix::Change2;
    const std::size_t pass_end = prefix == Prefix::None ? index : next;
    if (const std::optional<MovingPassEnd> pass = moving_loop_end(pass_end, prefix == Prefix::None)) {
      const Operation& test = program_[pass->test];
      step.ending_offset = pass->move != pass->test ? program_[pass->move].offset : 0;
      step.range = range_test(test.low, test.high);
      step.alternative = test.alternative;
      step.continuation = program_[pass->jump].target;
      step.kind = moving_kind(prefix, step.continuation == index);
      target = test.target;
      next = pass->jump + 1;
    } else if (prefix == Prefix::None && is_tested_move(index) && continues(next) &&
        program_[next].code == Opcode::StaticLoop) {
      step.kind = StepKind::None_StaticLoop;
      fold_static_loop(step, &operation, program_[next]);
      target = program_[next].target;
      ++next;
    } else if (prefix == Prefix::None && operation.code == Opcode::StaticLoop) {
      step.kind = StepKind::None_StaticLoop;
      fold_static_loop(step, nullptr, operation);
      target = operation.target;
    } else if (changes && continues(next) && program_[next].code == Opcode::StaticLoop) {
      step.kind = prefix == Prefix::Change1 ? StepKind::Change1_StaticLoop : StepKind::Change2_StaticLoop;
      fold_static_loop(step, nullptr, program_[next]);
      target = program_[next].target;
      ++next;
    } else if (changes && continues(next) && is_tested_move(next) && continues(next + 1) &&
               program_[next + 1].code == Opcode::StaticLoop) {
      step.kind = prefix == Prefix::Change1 ? StepKind::Change1_StaticLoop : StepKind::Change2_StaticLoop;
      fold_static_loop(step, &program_[next], program_[next + 1]);
      target = program_[next + 1].target;
      next += 2;
    } else if (prefix == Prefix::None) {
      ending = &operation;
      step.kind = single_kind(operation.code);
    } else if (continues(next) && is_fusable_ending(program_[next].code)) {
      ending = &program_[next];
      step.kind = fused_kind(prefix, ending->code);
      if (ending->code == Opcode::LoopEnd && ending->target == index) step.kind = self_loop_kind(prefix);
      ++next;
    } else {
      step.kind = falling_through(prefix);
    }
    if (ending != nullptr) {
      step.range = range_test(ending->low, ending->high);
      step.ending_offset = ending->offset;
      if (ending->code == Opcode::LoopStart || ending->code == Opcode::LoopEnd || ending->code == Opcode::Jump ||
          ending->code == Opcode::JumpIfAbove) {
        target = ending->target;
      }
      if (ending->code == Opcode::JumpIfAbove) step.compared_with = ending->value;
    }
    // Operations folded into this step are reached only through its start.
    for (std::size_t folded = index + 1; folded < next; ++folded) step_of_[folded] = NO_STEP;
    push(step, target);
    return next;
  }

  // A multiply group too large for a prefix: its head, its additions two at a time and its
  // settings as steps of their own; the closing setting starts the next step.
  std::size_t lower_multiply_group(std::size_t head) {
    const Operation& operation = program_[head];
    PortableStep begin;
    begin.kind = StepKind::None_MultiplyBegin;
    begin.prefix_cell = operation.offset;
    if (operation.code == Opcode::MultiplyChecked) begin.reach = range_test(operation.low, operation.high);
    push(begin, operation.target);
    std::size_t index = head + 1;
    while (index < operation.target) {
      if (program_[index].code == Opcode::MultiplyAdd) {
        PortableStep terms;
        terms.kind = StepKind::None_MultiplyTerms;
        terms.change_offset[0] = terms.change_offset[1] = program_[index].offset;
        terms.change_value[0] = program_[index].value;
        ++index;
        if (index < operation.target && program_[index].code == Opcode::MultiplyAdd) {
          terms.change_offset[1] = program_[index].offset;
          terms.change_value[1] = program_[index].value;
          ++index;
        }
        push(terms);
      } else {
        if (program_[index].code != Opcode::Set) throw std::logic_error("unexpected operation in a multiply group");
        PortableStep setting;
        setting.kind = StepKind::Change1_Next;
        add_change(setting, 0, program_[index]);
        push(setting);
        ++index;
      }
    }
    return index;
  }

  const Program& program_;
  std::vector<bool> joins_;
  std::vector<std::uint32_t> step_of_;  // the step that starts at each operation, if any
  std::vector<PortableStep> steps_;
  std::vector<std::uint32_t> targets_;  // each step's target as an operation index
  std::size_t segment_end_ = 0;         // the end of the stretch of operations being lowered
};

}  // namespace

PortableProgram lower_for_portable(const Program& program) { return Lowering(program).lower(); }

}  // namespace plix
