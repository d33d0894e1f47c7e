#pragma once
// The check that tests, the differential test and the fuzzers make after every compile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interp/compile.h"
#include "interp/verify.h"

namespace plix::testing {

/// What verify finds wrong with the programs compiled from `commands`, both the plain one
/// and the one for a run that starts at `start`, which the engines run; nothing when both
/// keep the rules.
inline std::optional<std::string> compile_problem(std::string_view commands, std::int32_t start) {
  if (std::optional<std::string> problem = verify(compile_commands(commands))) return "plain: " + *problem;
  if (std::optional<std::string> problem = verify(compile_commands(commands, start))) {
    return "from cell " + std::to_string(start) + ": " + *problem;
  }
  return std::nullopt;
}

}  // namespace plix::testing
