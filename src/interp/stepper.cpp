/*
 * Interprets the command text directly, one command per step, on its own tape, input and output.
 * Brackets are paired once at construction; after that take_step carries out the command at
 * position_ and moves on to the next. The public run functions are loops around it that differ in
 * when they stop, and none takes a step once ending_ is set.
 */
#include "interp/stepper.h"

#include <algorithm>
#include <stdexcept>

#include "common/commands.h"
#include "interp/brackets.h"

namespace plix {

Stepper::Stepper(std::string_view commands, std::string input) : commands_(commands), input_(std::move(input)) {
  // Partners are 32-bit indices; a longer text could not be walked from any picture plix
  // accepts.
  if (commands_.size() >= NO_PARTNER) throw std::length_error("command text too long to step");
  partners_ = match_brackets(commands_);
  // A text without commands is Finished here, so take_step is not called with position_ past the
  // last character.
  skip_to_command();
}

void Stepper::skip_to_command() {
  while (position_ < commands_.size() && !is_command(commands_[position_])) ++position_;
  if (position_ == commands_.size()) ending_ = RunEnding::Finished;
}

void Stepper::take_step() {
  std::uint8_t& cell = tape_.cells[static_cast<std::size_t>(tape_.data_pointer)];
  const std::size_t at = position_;
  // Counted before the command runs, so a step that ends in an error counts too; the early returns
  // below leave position_ on that command.
  ++step_count_;
  switch (commands_[at]) {
    case '+': ++cell; break;
    case '-': --cell; break;
    case '>':
    case '<': {
      const std::int32_t moved = tape_.data_pointer + (commands_[at] == '>' ? 1 : -1);
      if (moved < 0 || moved > TAPE_LAST_CELL) {
        ending_ = RunEnding::TapeOverflow;
        return;
      }
      tape_.data_pointer = moved;
      break;
    }
    case '.': output_ += static_cast<char>(cell); break;
    case ',': cell = input_next_ < input_.size() ? static_cast<std::uint8_t>(input_[input_next_++]) : 0xFF; break;
    case '[':
    case ']': {
      const std::uint32_t partner = partners_[at];
      if (partner == NO_PARTNER) {
        ending_ = RunEnding::UnbalancedBrackets;
        return;
      }
      // "[" skips its loop on 0, "]" goes back into it otherwise; either way on to the
      // command after the partner.
      const bool jump = commands_[at] == '[' ? cell == 0 : cell != 0;
      // In "[+]", a "]" at 2 on a nonzero cell sets position_ to 0 and the increment below makes
      // it 1, so "[" is not tested again.
      if (jump) position_ = partner;
      break;
    }
    default: break;
  }
  ++position_;
  skip_to_command();
}

std::uint64_t Stepper::run(std::uint64_t limit) {
  std::uint64_t taken = 0;
  while (taken < limit && !ending_) {
    take_step();
    ++taken;
  }
  return taken;
}

std::uint64_t Stepper::run_to_breakpoint(std::uint64_t limit, std::span<const std::size_t> breakpoints) {
  std::vector<std::size_t> sorted(breakpoints.begin(), breakpoints.end());
  std::sort(sorted.begin(), sorted.end());
  std::uint64_t taken = 0;
  while (taken < limit && !ending_) {
    // Without taken > 0, a run resumed at a breakpoint would stop there again without moving.
    if (taken > 0 && std::binary_search(sorted.begin(), sorted.end(), position_)) break;
    take_step();
    ++taken;
  }
  return taken;
}

std::uint64_t Stepper::step_over(std::uint64_t limit) {
  if (ending_ || limit == 0) return 0;
  const std::size_t at = position_;
  // Other calls may have moved the position since, so the remembered loop counts only while the
  // position is inside it: for brackets at 3 and 8, positions 4 to 8.
  const bool goes_on = unfinished_loop_ && unfinished_loop_->first < at && at <= unfinished_loop_->second;
  if (!goes_on) {
    unfinished_loop_.reset();
    const bool enters_loop = commands_[at] == '[' && partners_[at] != NO_PARTNER &&
                             tape_.cells[static_cast<std::size_t>(tape_.data_pointer)] != 0;
    if (!enters_loop) return run(1);
    unfinished_loop_ = std::pair<std::size_t, std::size_t>(at, partners_[at]);
  }
  std::uint64_t taken = 0;
  // The loop is left when its "]" falls through; until then the position stays inside it.
  while (taken < limit && !ending_) {
    take_step();
    ++taken;
    if (position_ > unfinished_loop_->second) break;
  }
  if (ending_ || position_ > unfinished_loop_->second) unfinished_loop_.reset();
  return taken;
}

}  // namespace plix
