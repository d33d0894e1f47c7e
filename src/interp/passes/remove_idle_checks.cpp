#include "interp/passes/remove_idle_checks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/large_buffer.h"

namespace plix {

void remove_idle_checks(Program& program) {
  const auto idle = [](const Operation& operation) {
    return operation.code == Opcode::Check && operation.low == 0 && operation.high == 0;
  };
  // Most programs have none: then nothing is allocated.
  if (std::none_of(program.begin(), program.end(), idle)) return;
  // The index each operation moves to; an idle Check's is that of the operation after it,
  // which the program's final Halt or Unbalanced guarantees.
  StageVector<std::uint32_t> moved_to(program.size());
  std::uint32_t kept = 0;
  for (std::size_t index = 0; index < program.size(); ++index) {
    moved_to[index] = kept;
    if (!idle(program[index])) ++kept;
  }
  std::size_t next = 0;
  for (const Operation& operation : program) {
    if (idle(operation)) continue;
    Operation& placed = program[next++];
    placed = operation;
    if (uses(placed.code, TARGET)) placed.target = moved_to[placed.target];
    if (uses(placed.code, ALTERNATIVE)) placed.alternative = moved_to[placed.alternative];
  }
  program.resize(kept);
}

}  // namespace plix
