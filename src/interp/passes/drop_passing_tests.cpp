#include "interp/passes/drop_passing_tests.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/limits.h"
#include "interp/large_buffer.h"

namespace plix {
namespace {

// The pointer indexes an operation can be reached with: an interval of the tape, since the
// pointer is on the tape between operations.
// Kept in 32 bits, one per operation: on a large program this pass is mostly memory.
struct Span {
  std::int32_t lowest = 1;
  std::int32_t highest = 0;  // lowest > highest: not reached (yet)

  bool empty() const { return lowest > highest; }
};

// A span that has grown this often is taken to grow on to the end of the tape, so that
// loops that walk the tape settle after a few rounds instead of one per cell.
constexpr int WIDENING_AFTER = 4;

// The part of [lowest, highest] on the tape; an empty span stays empty.
Span clipped(std::int64_t lowest, std::int64_t highest) {
  return Span{static_cast<std::int32_t>(std::clamp<std::int64_t>(lowest, 0, TAPE_LAST_CELL + 1)),
              static_cast<std::int32_t>(std::clamp<std::int64_t>(highest, -1, TAPE_LAST_CELL))};
}

// Where the pointer is once the operation's test has passed.
Span passing(const Span& span, const Operation& operation) {
  return clipped(std::max(std::int64_t{span.lowest}, -std::int64_t{operation.low}),
                 std::min(std::int64_t{span.highest}, TAPE_LAST_CELL - std::int64_t{operation.high}));
}

Span moved(const Span& span, std::int32_t offset) {
  if (span.empty()) return span;
  return clipped(std::int64_t{span.lowest} + offset, std::int64_t{span.highest} + offset);
}

// Whether the operation's range is a test that may be dropped where it always passes.
bool is_tested(Opcode code) { return has(code, TESTED) || has(code, PICKS_BY_REACH); }

class Analysis {
 public:
  explicit Analysis(const Program& program) : program_(program) {
    reserve_large(spans_, program.size());
    spans_.resize(program.size());
    growth_.resize(program.size(), 0);
  }

  // The span of every operation, worked out to a fixed point from the start.
  StageVector<Span> run(std::int32_t start) {
    reach(0, Span{start, start});
    while (!pending_.empty()) {
      const std::uint32_t index = pending_.back();
      pending_.pop_back();
      follow(index);
    }
    return std::move(spans_);
  }

 private:
  // Follows the operation's ways on. Where it has one way only, the operation it leads to
  // is followed next without a trip through the pending list: the list is a stack, so
  // that is the order it would take anyway, and most operations have one way.
  void follow(std::size_t index) {
    for (;;) {
      const Operation& operation = program_[index];
      const Span span = spans_[index];
      const std::size_t next = index + 1;
      std::size_t only = next;
      Span only_span;
      switch (operation.code) {
        case Opcode::Add:
        case Opcode::Set:
        case Opcode::MultiplyAdd: only_span = span; break;
        case Opcode::Move: only_span = moved(passing(span, operation), operation.offset); break;
        case Opcode::Check:
        case Opcode::Output:
        case Opcode::Input: only_span = passing(span, operation); break;
        case Opcode::Jump:
          only = operation.target;
          only_span = span;
          break;
        case Opcode::Scan:
          only_span = operation.offset > 0 ? Span{span.lowest, TAPE_LAST_CELL} : Span{0, span.highest};
          break;
        case Opcode::Multiply:
        case Opcode::MultiplyChecked:
        case Opcode::LoopStart:
        case Opcode::LoopEnd:
        case Opcode::JumpIfAbove:
        case Opcode::StaticLoop:
        case Opcode::Unbalanced:
        case Opcode::Halt: follow_branches(operation, span, next); return;
      }
      if (!widen(only, only_span)) return;
      index = only;
    }
  }

  // The ways on of an operation that may go more than one way, or none.
  void follow_branches(const Operation& operation, const Span& span, std::size_t next) {
    switch (operation.code) {
      case Opcode::Multiply:
      case Opcode::MultiplyChecked:
        reach(next, span);
        reach(operation.target, span);
        break;
      case Opcode::LoopStart:
      case Opcode::LoopEnd:
      case Opcode::JumpIfAbove: {
        const Span after = moved(passing(span, operation), operation.offset);
        reach(next, after);
        reach(operation.target, after);
        break;
      }
      case Opcode::StaticLoop:
        reach(operation.target, span);
        reach(next, passing(span, operation));
        reach(operation.alternative, span);
        break;
      case Opcode::Add:
      case Opcode::Set:
      case Opcode::MultiplyAdd:
      case Opcode::Move:
      case Opcode::Check:
      case Opcode::Output:
      case Opcode::Input:
      case Opcode::Jump:
      case Opcode::Scan:
      case Opcode::Unbalanced:
      case Opcode::Halt: break;
    }
  }

  // Adds `span` to what operation `index` can be reached with, to be followed later.
  void reach(std::size_t index, const Span& span) {
    if (widen(index, span)) pending_.push_back(static_cast<std::uint32_t>(index));
  }

  // Adds `span` to what operation `index` can be reached with; whether that grew.
  bool widen(std::size_t index, const Span& span) {
    if (span.empty() || index >= spans_.size()) return false;
    Span& known = spans_[index];
    if (known.empty()) {
      known = span;
      return true;
    }
    if (span.lowest >= known.lowest && span.highest <= known.highest) return false;
    if (growth_[index] <= WIDENING_AFTER) ++growth_[index];
    const bool to_the_end = growth_[index] > WIDENING_AFTER;
    if (span.lowest < known.lowest) known.lowest = to_the_end ? 0 : span.lowest;
    if (span.highest > known.highest) known.highest = to_the_end ? TAPE_LAST_CELL : span.highest;
    return true;
  }

  const Program& program_;
  StageVector<Span> spans_;
  StageVector<std::uint8_t> growth_;  // up to WIDENING_AFTER + 1
  StageVector<std::uint32_t> pending_;
};

}  // namespace

void drop_passing_tests(Program& program, std::int32_t start) {
  if (start < 0 || start > TAPE_LAST_CELL) return;
  // A program whose every range the compiler already knew has no test left to drop.
  const auto has_test = [](const Operation& operation) {
    return operation.code == Opcode::MultiplyChecked ||
           (is_tested(operation.code) && (operation.low != 0 || operation.high != 0));
  };
  if (std::none_of(program.begin(), program.end(), has_test)) return;
  const StageVector<Span> spans = Analysis(program).run(start);
  for (std::size_t index = 0; index < program.size(); ++index) {
    Operation& operation = program[index];
    const Span& span = spans[index];
    if (!is_tested(operation.code) || span.empty()) continue;
    const bool low_passes = std::int64_t{span.lowest} + operation.low >= 0;
    const bool high_passes = std::int64_t{span.highest} + operation.high <= TAPE_LAST_CELL;
    if (operation.code == Opcode::MultiplyChecked) {
      // A group's reach stays on it as its description; only the test goes.
      if (low_passes && high_passes) operation.code = Opcode::Multiply;
      continue;
    }
    if (low_passes) operation.low = 0;
    if (high_passes) operation.high = 0;
  }
}

}  // namespace plix
