#include "interp/verify.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/layout.h"

namespace plix {
namespace {

std::string at(std::size_t index, const std::string& problem) {
  return "operation " + std::to_string(index) + ": " + problem;
}

bool within_limit(std::int64_t number) { return number >= -OFFSET_LIMIT && number <= OFFSET_LIMIT; }

// The fields an operation does not use are 0, and those it uses are in bounds.
std::optional<std::string> fields_problem(const Operation& operation, std::size_t size) {
  const Opcode code = operation.code;
  if (!uses(code, OFFSET) && operation.offset != 0) return "offset set but unused";
  if (!uses(code, VALUE) && operation.value != 0) return "value set but unused";
  if (!uses(code, TARGET) && operation.target != 0) return "target set but unused";
  if (!uses(code, ALTERNATIVE) && operation.alternative != 0) return "alternative set but unused";
  if (!uses(code, RANGE) && (operation.low != 0 || operation.high != 0)) return "range set but unused";
  if (uses(code, TARGET) && operation.target >= size) return "target outside the program";
  if (uses(code, ALTERNATIVE) && operation.alternative >= size) return "alternative outside the program";
  if (!within_limit(operation.offset) || !within_limit(operation.low) || !within_limit(operation.high)) {
    return "offset or range beyond the offset limit";
  }
  return std::nullopt;
}

// Operations that run before the range test that ends their stretch may touch cells off
// the tape, no further than the spare bytes; a test that reaches further comes first, as a
// Check. Tests made before what they cover (Check, a multiply group's, a loop's reach) may
// reach any distance.
bool tests_after_what_it_covers(Opcode code) {
  return has(code, TESTED) && code != Opcode::Check && !has(code, MULTIPLY_HEAD);
}

class Verifier {
 public:
  explicit Verifier(const Program& program) : program_(program), accounted_(program.size(), false) {}

  std::optional<std::string> run() {
    if (program_.empty()) return "the program is empty";
    for (std::size_t index = 0; index < program_.size(); ++index) {
      const Operation& operation = program_[index];
      if (static_cast<std::size_t>(operation.code) >= OPCODE_COUNT) return at(index, "unknown opcode");
      if (const std::optional<std::string> problem = fields_problem(operation, program_.size())) {
        return at(index, *problem);
      }
      const bool last = index + 1 == program_.size();
      if (has(operation.code, ENDS_RUN) != last) {
        return at(index,
                  last ? "the program does not end in Halt or Unbalanced" : "the run ends before the last operation");
      }
    }
    for (std::size_t index = 0; index < program_.size(); ++index) {
      if (std::optional<std::string> problem = shape_problem(index)) return at(index, *problem);
    }
    return entered_group();
  }

 private:
  std::optional<std::string> shape_problem(std::size_t index) {
    const Operation& operation = program_[index];
    switch (operation.code) {
      case Opcode::LoopStart:
        if (operation.target <= index) return "LoopStart does not jump forward";
        break;
      case Opcode::LoopEnd:
        if (operation.target > index) return "LoopEnd does not jump back";
        break;
      case Opcode::Scan:
        if (operation.offset == 0) return "Scan by 0";
        break;
      case Opcode::Multiply:
      case Opcode::MultiplyChecked: {
        const std::optional<MultiplyGroup> group = multiply_group_at(program_, index);
        if (!group) return "malformed multiply group";
        for (std::size_t member = index + 1; member < group->clear; ++member) accounted_[member] = true;
        groups_.push_back(*group);
        break;
      }
      case Opcode::MultiplyAdd:
        if (!accounted_[index]) return "MultiplyAdd outside a multiply group";
        break;
      case Opcode::StaticLoop: return static_loop_problem(index);
      case Opcode::JumpIfAbove:
        if (!decrement_chain_at(program_, index)) return "malformed decrement chain";
        break;
      default: break;
    }
    if (tests_after_what_it_covers(operation.code) && (operation.low < -static_cast<std::int64_t>(SPARE_TAPE_BYTES) ||
                                                       operation.high > static_cast<std::int64_t>(SPARE_TAPE_BYTES))) {
      return "a test after its stretch reaches beyond the spare bytes";
    }
    return std::nullopt;
  }

  // Every StaticLoop enters a static loop or a moving loop, or tests a moving loop's next
  // pass; entries come before next tests, which the moving entry accounts for.
  std::optional<std::string> static_loop_problem(std::size_t index) {
    const Operation& loop = program_[index];
    if (loop.alternative <= index + 1 || loop.target <= loop.alternative) return "StaticLoop copies out of order";
    if (accounted_[index] || static_loop_at(program_, index)) return std::nullopt;
    const Operation& jump = program_[loop.alternative - 1];
    if (jump.code != Opcode::Jump || jump.target != index + 1) return "malformed static or moving loop";
    // A moving loop: the pass end sits right before the checked copy.
    const std::size_t test = loop.alternative - 2;
    const Operation& next = program_[test];
    if (test <= index || next.code != Opcode::StaticLoop || next.target != loop.target ||
        next.alternative != loop.alternative) {
      return "malformed moving loop";
    }
    const bool moves = test > index + 1 && program_[test - 1].code == Opcode::Move;
    const std::optional<MovingPassEnd> end = moving_pass_end_at(program_, moves ? test - 1 : test);
    if (!end || end->jump != loop.alternative - 1) return "malformed end of a moving loop's pass";
    accounted_[test] = true;
    return std::nullopt;
  }

  // Control enters a multiply group only at its head, and its clear only from the head.
  std::optional<std::string> entered_group() const {
    std::vector<std::uint8_t> inside(program_.size(), 0);
    for (const MultiplyGroup& group : groups_) {
      for (std::size_t member = group.head + 1; member <= group.clear; ++member) inside[member] = 1;
    }
    for (std::size_t index = 0; index < program_.size(); ++index) {
      const Operation& operation = program_[index];
      const bool own_clear = has(operation.code, MULTIPLY_HEAD);
      if (uses(operation.code, TARGET) && inside[operation.target] != 0 && !own_clear) {
        return at(index, "jumps into a multiply group");
      }
      if (uses(operation.code, ALTERNATIVE) && inside[operation.alternative] != 0) {
        return at(index, "jumps into a multiply group");
      }
    }
    return std::nullopt;
  }

  const Program& program_;
  std::vector<bool> accounted_;  // MultiplyAdds inside a group and next tests of moving loops
  std::vector<MultiplyGroup> groups_;
};

}  // namespace

std::optional<std::string> verify(const Program& program) { return Verifier(program).run(); }

}  // namespace plix
