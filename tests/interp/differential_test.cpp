// Runs the interpreter and the literal model on many generated programs and requires the
// same output bytes and the same ending, and after a normal end the same tape. PLIX_DIFFERENTIAL_CASES and
// PLIX_DIFFERENTIAL_SEED widen or move the run.

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "interp/compile_problem.h"
#include "interp/engine.h"
#include "interp/literal_model.h"
#include "interp/program_generator.h"
#include "interp/stepper.h"
#include "interp/string_io.h"

namespace plix {
namespace {

std::uint64_t setting(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

constexpr std::uint64_t STEP_BUDGET = 200'000;

class Differential : public ::testing::TestWithParam<Engine> {};

INSTANTIATE_TEST_SUITE_P(Engines, Differential, ::testing::Values(Engine::Portable, Engine::Native),
                         [](const auto& param_info) {
                           return param_info.param == Engine::Native ? "Native" : "Portable";
                         });

TEST_P(Differential, EngineAgreesWithLiteralModel) {
  if (GetParam() == Engine::Native && !native_engine_available()) GTEST_SKIP() << "no native engine here";
  const std::uint64_t seed = setting("PLIX_DIFFERENTIAL_SEED", 1);
  const std::uint64_t cases = setting("PLIX_DIFFERENTIAL_CASES", 20'000);
  testing::ProgramGenerator generator(seed);
  std::uint64_t compared = 0;
  for (std::uint64_t index = 0; index < cases; ++index) {
    const testing::GeneratedCase generated = generator.next();
    const testing::ModelRun model = testing::run_literal_model(generated.commands, generated.input, STEP_BUDGET);
    if (!model.finished_within_budget) continue;
    ++compared;
    Tape tape;
    testing::StringIo io(generated.input);
    // Every other program whose start is set up runs in two parts on the same tape, so
    // that the second is compiled for a run that starts away from cell 0.
    const std::size_t split = index % 2 == 0 ? generated.start_length : 0;
    const std::string_view first_part = std::string_view(generated.commands).substr(0, split);
    const std::string_view second_part = std::string_view(generated.commands).substr(split);
    ASSERT_EQ(testing::compile_problem(first_part, 0), std::nullopt)
        << "seed " << seed << " case " << index << ": " << testing::printable_case(generated);
    RunEnding ending = run_commands_with(GetParam(), first_part, tape, io);
    if (ending == RunEnding::Finished) {
      ASSERT_EQ(testing::compile_problem(second_part, tape.data_pointer), std::nullopt)
          << "seed " << seed << " case " << index << ": " << testing::printable_case(generated);
      ending = run_commands_with(GetParam(), second_part, tape, io);
    }
    const std::string parts = split > 0 ? ", run in two parts at " + std::to_string(split) : "";
    ASSERT_TRUE(ending == model.ending && io.output() == model.output)
        << "seed " << seed << " case " << index << ": " << testing::printable_case(generated) << parts;
    // After an error the process ends, so only a normal end leaves a tape that matters.
    if (ending == RunEnding::Finished) {
      ASSERT_TRUE(tape.data_pointer == model.data_pointer && tape.cells == model.cells)
          << "tape differs, seed " << seed << " case " << index << ": " << testing::printable_case(generated) << parts;
    }
  }
  std::printf("compared %llu of %llu generated programs (seed %llu)\n", static_cast<unsigned long long>(compared),
              static_cast<unsigned long long>(cases), static_cast<unsigned long long>(seed));
  EXPECT_GT(compared, cases / 2);
}

// The stepper on the same programs, in chunks of uneven sizes and now and then by stepping
// over loops: the same output and ending, and after a normal end the same tape.
TEST(DifferentialStepper, StepperAgreesWithLiteralModel) {
  const std::uint64_t seed = setting("PLIX_DIFFERENTIAL_SEED", 1);
  const std::uint64_t cases = setting("PLIX_DIFFERENTIAL_CASES", 20'000);
  testing::ProgramGenerator generator(seed);
  for (std::uint64_t index = 0; index < cases; ++index) {
    const testing::GeneratedCase generated = generator.next();
    const testing::ModelRun model = testing::run_literal_model(generated.commands, generated.input, STEP_BUDGET);
    if (!model.finished_within_budget) continue;
    Stepper stepper(generated.commands, generated.input);
    // The model counts a step per loop pass where the stepper counts the test at "]".
    for (std::uint64_t chunk = 1 + index % 97; !stepper.ending() && stepper.step_count() < 4 * STEP_BUDGET;
         chunk = chunk * 7 % 251 + 1) {
      if (chunk % 5 == 0) {
        stepper.step_over(chunk);
      } else {
        stepper.run(chunk);
      }
    }
    ASSERT_TRUE(stepper.ending() == model.ending && stepper.output() == model.output)
        << "seed " << seed << " case " << index << ": " << testing::printable_case(generated);
    if (model.ending == RunEnding::Finished) {
      ASSERT_TRUE(stepper.tape().data_pointer == model.data_pointer && stepper.tape().cells == model.cells)
          << "tape differs, seed " << seed << " case " << index << ": " << testing::printable_case(generated);
    }
  }
}

}  // namespace
}  // namespace plix
