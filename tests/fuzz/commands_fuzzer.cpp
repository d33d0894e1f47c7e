// Fuzz target: arbitrary command text and standard input through both interpreter engines,
// each compared with the literal model. Output and ending, and after a normal end the pointer
// and the whole tape, must agree whenever the model finishes within its step budget; programs that run longer are
// skipped, since the interpreter has no budget of its own.
//
// Input layout: the command text up to the first 0x00 byte; after it one settings byte,
// then standard input. Bits 0 to 6 of the settings cap the output (0 to 126 bytes, as a
// full disk would; 127 means no cap). Bit 7 starts the program near the far end of the
// tape, 20 to 35 cells short of it, so that loops run off that end within the budget.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/limits.h"
#include "fuzz/fuzz_check.h"
#include "interp/compile_problem.h"
#include "interp/engine.h"
#include "interp/literal_model.h"
#include "interp/string_io.h"

namespace {

// The model rescans a loop body on every pass, so its cost per step can reach the length
// of the text; this budget keeps one input well under a second at the maximum length.
constexpr std::uint64_t STEP_BUDGET = 50'000;
constexpr unsigned char NO_OUTPUT_CAP = 0x7F;
constexpr unsigned char NEAR_TAPE_END = 0x80;

struct FuzzCase {
  std::string commands;
  std::string input;
  std::size_t output_limit = std::string::npos;
  /// Moves that take the pointer near the far end first; the model spends a step on each.
  std::size_t lead_in = 0;
};

FuzzCase split(std::string_view bytes) {
  FuzzCase split_case;
  const std::size_t end = bytes.find('\0');
  split_case.commands = std::string(bytes.substr(0, end));
  if (end == std::string_view::npos || end + 1 >= bytes.size()) return split_case;
  const auto settings = static_cast<unsigned char>(bytes[end + 1]);
  const unsigned char cap = settings & NO_OUTPUT_CAP;
  if (cap != NO_OUTPUT_CAP) split_case.output_limit = cap;
  if ((settings & NEAR_TAPE_END) != 0) {
    split_case.lead_in = static_cast<std::size_t>(plix::TAPE_LAST_CELL) - 20 - split_case.commands.size() % 16;
    split_case.commands.insert(0, split_case.lead_in, '>');
  }
  split_case.input = std::string(bytes.substr(end + 2));
  return split_case;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzCase fuzz_case = split(std::string_view(reinterpret_cast<const char*>(data), size));
  const plix::testing::ModelRun model = plix::testing::run_literal_model(
      fuzz_case.commands, fuzz_case.input, STEP_BUDGET + fuzz_case.lead_in, fuzz_case.output_limit);
  if (!model.finished_within_budget) return 0;

  PLIX_FUZZ_CHECK(!plix::testing::compile_problem(fuzz_case.commands, 0));
  for (const plix::Engine engine : {plix::Engine::Portable, plix::Engine::Native}) {
    plix::Tape tape;
    plix::testing::StringIo io(fuzz_case.input);
    io.output_limit = fuzz_case.output_limit;
    const plix::RunEnding ending = plix::run_commands_with(engine, fuzz_case.commands, tape, io);
    PLIX_FUZZ_CHECK(ending == model.ending);
    PLIX_FUZZ_CHECK(io.output() == model.output);
    if (ending == plix::RunEnding::Finished) {
      PLIX_FUZZ_CHECK(tape.data_pointer == model.data_pointer);
      PLIX_FUZZ_CHECK(tape.cells == model.cells);
    }
  }
  return 0;
}
