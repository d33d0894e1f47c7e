// Fuzz target: the playground's exported functions on arbitrary text, as a pasted picture
// or dropped file would give them. The walk's steps must tile its command text and its
// ending agree with its message; a drawn picture must walk back to the commands drawn; and
// whenever the stepper ends within its budget, a whole run must give its output, ending,
// message and error position.
//
// Input layout: one settings byte, then the text up to the first 0x00 byte, then the run's
// input. Settings bit 0: the text is brainfuck to draw first, at the least width plus
// bits 1 to 7.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "draw.h"
#include "fuzz/fuzz_check.h"
#include "web/exports.h"

namespace {

constexpr std::uint32_t STEP_BUDGET = 200'000;
constexpr std::uint32_t STEP_CHUNK = 997;
constexpr int STEPPER_RUNNING = -1;

std::string run_output;

std::string_view text_of(const char* bytes, std::uint32_t length) { return {bytes, length}; }

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::uint32_t length_of(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

void check_walk(int status) {
  PLIX_FUZZ_CHECK(status >= 0 && status <= 2);
  PLIX_FUZZ_CHECK((status == 0) == (plix_message_length() == 0));
  const std::string_view commands = text_of(plix_command_text(), plix_command_text_length());
  const std::int32_t* steps = plix_steps();
  std::size_t text_end = 0;
  for (std::uint32_t step = 0; step < plix_step_count(); ++step) {
    const std::int32_t* fields = steps + 6 * step;
    PLIX_FUZZ_CHECK(fields[2] >= 1 && fields[2] <= 8);
    PLIX_FUZZ_CHECK(static_cast<std::size_t>(fields[4]) == text_end && fields[5] - fields[4] == fields[3]);
    const char command = "+-><[].,"[fields[2] - 1];
    for (std::int32_t index = fields[4]; index < fields[5]; ++index) {
      PLIX_FUZZ_CHECK(commands[static_cast<std::size_t>(index)] == command);
    }
    text_end = static_cast<std::size_t>(fields[5]);
  }
  PLIX_FUZZ_CHECK(text_end == commands.size());
  // Partners go both ways, from a "[" forward to a "]".
  const std::int32_t* partners = plix_bracket_partners();
  for (std::size_t index = 0; index < commands.size(); ++index) {
    const std::int32_t partner = partners[index];
    if (partner < 0) {
      PLIX_FUZZ_CHECK(partner == -1);
      continue;
    }
    const auto other = static_cast<std::size_t>(partner);
    PLIX_FUZZ_CHECK(other < commands.size() && partners[other] == static_cast<std::int32_t>(index));
    PLIX_FUZZ_CHECK(commands[std::min(index, other)] == '[' && commands[std::max(index, other)] == ']');
  }
  const std::uint32_t cells = plix_ending_cell_count();
  if (status == 0) PLIX_FUZZ_CHECK(cells == 0);
  if (status == 1) {
    // The fork's own cell, where the last step went (or the start), and two ways at least.
    PLIX_FUZZ_CHECK(cells >= 3);
    const std::uint32_t steps_taken = plix_step_count();
    const std::int32_t row = steps_taken == 0 ? 0 : steps[6 * (steps_taken - 1)];
    const std::int32_t column = steps_taken == 0 ? 0 : steps[6 * (steps_taken - 1) + 1];
    PLIX_FUZZ_CHECK(plix_ending_cells()[0] == row && plix_ending_cells()[1] == column);
  }
  if (status == 2) PLIX_FUZZ_CHECK(cells >= 1 && cells + 2 == plix_step_count());
}

void check_run(std::string_view input) {
  const std::string commands(plix_command_text(), plix_command_text_length());
  plix_stepper_start(bytes_of(commands), length_of(commands), bytes_of(input), length_of(input));
  int mode = 0;
  while (plix_stepper_ending() == STEPPER_RUNNING && plix_stepper_step_count() < STEP_BUDGET) {
    plix_stepper_run(STEP_CHUNK, nullptr, 0, mode);
    mode = (mode + 1) % 2;
  }
  if (plix_stepper_ending() == STEPPER_RUNNING) return;
  PLIX_FUZZ_CHECK(plix_stepper_pointer() >= 0 && plix_stepper_pointer() <= 30000);

  run_output.clear();
  const int ending = plix_run(bytes_of(commands), length_of(commands), bytes_of(input), length_of(input));
  PLIX_FUZZ_CHECK(ending == plix_stepper_ending());
  PLIX_FUZZ_CHECK(run_output ==
                  text_of(reinterpret_cast<const char*>(plix_stepper_output()), plix_stepper_output_length()));
  PLIX_FUZZ_CHECK(text_of(plix_run_message(), plix_run_message_length()) ==
                  text_of(plix_stepper_message(), plix_stepper_message_length()));
  const std::int32_t position = plix_run_error_position();
  PLIX_FUZZ_CHECK(ending == 0 ? position == -1 : position == plix_stepper_position());
}

}  // namespace

extern "C" void plix_output(const unsigned char* bytes, std::uint32_t length) {
  run_output.append(reinterpret_cast<const char*>(bytes), length);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t end = bytes.find('\0');
  std::string text(bytes.substr(0, end));
  const std::string_view input = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);

  const bool draw = (data[0] & 1) != 0;
  if (draw) {
    const std::int32_t width = plix_draw_minimum_width() + (data[0] >> 1);
    PLIX_FUZZ_CHECK(plix_draw(bytes_of(text), length_of(text), width) == 0);
    const std::string drawn_commands = plix::draw::command_text(text);
    text.assign(plix_draw_result(), plix_draw_result_length());
    PLIX_FUZZ_CHECK(plix_walk(bytes_of(text), length_of(text)) == 0);
    PLIX_FUZZ_CHECK(text_of(plix_command_text(), plix_command_text_length()) == drawn_commands);
  }
  const int status = plix_walk(bytes_of(text), length_of(text));
  check_walk(status);
  check_run(input);
  return 0;
}
