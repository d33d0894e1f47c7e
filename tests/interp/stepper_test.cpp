/*
 * Checks that Stepper carries out command text one command at a time and can be stopped and
 * resumed between commands. A table pairs each program and its input with the output, ending,
 * position and step count that one run must reach. The separate tests stop partway, at a step
 * limit, after a loop stepped over or at a breakpoint, and look at position and tape before going
 * on. Each call continues from where the one before left the Stepper, so the calls within a test
 * depend on their order.
 */
#include "interp/stepper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/limits.h"
#include "test_names.h"

namespace plix {
namespace {

// A step limit that no run here reaches: the longest table row ends after 30005 steps, so a run
// given this limit stops for a reason of its own.
constexpr std::uint64_t ENOUGH = 1'000'000;

struct StepperCase {
  const char* name;
  std::string commands;
  std::string input;
  // A string rather than a char pointer, so that it can hold zero bytes; rows with one pass the
  // length, as a bare literal would end at the first zero.
  std::string output;
  RunEnding ending;
  /// Where the run stands at its end: the text's length, or the command that failed.
  std::size_t position;
  // The failing command counts as a step: "+.[" takes three, the last being the "[" it stops on at
  // position 2.
  std::uint64_t steps;
};

// Must stay above the table, which reads it while being initialised: these objects are set up in
// the order they are written.
const std::string TO_CELL_30000(30000, '>');

// In the last row the "+" turns the 0xFF stored at the end of input into 0, which ends the loop:
// three steps up to and including "[", then five for each of "h" and "i", make 13.
const StepperCase STEPPER_CASES[] = {
    {"no commands", "", "", "", RunEnding::Finished, 0, 0},
    {"other bytes take no step", "a+ b.\xff", "", "\x01", RunEnding::Finished, 6, 2},
    {"loop on zero is one step", "[.]", "", "", RunEnding::Finished, 3, 1},
    {"each pass tests at the close", "++[-]", "", "", RunEnding::Finished, 5, 7},
    {"unmatched open fails where it stands, on a zero cell too", "+.[", "", "\x01", RunEnding::UnbalancedBrackets, 2,
     3},
    {"unmatched open after a matched pair", "[[]", "", "", RunEnding::UnbalancedBrackets, 0, 1},
    {"stray close is found only when reached", ".+.]+[", "", std::string("\0\x01", 2), RunEnding::UnbalancedBrackets, 3,
     4},
    {"left of cell 0 fails at the move", "+<", "", "", RunEnding::TapeOverflow, 1, 2},
    {"net-zero moves still leave the tape", "+>+<<>>.", "", "", RunEnding::TapeOverflow, 4, 5},
    {"cell 30000 is on the tape, 30001 is not", TO_CELL_30000 + "+++.>", "", "\x03", RunEnding::TapeOverflow, 30004,
     30005},
    {"minus on zero wraps", "-.+.", "", std::string("\xff\x00", 2), RunEnding::Finished, 4, 4},
    {"input at its end stores 0xFF", ",.,.", "A", "A\xff", RunEnding::Finished, 4, 4},
    {"cat until 0xFF", ",+[-.,+]", "hi", "hi", RunEnding::Finished, 8, 13},
};

// gtest finds this by the type's namespace and prints the row's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const StepperCase& test_case, std::ostream* out) { *out << test_case.name; }

class StepperTable : public ::testing::TestWithParam<StepperCase> {};

TEST_P(StepperTable, EndsWhereTheCommandsSay) {
  const StepperCase& test_case = GetParam();
  Stepper stepper(test_case.commands, test_case.input);
  EXPECT_EQ(stepper.run(ENOUGH), test_case.steps);
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(stepper.ending().has_value());
  EXPECT_EQ(*stepper.ending(), test_case.ending);
  EXPECT_EQ(stepper.output(), test_case.output);
  EXPECT_EQ(stepper.position(), test_case.position);
  EXPECT_EQ(stepper.step_count(), test_case.steps);
  EXPECT_EQ(stepper.run(ENOUGH), 0u) << "an ended run takes no more steps";
}

// Names must stay distinct after case_name has turned spaces and punctuation into '_', as gtest
// refuses duplicates. Within plix a plain `testing` means plix::testing, so gtest's own namespace
// needs the leading "::".
INSTANTIATE_TEST_SUITE_P(Cases, StepperTable, ::testing::ValuesIn(STEPPER_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST(Stepper, StopsBetweenCommandsAndShowsTheTape) {
  // Cell 0 counts down from 2 while cell 1 counts up.
  Stepper stepper("++[->+<]>.", "");
  EXPECT_EQ(stepper.run(4), 4u);
  EXPECT_FALSE(stepper.ending().has_value());
  EXPECT_EQ(stepper.position(), 4u);  // the ">" inside the loop
  EXPECT_EQ(stepper.tape().cells[0], 1);
  EXPECT_EQ(stepper.tape().data_pointer, 0);
  EXPECT_EQ(stepper.run(2), 2u);
  EXPECT_EQ(stepper.tape().cells[1], 1);
  EXPECT_EQ(stepper.tape().data_pointer, 1);
}

TEST(Stepper, StepOverRunsTheWholeLoopAndGoesOnAfterItsLimit) {
  Stepper stepper("+++[->++<]>.", "");
  stepper.run(3);
  ASSERT_EQ(stepper.position(), 3u);
  // The test at "[", then three passes of six steps, the closing test included.
  EXPECT_EQ(stepper.step_over(5), 5u);
  // The limit of 5 left the run inside the loop, at the "<", and not on its "[". This call still
  // finishes the loop, 19 - 5 = 14 steps, so the unfinished step over must be remembered between
  // calls.
  EXPECT_EQ(stepper.step_over(ENOUGH), 14u);
  EXPECT_EQ(stepper.position(), 10u);
  EXPECT_EQ(stepper.tape().cells[1], 6);
  // Elsewhere one step.
  EXPECT_EQ(stepper.step_over(ENOUGH), 1u);
  EXPECT_EQ(stepper.position(), 11u);
}

TEST(Stepper, StepOverALoopThatIsSkippedIsOneStep) {
  Stepper stepper("[+]+", "");
  EXPECT_EQ(stepper.step_over(ENOUGH), 1u);
  EXPECT_EQ(stepper.position(), 3u);
}

TEST(Stepper, RunsToABreakpointAndOnFromIt) {
  Stepper stepper("+++[-].+", "");
  // Position 4 is the "-" in the loop and 7 the last "+".
  const std::vector<std::size_t> breakpoints = {4, 7};
  EXPECT_EQ(stepper.run_to_breakpoint(ENOUGH, breakpoints), 4u);
  EXPECT_EQ(stepper.position(), 4u);
  // From a breakpoint the first step is taken; the loop body comes round to it again.
  EXPECT_EQ(stepper.run_to_breakpoint(ENOUGH, breakpoints), 2u);
  EXPECT_EQ(stepper.position(), 4u);
  EXPECT_EQ(stepper.tape().cells[0], 2);
  // With 4 left out of the list the loop runs down from 2 to 0, "." writes that zero, and the run
  // stops before the "+" at 7 is carried out.
  stepper.run_to_breakpoint(ENOUGH, std::vector<std::size_t>{7});
  EXPECT_EQ(stepper.position(), 7u);
  EXPECT_EQ(stepper.output(), std::string(1, '\0'));
}

TEST(Stepper, ChunksOfAnySizeMakeTheSameRun) {
  const std::string commands = "++++++[>++++++++<-]>+.+.<+++[>.<-]";
  Stepper whole(commands, "");
  whole.run(ENOUGH);
  for (const std::uint64_t chunk : {1u, 2u, 7u, 64u}) {
    Stepper chunked(commands, "");
    while (!chunked.ending()) chunked.run(chunk);
    // Six passes of eight make 48; one more gives 49, the character '1', and another gives '2',
    // which the second loop writes three more times.
    EXPECT_EQ(chunked.output(), "12222") << chunk;
    EXPECT_EQ(chunked.step_count(), whole.step_count()) << chunk;
    EXPECT_EQ(chunked.tape().cells, whole.tape().cells) << chunk;
  }
}

}  // namespace
}  // namespace plix
