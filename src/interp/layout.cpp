/*
 * Matches opcodes and jump indices against the expected shapes, starting from one given operation,
 * and changes nothing. Each layout reader bounds an index before using it and returns nullopt at
 * the first mismatch, so callers may probe an arbitrary position. Only inside_multiply_group
 * builds on another reader, multiply_group_at; the rest stand alone.
 */
#include "interp/layout.h"

namespace plix {

std::optional<MultiplyGroup> multiply_group_at(std::span<const Operation> operations, std::size_t head,
                                               std::size_t first_index) {
  if (head >= operations.size() || !has(operations[head].code, MULTIPLY_HEAD)) return std::nullopt;
  const Operation& factor = operations[head];
  // The head's target is the clear, which bounds the walk over the group.
  if (factor.target < first_index) return std::nullopt;
  // Targets count from the whole program, the span from first_index: with first_index 100, a
  // target of 105 is clear 5 here. With head 2, an addition at 3 and a setting at 4, the result is
  // {2, 4, 5}.
  const std::size_t clear = factor.target - first_index;
  if (clear <= head || clear >= operations.size()) return std::nullopt;
  const Operation* const group = operations.data();
  std::size_t at = head + 1;
  while (at < clear && group[at].code == Opcode::MultiplyAdd) ++at;
  const std::size_t settings = at;
  // Settings are of other cells, so the first Set of the factor's cell is the clear.
  while (at < clear && group[at].code == Opcode::Set && group[at].offset != factor.offset) ++at;
  if (at != clear || group[clear].code != Opcode::Set || group[clear].offset != factor.offset) return std::nullopt;
  return MultiplyGroup{head, settings, clear};
}

// Walks back from at - 1 down to floor inclusive; the nearest head decides. `at` itself is not
// read, but must not exceed program.size(). The clear does not count as inside.
bool inside_multiply_group(std::span<const Operation> program, std::size_t at, std::size_t floor) {
  for (std::size_t index = at; index-- > floor;) {
    const Opcode code = program[index].code;
    if (has(code, MULTIPLY_HEAD)) {
      const std::optional<MultiplyGroup> group = multiply_group_at(program, index);
      return group && at < group->clear;
    }
    if (code != Opcode::MultiplyAdd && code != Opcode::Set) return false;
  }
  return false;
}

std::optional<StaticLoopLayout> static_loop_at(std::span<const Operation> program, std::size_t entry) {
  if (entry >= program.size() || program[entry].code != Opcode::StaticLoop) return std::nullopt;
  const Operation& loop = program[entry];
  // An alternative of 0 wraps the jump index around, but the next test rejects that layout before
  // the index is used.
  const StaticLoopLayout layout{entry, loop.alternative - std::size_t{1}, loop.alternative, loop.target};
  if (layout.checked <= entry + 1 || layout.after <= layout.checked || layout.after >= program.size()) {
    return std::nullopt;
  }
  const Operation& jump = program[layout.jump];
  if (jump.code != Opcode::Jump || jump.target != layout.after) return std::nullopt;
  // This also turns away moving loops, whose next test is a second StaticLoop.
  for (std::size_t index = entry + 1; index < layout.after; ++index) {
    if (program[index].code == Opcode::StaticLoop) return std::nullopt;
  }
  return layout;
}

std::optional<MovingPassEnd> moving_pass_end_at(std::span<const Operation> program, std::size_t first) {
  if (first >= program.size()) return std::nullopt;
  MovingPassEnd end{first, first, first + 1};
  const Operation& move = program[first];
  if (move.code == Opcode::Move) {
    // A Move with a range of its own still tests the tape, so it ends no such pass.
    if (move.low != 0 || move.high != 0) return std::nullopt;
    end.test = first + 1;
    end.jump = first + 2;
  }
  // The test sits right before the jump, so this one bound covers both.
  if (end.jump >= program.size()) return std::nullopt;
  const Operation& test = program[end.test];
  const Operation& jump = program[end.jump];
  if (test.code != Opcode::StaticLoop || (test.low != 0 && test.high != 0)) return std::nullopt;
  if (jump.code != Opcode::Jump || jump.target > end.test) return std::nullopt;
  return end;
}

std::optional<DecrementChainLayout> decrement_chain_at(std::span<const Operation> program, std::size_t split) {
  if (split >= program.size() || program[split].code != Opcode::JumpIfAbove) return std::nullopt;
  const std::size_t large = program[split].target;
  if (large <= split + 1 || large >= program.size()) return std::nullopt;
  const Operation& jump = program[large - 1];
  // A join equal to large is accepted: the large path is then empty.
  if (jump.code != Opcode::Jump || jump.target < large || jump.target >= program.size()) return std::nullopt;
  return DecrementChainLayout{split, large - 1, large, jump.target};
}

}  // namespace plix
