// The exported functions as the page calls them, on the native build of the same layer.

#include "web/exports.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "test_names.h"

namespace {

// Both collectors outlive a single test and plix_output only appends to them, so a test clears
// what it is about to compare.
std::string run_output;
std::vector<std::uint32_t> chunk_lengths;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
std::uint32_t length_of(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

int walk(std::string_view source) { return plix_walk(bytes_of(source), length_of(source)); }
std::string command_text() { return {plix_command_text(), plix_command_text_length()}; }
std::string message() { return {plix_message(), plix_message_length()}; }

// Each cell is a row and a column, so the count of cells is doubled to get the count of numbers.
std::vector<std::int32_t> ending_cells() {
  const std::int32_t* cells = plix_ending_cells();
  return {cells, cells + 2 * plix_ending_cell_count()};
}

// The message constants carry no line end, while the exported run and stepper messages end in one.
std::string line(std::string_view text) { return std::string(text) + '\n'; }

}  // namespace

// The layer calls this for output during plix_run. The lengths are kept apart from the joined
// bytes, which could not show where one chunk ended.
extern "C" void plix_output(const unsigned char* bytes, std::uint32_t length) {
  run_output.append(reinterpret_cast<const char*>(bytes), length);
  chunk_lengths.push_back(length);
}

namespace plix {
namespace {

TEST(WebWalk, ReadsThePictureAsPlixReadsAFile) {
  // CR LF is a line end and 0x1A ends the text; what follows it is never walked.
  EXPECT_EQ(walk(" 12\r\n   3\x1a\n  ##"), 0);
  // Going right, 1 and 2 give "+" three times; the step down-right onto 3 gives ">" three times.
  EXPECT_EQ(command_text(), "+++>>>");
  EXPECT_EQ(std::string_view(plix_source_text(), plix_source_text_length()), " 12\n   3");
  EXPECT_EQ(plix_grid_rows(), 2u);
  EXPECT_EQ(message(), "");
}

// The second call reads from the layer's own source buffer, so plix_walk must not clear or
// overwrite that buffer before it has taken the input.
TEST(WebWalk, WalksItsOwnSourceTextAgain) {
  ASSERT_EQ(walk(" 12\r\n   3\n"), 0);
  EXPECT_EQ(plix_walk(reinterpret_cast<const unsigned char*>(plix_source_text()), plix_source_text_length()), 0);
  EXPECT_EQ(command_text(), "+++>>>");
}

TEST(WebWalk, AForkGivesItsCellAndWaysAndThePrintedReport) {
  EXPECT_EQ(walk(" ab\n  ##\n"), 1);
  EXPECT_EQ(command_text(), "+");
  // The printed report counts rows and columns from 1, ending_cells() from 0: [1][3] is the cell
  // (0, 2).
  EXPECT_EQ(message(),
            "\nPlix Layout Error at [1][3]... (Line|Letter)\n"
            "Debug Information:  gotback = 0  gotdir = 0  gotcount = 0  pre-direction = 1\n");
  // The fork at (0, 2); its ways down-right and down, in the order of the direction codes.
  EXPECT_EQ(ending_cells(), (std::vector<std::int32_t>{0, 2, 1, 3, 1, 2}));
  // The steps onto (0, 1) and (0, 2); the walk stops at the fork without taking either way.
  EXPECT_EQ(plix_step_count(), 2u);
}

TEST(WebWalk, AnEndlessPathGivesItsCycle) {
  // Right, right, down, up-left, right: the cycle is (0, 2), (1, 2), (0, 1).
  EXPECT_EQ(walk(" ##\n  #\n"), 2);
  EXPECT_EQ(message(), "\nPlix Layout Error at [1][3]... (endless path)\n");
  EXPECT_EQ(ending_cells(), (std::vector<std::int32_t>{0, 2, 1, 2, 0, 1}));
  // A step takes six numbers, so the fifth starts at 24. Every step but the straight second one
  // emits a command, which puts the fifth step's "+" at position 3. The second visit to (0, 1)
  // does not end the walk, because it is entered in another direction; entering (0, 2) to the
  // right again does.
  const std::int32_t* steps = plix_steps();
  // The last step: onto (0, 2) going right, emitting one "+" at position 3.
  EXPECT_EQ(std::vector<std::int32_t>(steps + 24, steps + 30), (std::vector<std::int32_t>{0, 2, 1, 1, 3, 4}));
}

TEST(WebWalk, PairsBracketsAsARunDoes) {
  // A "]" with none open and a "[" left open have no partner; each walk gets its own pairs.
  const std::string source = "+]+[[-]+[";
  ASSERT_EQ(plix_draw(bytes_of(source), length_of(source), 40), 0);
  ASSERT_EQ(walk(std::string(plix_draw_result(), plix_draw_result_length())), 0);
  ASSERT_EQ(command_text(), source);
  const std::int32_t* partners = plix_bracket_partners();
  // One entry per command, with -1 for anything unpaired. The "]" at 6 closes the nearest open
  // "[", at 4, so the "[" at 3 stays without a partner, like those at 1 and 8.
  EXPECT_EQ(std::vector<std::int32_t>(partners, partners + source.size()),
            (std::vector<std::int32_t>{-1, -1, -1, -1, 6, -1, 4, -1, -1}));
  // A shorter program after a longer one: pairs left over from the first walk would show up here.
  ASSERT_EQ(plix_draw(bytes_of("[]"), 2, 40), 0);
  ASSERT_EQ(walk(std::string(plix_draw_result(), plix_draw_result_length())), 0);
  partners = plix_bracket_partners();
  EXPECT_EQ(std::vector<std::int32_t>(partners, partners + 2), (std::vector<std::int32_t>{1, 0}));
}

struct RunCase {
  const char* name;
  std::string commands;
  std::string input;
  // 0 for a finished run, 1 for a bracket without a partner, 2 for leaving the tape.
  int ending;
  std::string output;
  std::string message;
  // Index of the failing command, counted from 0, or -1 when the run finished.
  std::int32_t error_position;
};

// Output made before an error is still expected, so brackets may not be refused up front. In the
// last case the pointer returns to cell 29995, and the loop moves right one cell per pass until it
// stands on 30000, the last cell.
const RunCase RUN_CASES[] = {
    {"finished", "+++[>++<-]>.", "", 0, "\x06", "", -1},
    {"input and 0xFF past its end", ",.,.", "A", 0, "A\xff", "", -1},
    {"stray close after output", "+.]", "", 1, "\x01", line(messages::UNBALANCED_BRACKETS), 2},
    {"unmatched open on a zero cell", "+-[", "", 1, "", line(messages::UNBALANCED_BRACKETS), 2},
    {"left of cell 0 inside a loop", "+[<<]", "", 2, "", line(messages::TAPE_OVERFLOW), 2},
    // The second ">" of the loop's last pass, from cell 30000.
    {"right off the end in a moving loop", std::string(29995, '>') + "+>+>+>+>+>+<<<<<.[-<+>>]", "", 2, "\x01",
     line(messages::TAPE_OVERFLOW), 30017},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const RunCase& test_case, std::ostream* out) { *out << test_case.name; }

class WebRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(WebRun, EndsWithPlixsMessageAtTheCommandThatFailed) {
  const RunCase& test_case = GetParam();
  run_output.clear();
  EXPECT_EQ(plix_run(bytes_of(test_case.commands), length_of(test_case.commands), bytes_of(test_case.input),
                     length_of(test_case.input)),
            test_case.ending);
  EXPECT_EQ(run_output, test_case.output);
  EXPECT_EQ(std::string(plix_run_message(), plix_run_message_length()), test_case.message);
  EXPECT_EQ(plix_run_error_position(), test_case.error_position);
}

// GoogleTest wants unique test names without blanks, hence the pass through case_name.
INSTANTIATE_TEST_SUITE_P(Cases, WebRun, ::testing::ValuesIn(RUN_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST(WebRun, OutputComesInChunksEndedByLinesOrAFullBuffer) {
  run_output.clear();
  chunk_lengths.clear();
  // A line end, 5,000 bytes without one, and a last line end.
  const std::string commands = std::string(10, '+') + "." + std::string(5000, '.') + ".";
  plix_run(bytes_of(commands), length_of(commands), nullptr, 0);
  EXPECT_EQ(run_output, std::string(5002, '\n'));
  // Ten "+" make the cell 10, the code of LF, so each of the 5,002 dots ends a chunk of its own.
  EXPECT_EQ(chunk_lengths, (std::vector<std::uint32_t>(5002, 1)));
  run_output.clear();
  chunk_lengths.clear();
  const std::string no_line_ends = std::string(65, '+') + std::string(5000, '.');
  plix_run(bytes_of(no_line_ends), length_of(no_line_ends), nullptr, 0);
  // The cell holds 65, so no line end splits the output: a full buffer goes out at 4,096 bytes and
  // the remaining 904 when the run ends.
  EXPECT_EQ(chunk_lengths, (std::vector<std::uint32_t>{4096, 904}));
}

TEST(WebStepper, StepsShowTapePointerPositionAndOutput) {
  const std::string commands = "++[->+<]>.";
  plix_stepper_start(bytes_of(commands), length_of(commands), nullptr, 0);
  // Six commands run, "++[->+", and -1 says that the program has not ended. One unit has moved
  // from cell 0 to cell 1, and "<" at 6 is next.
  EXPECT_EQ(plix_stepper_run(6, nullptr, 0, 0), -1);
  EXPECT_EQ(plix_stepper_position(), 6);
  EXPECT_EQ(plix_stepper_pointer(), 1);
  EXPECT_EQ(plix_stepper_tape()[0], 1);
  EXPECT_EQ(plix_stepper_tape()[1], 1);
  EXPECT_EQ(plix_stepper_step_count(), 6.0);
  // Run to the breakpoint at ".", then to the end.
  const std::int32_t breakpoints[] = {9};
  EXPECT_EQ(plix_stepper_run(1000, breakpoints, 1, 2), -1);
  EXPECT_EQ(plix_stepper_position(), 9);
  // The same call now starts on the breakpoint and must pass it, or the program could never go on.
  EXPECT_EQ(plix_stepper_run(1000, breakpoints, 1, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(plix_stepper_output()), plix_stepper_output_length()), "\x02");
  EXPECT_EQ(plix_stepper_message_length(), 0u);
}

TEST(WebStepper, AnErrorEndsAtItsCommandWithPlixsMessage) {
  const std::string commands = "+[<]";
  plix_stepper_start(bytes_of(commands), length_of(commands), nullptr, 0);
  EXPECT_EQ(plix_stepper_run(1000, nullptr, 0, 1), -1);  // step over "+"
  EXPECT_EQ(plix_stepper_run(1000, nullptr, 0, 1), 2);   // step over the loop, which fails
  // The position is that of the "<" inside the loop, not of the "[" at 1 where the step over
  // began.
  EXPECT_EQ(plix_stepper_position(), 2);
  EXPECT_EQ(std::string(plix_stepper_message(), plix_stepper_message_length()), line(messages::TAPE_OVERFLOW));
}

TEST(WebMessages, OutOfMemoryIsPlixsLine) {
  EXPECT_EQ(std::string(plix_out_of_memory_message(), plix_out_of_memory_message_length()),
            line(messages::OUT_OF_MEMORY));
}

TEST(WebDraw, DrawsAPictureThatWalksBackToTheCommands) {
  const std::string source = "a program: +[-->+<]>. and a comment";
  ASSERT_EQ(plix_draw(bytes_of(source), length_of(source), 40), 0);
  const std::string picture(plix_draw_result(), plix_draw_result_length());
  // The picture's exact shape is left open; what counts is that its path ends normally and yields
  // the commands.
  EXPECT_EQ(walk(picture), 0);
  EXPECT_EQ(command_text(), "+[-->+<]>.");
}

TEST(WebDraw, RefusesWidthsAsPlixDrawDoes) {
  const std::string source = "+";
  // A refusal returns 1 and puts its reason where the picture would be. The minimum itself is
  // accepted, as the last check shows.
  EXPECT_EQ(plix_draw(bytes_of(source), 1, plix_draw_minimum_width() - 1), 1);
  EXPECT_EQ(
      std::string(plix_draw_result(), plix_draw_result_length()),
      "plix-draw: width too small for the lane layout; the least is " + std::to_string(plix_draw_minimum_width()));
  EXPECT_EQ(plix_draw(bytes_of(source), 1, plix_draw_maximum_width() + 1), 1);
  EXPECT_EQ(std::string(plix_draw_result(), plix_draw_result_length()),
            "plix-draw: width too large; the most is " + std::to_string(plix_draw_maximum_width()));
  EXPECT_EQ(plix_draw(bytes_of(source), 1, plix_draw_minimum_width()), 0);
}

}  // namespace
}  // namespace plix
