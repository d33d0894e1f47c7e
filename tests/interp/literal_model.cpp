/*
 * Executes command text directly from a writable copy, calling itself for each pass of a loop
 * body. One Model holds the text, tape, step budget and result that all levels of the recursion
 * share. A false return unwinds every level at once, with the reason already stored in the result,
 * and the pointer and tape are copied out at the end however the run stopped.
 */
#include "interp/literal_model.h"

#include <array>
#include <vector>

#include "common/limits.h"

namespace plix::testing {
namespace {

struct Model {
  std::vector<char> text;  // NUL-terminated, writable
  std::string input;
  std::size_t input_next = 0;
  std::array<std::uint8_t, TAPE_SIZE> tape{};
  std::int32_t pointer = 0;
  std::uint64_t steps_left = 0;
  std::size_t output_limit = 0;
  ModelRun run;

  // False when the run has ended (error or budget); true when the text from `start` ran to
  // its NUL.
  bool run_from(std::size_t start) {
    std::size_t p = start;
    for (;;) {
      if (text[p] == '\0') return true;
      // Tested after the NUL, so "+" with a budget of 1 still finishes. Running out leaves
      // `ending` at Finished, so callers must look at finished_within_budget first.
      if (steps_left == 0) {
        run.finished_within_budget = false;
        return false;
      }
      --steps_left;
      const char c = text[p++];
      switch (c) {
        case '+': ++tape[static_cast<std::size_t>(pointer)]; break;
        case '-': --tape[static_cast<std::size_t>(pointer)]; break;
        case '>': ++pointer; break;
        case '<': --pointer; break;
        case '.':
          if (run.output.size() >= output_limit) return end(RunEnding::OutputFailed);
          run.output += static_cast<char>(tape[static_cast<std::size_t>(pointer)]);
          break;
        case ',':
          tape[static_cast<std::size_t>(pointer)] =
              input_next < input.size() ? static_cast<std::uint8_t>(input[input_next++]) : 0xFF;
          break;
        // A matched bracket reads as NUL while its body runs, so one met here has no opener.
        case ']': return end(RunEnding::UnbalancedBrackets);
        case '[': {
          const std::size_t body = p;
          long depth = 1;
          while (depth != 0 && text[p] != '\0') {
            if (text[p] == '[') ++depth;
            if (text[p] == ']') --depth;
            ++p;
          }
          if (depth != 0) return end(RunEnding::UnbalancedBrackets);
          // Makes the nested run stop at this loop's end: in "+[-]", body is 2, p is 4 and text[3]
          // becomes NUL.
          text[p - 1] = '\0';
          while (tape[static_cast<std::size_t>(pointer)] != 0) {
            // Each pass costs a step, so `+[]` spends the budget too.
            if (steps_left == 0) {
              run.finished_within_budget = false;
              return false;
            }
            --steps_left;
            if (!run_from(body)) return false;
          }
          // An enclosing loop's next pass must find this bracket again when it rescans.
          text[p - 1] = ']';
          break;
        }
        default: break;
      }
      // Checked after every command, before the pointer can index the tape again; a failed move
      // leaves it one cell outside, at -1 or TAPE_LAST_CELL + 1.
      if (pointer < 0 || pointer > TAPE_LAST_CELL) return end(RunEnding::TapeOverflow);
    }
  }

  bool end(RunEnding ending) {
    run.ending = ending;
    return false;
  }
};

}  // namespace

ModelRun run_literal_model(const std::string& commands, const std::string& input, std::uint64_t step_budget,
                           std::size_t output_limit) {
  Model model;
  model.text.assign(commands.begin(), commands.end());
  model.text.push_back('\0');
  model.input = input;
  model.steps_left = step_budget;
  model.output_limit = output_limit;
  model.run_from(0);
  model.run.data_pointer = model.pointer;
  model.run.cells = model.tape;
  return model.run;
}

}  // namespace plix::testing
