#pragma once
// Range tests that can never fail, found from where the pointer can be when each operation
// runs: a test that passed, a pointer move and the tape's own bounds all narrow it down.

#include <cstdint>

#include "interp/program.h"

namespace plix {

/// Drops each side of a range test in `program` that passes wherever the pointer can be
/// when the test runs, for a run that starts with the pointer at `start`; a Check left
/// testing nothing stays, for remove_idle_checks.
void drop_passing_tests(Program& program, std::int32_t start);

}  // namespace plix
