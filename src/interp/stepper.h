#pragma once
// A brainfuck run taken one command at a time, for a debugger: it stops anywhere and goes on
// from there, and shows its tape, pointer and place in the text in between. Slower than the
// engines by far, with their results exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/engine.h"
#include "interp/tape.h"

namespace plix {

/// One run of a command text from a fresh tape. A step is one command character carried
/// out (a bracket's test included); other bytes are passed over and take no step, so the
/// position always rests on a command or at the end of the text. Errors end the run at the
/// command that causes them, as on the engines: a "<" or ">" that leaves the tape (the
/// pointer then stays on the last cell it held), a bracket without a partner when the run
/// reaches it. "," reads 0xFF past the end of the input.
class Stepper {
 public:
  Stepper(std::string_view commands, std::string input);

  /// Takes up to `limit` steps; fewer when the run ends. Returns the steps taken.
  std::uint64_t run(std::uint64_t limit);

  /// As run, but stops before a step at any of `breakpoints` (positions in the text), other
  /// than the first step taken from where the run stands.
  std::uint64_t run_to_breakpoint(std::uint64_t limit, std::span<const std::size_t> breakpoints);

  /// At a "[" whose loop is entered, runs until the loop is left (the position just past
  /// its "]"), taking at most `limit` steps; elsewhere takes one step. A step over that
  /// ran out of steps inside its loop goes on with the next call.
  std::uint64_t step_over(std::uint64_t limit);

  /// Where the next step will be taken: the index in the text of a command, or the text's
  /// length once the run has ended at its end. After an error, the command that caused it.
  std::size_t position() const { return position_; }
  const Tape& tape() const { return tape_; }
  const std::string& output() const { return output_; }
  std::uint64_t step_count() const { return step_count_; }
  /// Empty while the run can go on.
  std::optional<RunEnding> ending() const { return ending_; }

 private:
  /// Carries out the command at position_ (which must be one) and moves on.
  void take_step();
  void skip_to_command();

  std::string commands_;
  // For each bracket its partner's index; NO_PARTNER for a bracket without one, and for
  // every other byte.
  std::vector<std::uint32_t> partners_;
  std::string input_;
  std::size_t input_next_ = 0;
  Tape tape_;
  std::string output_;
  std::size_t position_ = 0;
  std::uint64_t step_count_ = 0;
  std::optional<RunEnding> ending_;
  // The "[" and "]" of the loop a step over is running through, until it has left it.
  std::optional<std::pair<std::size_t, std::size_t>> unfinished_loop_;
};

}  // namespace plix
