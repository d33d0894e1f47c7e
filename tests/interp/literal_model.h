#pragma once
// A deliberately plain model of the interpreter, for differential tests only: recursive,
// rescanning each loop body on every pass, exactly as the language describes its run.

#include <array>
#include <cstdint>
#include <string>

#include "common/limits.h"

#include "interp/engine.h"

namespace plix::testing {

struct ModelRun {
  /// False when the step budget ran out before the program ended.
  bool finished_within_budget = true;
  RunEnding ending = RunEnding::Finished;
  std::string output;
  std::int32_t data_pointer = 0;
  std::array<std::uint8_t, TAPE_SIZE> cells{};
};

/// Runs `commands` with `input`, taking at most `step_budget` characters (loop tests
/// included). Output that a failing write would lose is modelled by `output_limit`.
ModelRun run_literal_model(const std::string& commands, const std::string& input, std::uint64_t step_budget,
                           std::size_t output_limit = std::string::npos);

}  // namespace plix::testing
