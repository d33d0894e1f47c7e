/*
 * Translates a program's operations into x86 machine code in one forward pass, noting where the
 * code of each operation begins. Jumps are emitted before their destinations are known, collected
 * in lists by kind of destination, and patched once everything has been laid out. A run ends with
 * its RunEnding in eax, through one epilogue shared by all exits. Output, input and scans by one
 * cell call back into the small C++ functions at the top.
 */
#include "interp/native_code.h"

#include <cstddef>

#include "common/limits.h"
#include "interp/engine.h"
#include "interp/io.h"
#include "interp/scan.h"
#include "interp/x86_assembler.h"

namespace plix {
namespace {

using x86::Condition;

// The generated code reaches the program's io and the scan through these plain functions.
// An exception cannot unwind through generated code, so none may leave them.
int output_byte(ProgramIo* io, unsigned byte) noexcept {
  return io->write_byte(static_cast<unsigned char>(byte)) ? 1 : 0;
}

int input_byte(ProgramIo* io) noexcept { return io->read_byte(); }

std::int64_t scan_tape(const std::uint8_t* cells, std::int64_t index, std::int32_t step) noexcept {
  return scan_for_zero(cells, index, step);
}

template <typename Function>
std::uintptr_t address_of(Function* function) {
  // The address becomes part of the generated code, so the bytes are only valid in the process
  // that generated them.
  return reinterpret_cast<std::uintptr_t>(function);
}

// Exits shared by every operation that ends the run.
enum class Exit : std::size_t { TapeOverflow, OutputFailed, Count };

class Generator {
 public:
  explicit Generator(const Program& program) : program_(program), starts_(program.size()) {}

  // Meant to run once per Generator, as code and jump lists only accumulate. The last operation
  // must not fall through, or control would run into the TapeOverflow exit below.
  std::vector<std::uint8_t> generate() {
    code_.prologue();
    for (std::size_t index = 0; index < program_.size(); ++index) {
      starts_[index] = code_.size();
      emit(program_[index]);
    }
    std::size_t exits[static_cast<std::size_t>(Exit::Count)];
    exits[static_cast<std::size_t>(Exit::TapeOverflow)] = code_.size();
    code_.set_eax(static_cast<std::int32_t>(RunEnding::TapeOverflow));
    // Without this jump the next exit would overwrite eax with OutputFailed; that one falls
    // straight into the epilogue.
    const std::size_t to_end = code_.jump();
    exits[static_cast<std::size_t>(Exit::OutputFailed)] = code_.size();
    code_.set_eax(static_cast<std::int32_t>(RunEnding::OutputFailed));
    const std::size_t end = code_.size();
    code_.epilogue();
    code_.patch(to_end, end);
    ending_ = end;

    // Targets are operation indexes, so each must be below the program's size; `starts_` turns
    // them into code positions.
    for (const auto& [site, target] : jumps_) code_.patch(site, starts_[target]);
    for (const auto& [site, exit] : exit_jumps_) code_.patch(site, exits[static_cast<std::size_t>(exit)]);
    for (const std::size_t site : end_jumps_) code_.patch(site, ending_);
    return code_.code();
  }

 private:
  void jump_to(std::uint32_t target) { jumps_.push_back({code_.jump(), target}); }
  void jump_to_if(Condition condition, std::uint32_t target) {
    jumps_.push_back({code_.jump_if(condition), target});
  }
  void exit_if(Condition condition, Exit exit) { exit_jumps_.push_back({code_.jump_if(condition), exit}); }
  void finish(RunEnding ending) {
    code_.set_eax(static_cast<std::int32_t>(ending));
    end_jumps_.push_back(code_.jump());
  }

  // Sets the flags so that Above means p + low or p + high is off the tape; false when
  // no pointer can pass (the range is wider than the tape).
  bool test_range(std::int32_t low, std::int32_t high) {
    // One unsigned comparison covers both ends, because a negative p + low wraps to a huge value.
    // With low = -1 and high = 2 the width is 3: p = 0 gives -1, which is Above, while the last p
    // allowed is TAPE_LAST_CELL - 2, where p + high is exactly the last cell.
    const std::int64_t width = std::int64_t{high} - low;
    if (width > TAPE_LAST_CELL) return false;
    code_.index_into_rax(low);
    code_.compare_rax(static_cast<std::int32_t>(TAPE_LAST_CELL - width));
    return true;
  }

  void exit_unless_on_tape(std::int32_t low, std::int32_t high) {
    if (test_range(low, high)) {
      exit_if(Condition::Above, Exit::TapeOverflow);
    } else {
      // No pointer can pass, so the exit is unconditional.
      exit_jumps_.push_back({code_.jump(), Exit::TapeOverflow});
    }
  }

  void emit(const Operation& operation) {
    switch (operation.code) {
      case Opcode::Add: code_.add_cell(operation.offset, operation.value); break;
      case Opcode::Set: code_.set_cell(operation.offset, operation.value); break;
      case Opcode::Move: code_.move_pointer(operation.offset); break;
      case Opcode::Check: exit_unless_on_tape(operation.low, operation.high); break;
      case Opcode::Output:
        code_.load_cell_argument(operation.offset);
        code_.io_argument();
        code_.call(address_of(&output_byte));
        code_.test_eax();
        exit_if(Condition::Equal, Exit::OutputFailed);
        break;
      case Opcode::Input:
        code_.io_argument();
        code_.call(address_of(&input_byte));
        code_.store_cell(operation.offset);
        break;
      case Opcode::LoopStart:
        // The move comes before the test, so the pointer has already been moved on both ways out,
        // and the flags the jump reads are those of the comparison.
        if (operation.offset != 0) code_.move_pointer(operation.offset);
        code_.compare_cell_zero(0);
        jump_to_if(Condition::Equal, operation.target);
        break;
      case Opcode::LoopEnd:
        if (operation.offset != 0) code_.move_pointer(operation.offset);
        code_.compare_cell_zero(0);
        jump_to_if(Condition::NotEqual, operation.target);
        break;
      // Three ways on: a zero cell goes to `target`, a reach that leaves the tape goes to
      // `alternative`, and otherwise control falls into the next operation. Zero is tested first,
      // since a loop that doesn't run can't leave the tape.
      case Opcode::StaticLoop:
        code_.compare_cell_zero(0);
        jump_to_if(Condition::Equal, operation.target);
        if (test_range(operation.low, operation.high)) {
          jump_to_if(Condition::Above, operation.alternative);
        } else {
          jump_to(operation.alternative);
        }
        break;
      case Opcode::Jump: jump_to(operation.target); break;
      case Opcode::Multiply:
        // Unchecked: with a zero factor the additions add nothing, so no branch is needed.
        code_.load_cell(operation.offset);
        break;
      case Opcode::MultiplyChecked:
        // The range test uses eax, so the factor is loaded after it.
        code_.compare_cell_zero(operation.offset);
        // A zero factor touches no other cell, so it must skip the range test instead of ending
        // the run.
        jump_to_if(Condition::Equal, operation.target);
        exit_unless_on_tape(operation.low, operation.high);
        code_.load_cell(operation.offset);
        break;
      // Relies on the factor still being in eax from the preceding Multiply or MultiplyChecked.
      // Cells wrap at 256, so 255 acts as -1: cell 5 with factor 3 gives 5 + 3 * 255 = 770, which
      // is 2, the same as 5 - 3. The general case works in ecx to keep the factor for the next
      // MultiplyAdd.
      case Opcode::MultiplyAdd:
        if (operation.value == 1) {
          code_.add_al_to_cell(operation.offset);
        } else if (operation.value == 255) {
          code_.subtract_al_from_cell(operation.offset);
        } else {
          code_.multiply_eax_into_ecx(operation.value);
          code_.add_cl_to_cell(operation.offset);
        }
        break;
      case Opcode::Scan: emit_scan(operation.offset); break;
      case Opcode::Unbalanced: finish(RunEnding::UnbalancedBrackets); break;
      case Opcode::Halt:
        if (operation.offset != 0) code_.move_pointer(operation.offset);
        finish(RunEnding::Finished);
        break;
    }
  }

  void emit_scan(std::int32_t step) {
    if (step == 1 || step == -1) {
      code_.scan_arguments(step);
      code_.call(address_of(&scan_tape));
      code_.test_rax();
      // A negative index from the scan means that it ran off the tape without finding a zero.
      exit_if(Condition::Sign, Exit::TapeOverflow);
      code_.pointer_from_index_in_rax();
      return;
    }
    code_.compare_cell_zero(0);
    const std::size_t skip = code_.jump_if(Condition::Equal);
    const std::size_t again = code_.size();
    code_.move_pointer(step);
    // Tested after every move and before the cell is read, so a scan never reads outside the tape.
    exit_unless_on_tape(0, 0);
    code_.compare_cell_zero(0);
    // A backward jump, whose destination is already known, so it is patched at once.
    code_.patch(code_.jump_if(Condition::NotEqual), again);
    code_.patch(skip, code_.size());
  }

  struct Jump {
    std::size_t site;
    std::uint32_t target;
  };
  struct ExitJump {
    std::size_t site;
    Exit exit;
  };

  const Program& program_;
  x86::Assembler code_;
  std::vector<std::size_t> starts_;
  std::vector<Jump> jumps_;
  std::vector<ExitJump> exit_jumps_;
  std::vector<std::size_t> end_jumps_;
  std::size_t ending_ = 0;
};

}  // namespace

std::vector<std::uint8_t> generate_native_code(const Program& program) { return Generator(program).generate(); }

}  // namespace plix
