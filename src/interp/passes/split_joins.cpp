#include "interp/passes/split_joins.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "interp/large_buffer.h"

namespace plix {
namespace {

// Changes between the meeting point and its range test, at most.
constexpr std::size_t CHANGES_COPIED = 3;

// How many jumps land on each operation, up to 2.
std::vector<std::uint8_t> jumps_landing(const Program& program) {
  std::vector<std::uint8_t> landing(program.size(), 0);
  const auto land = [&landing](std::uint32_t index) {
    if (landing[index] < 2) ++landing[index];
  };
  for (const Operation& operation : program) {
    if (uses(operation.code, TARGET)) land(operation.target);
    if (uses(operation.code, ALTERNATIVE)) land(operation.alternative);
  }
  return landing;
}

// The last operation copied for the LoopStart at `index`: the first range test after its
// loop, reached from the loop's two ways alone; 0 for none. Without `landing`, where jumps
// land is not looked at.
std::size_t test_after_loop(const Program& program, std::size_t index, const std::vector<std::uint8_t>* landing) {
  const std::size_t meeting = program[index].target;
  if (meeting <= index + 1 || has(program[meeting - 1].code, NO_FALL_THROUGH)) return 0;
  if (landing != nullptr && (*landing)[meeting] != 1) return 0;
  for (std::size_t at = meeting; at < program.size() && at <= meeting + CHANGES_COPIED; ++at) {
    const Operation& operation = program[at];
    if (landing != nullptr && at > meeting && (*landing)[at] != 0) return 0;
    if (has(operation.code, CHANGES_CELL)) continue;
    const bool plain_test =
        operation.code == Opcode::Move || operation.code == Opcode::Check || operation.code == Opcode::LoopStart;
    return plain_test && (operation.low != 0 || operation.high != 0) ? at : 0;
  }
  return 0;
}

}  // namespace

void split_joins(Program& program, std::int32_t /*start*/) {
  // Most programs have few such loops, so where jumps land is counted only when there is one.
  std::vector<std::uint32_t> candidates;
  const auto is_loop_start = [](const Operation& operation) { return operation.code == Opcode::LoopStart; };
  for (auto start = std::find_if(program.begin(), program.end(), is_loop_start); start != program.end();
       start = std::find_if(start + 1, program.end(), is_loop_start)) {
    const auto index = static_cast<std::size_t>(start - program.begin());
    if (test_after_loop(program, index, nullptr) != 0) candidates.push_back(static_cast<std::uint32_t>(index));
  }
  if (candidates.empty()) return;
  const std::vector<std::uint8_t> landing = jumps_landing(program);
  // copy_end[meeting] is the last operation to copy before `meeting`, or 0.
  std::vector<std::uint32_t> copy_end(program.size(), 0);
  std::size_t added = 0;
  for (const std::uint32_t index : candidates) {
    const std::size_t last = test_after_loop(program, index, &landing);
    if (last == 0) continue;
    copy_end[program[index].target] = static_cast<std::uint32_t>(last);
    added += last - program[index].target + 2;
  }
  if (added == 0) return;

  // Where each operation goes once the copies are in; a copy sits just before its meeting.
  std::vector<std::uint32_t> moved_to(program.size());
  std::size_t next = 0;
  for (std::size_t index = 0; index < program.size(); ++index) {
    if (copy_end[index] != 0) next += copy_end[index] - index + 2;
    moved_to[index] = static_cast<std::uint32_t>(next++);
  }
  const auto placed = [&moved_to](Operation operation) {
    if (uses(operation.code, TARGET)) operation.target = moved_to[operation.target];
    if (uses(operation.code, ALTERNATIVE)) operation.alternative = moved_to[operation.alternative];
    return operation;
  };
  Program split;
  reserve_large(split, program.size() + added);
  for (std::size_t index = 0; index < program.size(); ++index) {
    if (copy_end[index] != 0) {
      for (std::size_t at = index; at <= copy_end[index]; ++at) split.push_back(placed(program[at]));
      Operation jump;
      jump.code = Opcode::Jump;
      jump.target = moved_to[copy_end[index] + 1];
      split.push_back(jump);
    }
    split.push_back(placed(program[index]));
  }
  program = std::move(split);
}

}  // namespace plix
