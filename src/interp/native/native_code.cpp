#include "interp/native/native_code.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/limits.h"
#include "interp/io.h"
#include "interp/large_buffer.h"
#include "interp/layout.h"
#include "interp/native/x86_assembler.h"
#include "interp/run_ending.h"
#include "interp/scan.h"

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
  return reinterpret_cast<std::uintptr_t>(function);
}

// The jumps (at most two, one per end) taken when a range test fails.
struct OffTapeJumps {
  std::size_t sites[2] = {0, 0};
  std::size_t count = 0;

  void add(std::size_t site) { sites[count++] = site; }
  const std::size_t* begin() const { return sites; }
  const std::size_t* end() const { return sites + count; }
};

// Copies of recently used cells in registers, valid along straight-line code only. Every
// change is also stored, so memory is always up to date and any jump may forget them; what
// they save is the load, which would wait for the store just before it.
class CellCache {
 public:
  static constexpr int SIZE = 4;

  // The register holding cell(offset), or -1. No two registers hold the same cell.
  // Every register is looked at, with no early way out: a branch per register would go
  // whichever way the cells happen to lie.
  int find(std::int32_t offset) const {
    static_assert(SIZE == 4);
    const auto holds = [&](int index) { return static_cast<int>(offsets_[index] == offset); };
    // At most one register holds the cell, so the sum names it.
    return holds(0) + 2 * holds(1) + 3 * holds(2) + 4 * holds(3) - 1;
  }

  // A register to hold cell(offset) from now on, taking the oldest when all are in use.
  int take(std::int32_t offset) {
    const int index = next_;
    next_ = (next_ + 1) % SIZE;
    offsets_[index] = offset;
    return index;
  }

  // How many registers may be taken before register `index` is the one taken.
  int takes_sparing(int index) const { return (index - next_ + SIZE) % SIZE; }

  // The pointer moved by `delta`: the same cells now sit at other offsets.
  void shift(std::int32_t delta) {
    for (std::int64_t& held : offsets_) {
      const std::int64_t moved = held - delta;
      held = moved < INT32_MIN || moved > INT32_MAX ? NONE : moved;
    }
  }

  void forget() {
    for (std::int64_t& held : offsets_) held = NONE;
  }

 private:
  // A register that holds no cell holds this offset, which no cell has and no shift
  // brings back within reach: the search is one comparison a register.
  static constexpr std::int64_t NONE = std::int64_t{INT32_MIN} * 4;

  std::int64_t offsets_[SIZE] = {NONE, NONE, NONE, NONE};
  int next_ = 0;
};

// Exits shared by every operation that ends the run.
enum class Exit : std::size_t { TapeOverflow, OutputFailed, Count };

class Generator {
 public:
  Generator(const Program& program, std::uint32_t tape_address, bool wide_scans)
      : program_(program),
        tape_address_(tape_address),
        wide_scans_(wide_scans),
        // About what an operation takes, so that the code seldom grows.
        code_(program.size() * 12 + 256) {
    // Taken after the code's room, which is seldom filled: each fills what it takes, so
    // they may fit in room given back before them, the larger first.
    reserve_large(starts_, program.size());
    starts_.resize(program.size());
    jump_targets_.assign(program.size(), 0);
    for (std::size_t index = 0; index < program.size(); ++index) {
      const Operation& operation = program[index];
      // The additions and the clear of a group that sets no cells but its own jump nowhere:
      // the walk goes on after them.
      bool group_jumps_nowhere = false;
      if (operation.code == Opcode::Multiply || operation.code == Opcode::MultiplyChecked) {
        if (settles_cells(index)) {
          jump_targets_[index] |= SETTLES_CELLS;
        } else if (operation.code == Opcode::Multiply) {
          // Such a group runs straight through.
          index = operation.target;
          continue;
        } else {
          group_jumps_nowhere = true;
        }
      }
      if (uses(operation.code, TARGET)) jump_targets_.at(operation.target) |= JUMPED_TO;
      if (uses(operation.code, ALTERNATIVE)) jump_targets_.at(operation.alternative) |= JUMPED_TO;
      if (operation.code == Opcode::LoopEnd && operation.target <= index) jump_targets_[operation.target] |= LOOP_HEAD;
      if (group_jumps_nowhere) index = operation.target;
    }
  }

  NativeCode generate() {
    code_.prologue();
    for (std::size_t index = 0; index < program_.size(); ++index) {
      if ((jump_targets_[index] & LOOP_HEAD) != 0 && !folded_jump_) code_.align_loop_head();
      // Until now the start held the jumps waiting for it.
      resolve(starts_[index], code_.size());
      starts_[index] = static_cast<std::uint32_t>(code_.size());
      current_ = index;
      flags_lost_ = false;
      if (is_jump_target(index)) cells_.forget();
      if (folded_jump_) {
        // The jump was made by the test before it.
        folded_jump_ = false;
        continue;
      }
      emit(program_[index]);
    }
    for (const FarPath& path : far_paths_) {
      for (const std::size_t site : path.sites) code_.patch(site, code_.size());
      code_.compare_cell_zero(path.offset);
      jump_to_if(Condition::Equal, path.skip);
      exit_at(code_.jump(), Exit::TapeOverflow);
    }
    resolve(exit_jumps_[static_cast<std::size_t>(Exit::TapeOverflow)], code_.size());
    code_.set_eax(static_cast<std::int32_t>(RunEnding::TapeOverflow));
    const std::size_t to_end = code_.jump();
    resolve(exit_jumps_[static_cast<std::size_t>(Exit::OutputFailed)], code_.size());
    code_.set_eax(static_cast<std::int32_t>(RunEnding::OutputFailed));
    const std::size_t end = code_.size();
    code_.epilogue();
    code_.patch(to_end, end);
    resolve(end_jumps_, end);
    const std::size_t size = code_.size();
    return {code_.take_code(), size};
  }

 private:
  // A jump to a place not yet emitted waits in a chain that runs through the rel32 fields
  // of the jumps themselves: each holds the site of the one before it plus 1, 0 ending the
  // chain, and the place keeps the last one's. So no list of jumps is kept anywhere.
  std::uint32_t chained(std::uint32_t waiting, std::size_t site) {
    code_.put_rel32(site, static_cast<std::int32_t>(waiting));
    return static_cast<std::uint32_t>(site + 1);
  }

  void resolve(std::uint32_t waiting, std::size_t destination) {
    while (waiting != 0) {
      const std::size_t site = waiting - 1;
      waiting = static_cast<std::uint32_t>(code_.rel32_at(site));
      code_.patch(site, destination);
    }
  }

  // The start of an operation before the current one is known; a later one keeps the jumps
  // waiting for it. While a pass is copied, jumps to the pass's operations land in the copy.
  void jump_at(std::size_t site, std::uint32_t target) {
    if (const std::optional<std::size_t> start = emitted_start(target))
      code_.patch(site, *start);
    else
      wait_at(site, target);
  }
  // The jump at `site` waits for operation `target`, which is not emitted yet.
  void wait_at(std::size_t site, std::uint32_t target) {
    if (copy_.active && target >= copy_.first && target <= copy_.last) {
      const std::size_t slot = target - copy_.first;
      copy_waiting_[slot] = chained(copy_waiting_[slot], site);
    } else {
      starts_[target] = chained(starts_[target], site);
    }
  }
  // Where the code of operation `target` starts if it is emitted already, in the copy of
  // the pass being copied when it is one of that pass's.
  std::optional<std::size_t> emitted_start(std::uint32_t target) const {
    if (copy_.active && target >= copy_.first && target <= copy_.last) {
      if (target <= current_) return copy_starts_[target - copy_.first];
      return std::nullopt;
    }
    if (target <= (copy_.active ? copy_.resume : current_)) return starts_[target];
    return std::nullopt;
  }
  void exit_at(std::size_t site, Exit exit) {
    std::uint32_t& waiting = exit_jumps_[static_cast<std::size_t>(exit)];
    waiting = chained(waiting, site);
  }

  // A jump back takes its short form where it can; one forward waits with a rel32.
  void jump_to(std::uint32_t target) {
    if (const std::optional<std::size_t> start = emitted_start(target))
      code_.jump_back(*start);
    else
      wait_at(code_.jump(), target);
  }
  void jump_to_if(Condition condition, std::uint32_t target) {
    if (const std::optional<std::size_t> start = emitted_start(target))
      code_.jump_back_if(condition, *start);
    else
      wait_at(code_.jump_if(condition), target);
  }
  void exit_if(Condition condition, Exit exit) { exit_at(code_.jump_if(condition), exit); }
  void finish(RunEnding ending) {
    code_.set_eax(static_cast<std::int32_t>(ending));
    end_jumps_ = chained(end_jumps_, code_.jump());
  }

  // Emits the tests of "p + low and p + high are on the tape" and returns the jumps taken
  // when they fail. The pointer is on the tape between operations, so offset 0 needs no test.
  // The pointer indexes for which p + low and p + high are both on the tape; empty when
  // lowest > highest.
  struct PointerRange {
    std::int64_t lowest;
    std::int64_t highest;
  };
  static PointerRange pointer_range(std::int32_t low, std::int32_t high) {
    return {std::max<std::int64_t>(0, -std::int64_t{low}),
            std::min<std::int64_t>(TAPE_LAST_CELL, TAPE_LAST_CELL - std::int64_t{high})};
  }

  OffTapeJumps jumps_off_tape(std::int32_t low, std::int32_t high) {
    const auto [lowest, highest] = pointer_range(low, high);
    OffTapeJumps jumps;
    if (lowest > highest) {
      jumps.add(code_.jump());
      return jumps;
    }
    if (lowest > 0) {
      code_.compare_pointer(address_of_cell(lowest));
      jumps.add(code_.jump_if(Condition::Below));
    }
    if (highest < TAPE_LAST_CELL) {
      code_.compare_pointer(address_of_cell(highest));
      jumps.add(code_.jump_if(Condition::Above));
    }
    return jumps;
  }

  std::uint32_t address_of_cell(std::int64_t index) const {
    return static_cast<std::uint32_t>(tape_address_ + static_cast<std::uint64_t>(index));
  }

  void exit_unless_on_tape(std::int32_t low, std::int32_t high) {
    for (const std::size_t site : jumps_off_tape(low, high)) exit_at(site, Exit::TapeOverflow);
  }

  // Whether the multiply group that `program_[head]` starts sets cells besides its own, or is
  // no well-formed group: anything but additions straight up to the clear of its factor's
  // cell. Asked of every head, so it walks the group once and builds nothing.
  bool settles_cells(std::size_t head) const {
    const std::size_t clear = program_[head].target;
    if (clear <= head || clear >= program_.size()) return true;
    for (std::size_t at = head + 1; at < clear; ++at) {
      if (program_[at].code != Opcode::MultiplyAdd) return true;
    }
    return program_[clear].code != Opcode::Set || program_[clear].offset != program_[head].offset;
  }

  // With a zero factor the additions add nothing, so only settings need a branch.
  [[gnu::always_inline]] void load_factor(const Operation& head) {
    const int cell = cells_.find(head.offset);
    if (cell < 0)
      code_.load_cell(head.offset);
    else
      code_.register_to_eax(cell);
    if ((jump_targets_[static_cast<std::size_t>(&head - program_.data())] & SETTLES_CELLS) != 0) {
      code_.test_eax();
      jump_to_if(Condition::Equal, head.target);
    }
  }

  // Copied passes call it too; kept inline in the loop over the program, whose speed is most
  // of what generating code costs.
  [[gnu::always_inline]] void emit(const Operation& operation) {
    // The operations of multiply groups, most of a large program, are told apart by
    // compares first: the switch's one jump through a table mispredicts more often.
    if (operation.code == Opcode::MultiplyAdd) {
      emit_multiply_add(operation);
      return;
    }
    if (operation.code == Opcode::Set) {
      emit_set(operation);
      return;
    }
    if (operation.code == Opcode::Multiply) {
      load_factor(operation);
      return;
    }
    switch (operation.code) {
      case Opcode::Add: emit_add(operation); break;
      case Opcode::Set: emit_set(operation); break;
      case Opcode::Move:
        exit_unless_on_tape(operation.low, operation.high);
        move_pointer(operation.offset);
        break;
      case Opcode::Check: exit_unless_on_tape(operation.low, operation.high); break;
      case Opcode::Output: emit_output(operation); break;
      case Opcode::Input: emit_input(operation); break;
      case Opcode::LoopStart:
        emit_loop_test(operation);
        jump_to_if(Condition::Equal, operation.target);
        break;
      case Opcode::LoopEnd: emit_loop_end(operation); break;
      case Opcode::StaticLoop: emit_static_loop(operation); break;
      case Opcode::Jump: jump_to(operation.target); break;
      case Opcode::JumpIfAbove:
        exit_unless_on_tape(operation.low, operation.high);
        if (operation.offset != 0) move_pointer(operation.offset);
        code_.compare_cell(0, operation.value);
        jump_to_if(Condition::Above, operation.target);
        break;
      case Opcode::Multiply: load_factor(operation); break;
      case Opcode::MultiplyChecked:
        // Off the tape only matters when the loop would run; testing the range first keeps
        // the common path free of a branch on the cell's value.
        far_paths_.push_back({jumps_off_tape(operation.low, operation.high), operation.offset, operation.target});
        load_factor(operation);
        break;
      case Opcode::MultiplyAdd: emit_multiply_add(operation); break;
      case Opcode::Scan:
        cells_.forget();
        emit_scan(operation.offset);
        break;
      case Opcode::Unbalanced:
        exit_unless_on_tape(operation.low, operation.high);
        finish(RunEnding::UnbalancedBrackets);
        break;
      case Opcode::Halt:
        exit_unless_on_tape(operation.low, operation.high);
        if (operation.offset != 0) move_pointer(operation.offset);
        finish(RunEnding::Finished);
        break;
    }
  }

  // A cell in a register stays there; otherwise the memory is changed in place unless the
  // straight-line code after it reads the cell again.
  void emit_add(const Operation& add) {
    int cell = cells_.find(add.offset);
    if (cell < 0 && !read_again(add.offset)) {
      code_.add_cell(add.offset, add.value);
      return;
    }
    if (cell < 0) {
      cell = cells_.take(add.offset);
      code_.load_register(cell, add.offset);
    }
    code_.add_register(cell, add.value);
    store_unless_stored_again(cell, add.offset);
  }

  void emit_set(const Operation& set) {
    int cell = cells_.find(set.offset);
    if (cell < 0 && !read_again(set.offset)) {
      code_.set_cell(set.offset, set.value);
      return;
    }
    if (cell < 0) cell = cells_.take(set.offset);
    code_.set_register(cell, set.value);
    store_unless_stored_again(cell, set.offset);
  }

  // Only in the copies of a moving loop's pass, where it pays back what the look-ahead costs.
  void store_unless_stored_again(int cell, std::int32_t offset) {
    if (!copy_.active || !stored_again(cell, offset)) code_.store_register(cell, offset);
  }

  // Past the last of the next `look_ahead` operations that no jump lands on: how far the
  // straight-line code after the current operation reaches, as far as it is looked at.
  std::size_t straight_line_end(std::size_t look_ahead) const {
    const std::size_t end = std::min(program_.size(), current_ + look_ahead + 1);
    std::size_t index = current_ + 1;
    while (index < end && !is_jump_target(index)) ++index;
    return index;
  }

  // Whether the store of cell(offset) from register `cell` may be left to a later one: the
  // straight-line code after the current operation changes the cell again in that register
  // and stores it before anything could see the memory. No jump lands on it, no branch
  // leaves it, it reads the cell only from the register, and it takes too few registers
  // for that one to be reused.
  bool stored_again(int cell, std::int32_t offset) const {
    constexpr std::size_t LOOK_AHEAD = 8;
    int takes_left = cells_.takes_sparing(cell);
    std::int64_t held = offset;
    const std::size_t end = straight_line_end(LOOK_AHEAD);
    for (std::size_t index = current_ + 1; index < end; ++index) {
      const Operation& operation = program_[index];
      switch (operation.code) {
        case Opcode::Add:
        case Opcode::Set:
          if (operation.offset == held) return true;
          if (--takes_left < 0) return false;
          break;
        case Opcode::MultiplyAdd:
          if (operation.offset == held) return true;
          break;
        case Opcode::Multiply:
          // A group that branches past its additions has its clear marked as a jump target.
          if (is_jump_target(operation.target)) return false;
          break;
        case Opcode::Move:
          if (operation.low != 0 || operation.high != 0) return false;
          held -= operation.offset;
          break;
        default: return false;
      }
    }
    return false;
  }

  // A call clobbers the registers that hold cells, so their copies are forgotten after it.
  void emit_output(const Operation& output) {
    exit_unless_on_tape(output.low, output.high);
    code_.load_cell_argument(output.offset);
    code_.io_argument();
    code_.call(address_of(&output_byte));
    cells_.forget();
    code_.test_eax();
    exit_if(Condition::Equal, Exit::OutputFailed);
  }

  void emit_input(const Operation& input) {
    exit_unless_on_tape(input.low, input.high);
    code_.io_argument();
    code_.call(address_of(&input_byte));
    cells_.forget();
    code_.store_cell(input.offset);
  }

  void emit_loop_end(const Operation& loop_end) {
    if (tests_only_its_move(loop_end)) {
      if (jumps_back_to_plain_move(loop_end))
        emit_loop_end_past_move(loop_end);
      else
        emit_loop_end_on_spare_bytes(loop_end);
      return;
    }
    emit_loop_test(loop_end);
    jump_to_if(Condition::NotEqual, loop_end.target);
  }

  void emit_static_loop(const Operation& loop) {
    if (ends_pass_of_moving_loop() && pass_stops_on_spare_bytes(loop)) {
      if (const int copies = copies_of_pass(); copies != 0)
        emit_copied_passes_on_spare_bytes(loop, copies);
      else
        emit_next_pass_test_on_spare_bytes(loop);
      return;
    }
    if (!zero_flag_holds_cell(0)) compare_cell_zero(0);
    jump_to_if(Condition::Equal, loop.target);
    if (ends_pass_of_moving_loop()) {
      if (const std::optional<SharedTests> shared = passes_sharing_tests())
        emit_passes_sharing_tests(loop, *shared);
      else
        emit_next_pass_test(loop);
      return;
    }
    for (const std::size_t site : jumps_off_tape(loop.low, loop.high)) {
      jump_at(site, loop.alternative);
    }
  }

  // Adds the factor in al (times the value, in cl) to the cell; 1 and -1 need no multiply.
  [[gnu::always_inline]] void emit_multiply_add(const Operation& multiply_add) {
    const int cell = cells_.find(multiply_add.offset);
    if (multiply_add.value == 1) {
      if (cell < 0)
        code_.add_al_to_cell(multiply_add.offset);
      else
        code_.add_al_to_register(cell);
    } else if (multiply_add.value == 255) {
      if (cell < 0)
        code_.subtract_al_from_cell(multiply_add.offset);
      else
        code_.subtract_al_from_register(cell);
    } else {
      code_.multiply_eax_into_ecx(multiply_add.value);
      if (cell < 0)
        code_.add_cl_to_cell(multiply_add.offset);
      else
        code_.add_cl_to_register(cell);
    }
    if (cell >= 0) store_unless_stored_again(cell, multiply_add.offset);
  }

  // Whether the zero flag already tells whether cell(offset) is 0: the operation just
  // emitted added to that cell, and no jump lands between the two.
  bool zero_flag_holds_cell(std::int32_t offset) const {
    if (current_ == 0 || flags_lost_ || is_jump_target(current_)) return false;
    const Operation& before = program_[current_ - 1];
    return before.code == Opcode::Add && before.offset == offset;
  }

  // Moves the pointer as a loop bracket does and leaves in the zero flag whether the cell
  // is 0; the flags of an addition to that cell need no second look at the memory.
  void emit_loop_test(const Operation& operation) {
    const bool tested = operation.low < 0 || operation.high > 0;
    if (!tested && zero_flag_holds_cell(operation.offset)) {
      if (operation.offset != 0) {
        code_.move_pointer_keeping_flags(operation.offset);
        cells_.shift(operation.offset);
      }
      return;
    }
    exit_unless_on_tape(operation.low, operation.high);
    if (operation.offset != 0) move_pointer(operation.offset);
    compare_cell_zero(0);
  }

  // Whether the LoopEnd being emitted tests no cell but the one it moves to: its test is
  // one-sided and reaches just that far, and since the last test its stretch changed only
  // the cell under the pointer, which is on the tape.
  bool tests_only_its_move(const Operation& loop_end) const {
    const std::int32_t offset = loop_end.offset;
    if (offset == 0 || offset < -static_cast<std::int32_t>(SPARE_TAPE_BYTES) ||
        offset > static_cast<std::int32_t>(SPARE_TAPE_BYTES)) {
      return false;
    }
    if (loop_end.low != std::min(offset, 0) || loop_end.high != std::max(offset, 0)) return false;
    for (std::size_t index = current_; index-- > 0;) {
      const Operation& operation = program_[index];
      if (operation.code == Opcode::Add || operation.code == Opcode::Set) {
        if (operation.offset != 0) return false;
        continue;
      }
      return !has(operation.code, MULTIPLY_HEAD) && !has(operation.code, IN_MULTIPLY_GROUP);
    }
    return true;
  }

  // Such a loop end moves first and tests the pointer only when the loop ends: the spare
  // bytes are zero while the run goes on, so a move past either end of the tape finds a 0
  // there and leaves the loop, and the test after it reports the error before anything
  // else happens. A pass that stays on the tape costs one branch instead of two.
  void emit_loop_end_on_spare_bytes(const Operation& loop_end) {
    move_pointer(loop_end.offset);
    compare_cell_zero(0);
    if (unrolls_pass(loop_end)) {
      emit_unrolled_passes_on_spare_bytes(loop_end);
      return;
    }
    jump_to_if(Condition::NotEqual, loop_end.target);
    exit_if_moved_off_tape(loop_end.offset);
  }

  // Such a loop whose pass is a change or two of its own cell runs passes laid out one after
  // another, each leaving on its own zero: the exit of a walk of a few passes, which varies
  // with the cells, is told by which branch it is rather than by how often one was taken,
  // and that predicts it better.
  static constexpr int UNROLLED_PASSES = 4;
  static constexpr std::size_t LONGEST_UNROLLED_PASS = 2;

  bool unrolls_pass(const Operation& loop_end) const {
    if (copy_.active || loop_end.target >= current_ || current_ - loop_end.target > LONGEST_UNROLLED_PASS) return false;
    for (std::size_t index = loop_end.target; index < current_; ++index) {
      const Operation& operation = program_[index];
      if ((operation.code != Opcode::Add && operation.code != Opcode::Set) || operation.offset != 0) return false;
      if (index > loop_end.target && is_jump_target(index)) return false;
    }
    return true;
  }

  // The flags tell whether the cell the first pass moved to is 0. Each pass after it takes at
  // most 18 bytes (two changes of 3, a move of 7, a compare of 3, a jump of 2), so the jumps
  // out of them are short.
  void emit_unrolled_passes_on_spare_bytes(const Operation& loop_end) {
    std::size_t out[UNROLLED_PASSES - 1];
    // The copies change the cells in memory, which any copy in a register would miss.
    cells_.forget();
    for (std::size_t& site : out) {
      site = code_.short_jump_if(Condition::Equal);
      for (std::size_t index = loop_end.target; index < current_; ++index) {
        const Operation& change = program_[index];
        if (change.code == Opcode::Add)
          code_.add_cell(0, change.value);
        else
          code_.set_cell(0, change.value);
      }
      code_.move_pointer(loop_end.offset);
      code_.compare_cell_zero(0);
    }
    jump_to_if(Condition::NotEqual, loop_end.target);
    for (const std::size_t site : out) code_.patch_short(site, code_.size());
    exit_if_moved_off_tape(loop_end.offset);
  }

  // Whether the loop end's jump back lands on a move with no range test, whose code is just
  // the move, emitted already outside any copied pass.
  bool jumps_back_to_plain_move(const Operation& loop_end) const {
    if (copy_.active || loop_end.target >= current_) return false;
    const Operation& move = program_[loop_end.target];
    if (move.code != Opcode::Move || move.low < 0 || move.high > 0) return false;
    const std::int64_t both = std::int64_t{loop_end.offset} + move.offset;
    return both >= INT32_MIN && both <= INT32_MAX;
  }

  // The loop end and the move its jump lands on change the pointer once: the loop goes on
  // past the move with the pointer where the move takes it, and only leaving undoes the
  // move. Each pass waits on the chain of the pointer's changes, one link shorter now.
  void emit_loop_end_past_move(const Operation& loop_end) {
    const std::int32_t offset = loop_end.offset;
    const std::int32_t move = program_[loop_end.target].offset;
    const int cell = cells_.find(offset);
    if (cell < 0) code_.load_cell(offset);
    code_.move_pointer_keeping_flags(offset + move);
    if (cell < 0)
      code_.test_eax();
    else
      code_.test_register(cell);
    code_.jump_back_if(Condition::NotEqual, starts_[loop_end.target] + x86::Assembler::move_pointer_size(move));
    code_.move_pointer_keeping_flags(-move);
    cells_.shift(offset);
    exit_if_moved_off_tape(offset);
  }

  // After a loop whose last move may have left the tape onto the zero spare bytes: the error,
  // reported before anything else happens.
  void exit_if_moved_off_tape(std::int32_t last_move) {
    if (last_move < 0) {
      code_.compare_pointer(address_of_cell(0));
      exit_if(Condition::Below, Exit::TapeOverflow);
    } else {
      code_.compare_pointer(address_of_cell(TAPE_LAST_CELL));
      exit_if(Condition::Above, Exit::TapeOverflow);
    }
  }

  // Whether the straight-line code after the current operation uses cell(offset) again
  // before a jump target, a call or a scan would forget its copy; only then is a register
  // worth its load.
  static constexpr unsigned READS_CELL_AT_OFFSET =
      1U << static_cast<unsigned>(Opcode::Add) | 1U << static_cast<unsigned>(Opcode::Set) |
      1U << static_cast<unsigned>(Opcode::Multiply) | 1U << static_cast<unsigned>(Opcode::MultiplyChecked) |
      1U << static_cast<unsigned>(Opcode::MultiplyAdd);
  static_assert(OPCODE_COUNT <= 32);

  bool read_again(std::int32_t offset) const {
    constexpr std::size_t LOOK_AHEAD = 16;
    std::int64_t cell = offset;
    // Stops at straight_line_end(LOOK_AHEAD), found on the way rather than beforehand.
    const std::size_t end = std::min(program_.size(), current_ + LOOK_AHEAD + 1);
    for (std::size_t index = current_ + 1; index < end && !is_jump_target(index); ++index) {
      const Operation& operation = program_[index];
      // Most of what follows a change is changes: one test for all of them, which a switch
      // through a table of places would often mispredict.
      if (((1U << static_cast<unsigned>(operation.code)) & READS_CELL_AT_OFFSET) != 0) {
        if (operation.offset == cell) return true;
        continue;
      }
      switch (operation.code) {
        case Opcode::StaticLoop:
          if (cell == 0) return true;
          break;
        case Opcode::Move:
        case Opcode::LoopStart:
        case Opcode::LoopEnd:
          cell -= operation.offset;
          if (operation.code != Opcode::Move && cell == 0) return true;
          break;
        case Opcode::Check: break;
        default: return false;
      }
    }
    return false;
  }

  // Whether the StaticLoop being emitted is the next-pass test of a moving loop whose jump
  // back nothing else lands on.
  bool ends_pass_of_moving_loop() const {
    const std::optional<MovingPassEnd> end = moving_pass_end_at(program_, current_);
    return end && !is_jump_target(end->jump);
  }

  // Whether the moving loop's next pass may start after testing only its cell: its test
  // reaches just the cell the pass end moved to, within the spare bytes, and the pass
  // changes no cell on the side it moves towards. Its other side lies where the pass
  // before it has been, on the tape.
  bool pass_stops_on_spare_bytes(const Operation& test) const {
    if (current_ == 0 || flags_lost_ || is_jump_target(current_)) return false;
    const Operation& move = program_[current_ - 1];
    if (move.code != Opcode::Move || is_jump_target(current_ - 1)) return false;
    const std::int32_t distance = move.offset;
    if (distance == 0 || distance < -static_cast<std::int32_t>(SPARE_TAPE_BYTES) ||
        distance > static_cast<std::int32_t>(SPARE_TAPE_BYTES)) {
      return false;
    }
    if (test.low != std::min(distance, 0) || test.high != std::max(distance, 0)) return false;
    const std::uint32_t again = program_[current_ + 1].target;
    for (std::size_t index = again; index + 1 < current_; ++index) {
      const Operation& operation = program_[index];
      switch (operation.code) {
        case Opcode::Add:
        case Opcode::Set:
        case Opcode::Multiply:
        case Opcode::MultiplyAdd: break;
        default: return false;
      }
      if (distance < 0 ? operation.offset < 0 : operation.offset > 0) return false;
    }
    return true;
  }

  // A pass end that left the tape finds a zero spare byte there and leaves the loop, and
  // the test on the way out reports the error before anything else happens: a pass costs
  // one branch, on its cell.
  void emit_next_pass_test_on_spare_bytes(const Operation& test) {
    const std::uint32_t again = program_[current_ + 1].target;
    folded_jump_ = true;
    compare_cell_zero(0);
    jump_to_if(Condition::NotEqual, again);
    exit_if_moved_off_tape(program_[current_ - 1].offset);
    jump_to(test.target);
  }

  // A moving loop's pass laid out again, one copy after another, runs that many passes
  // between two range tests or two jumps back: four copies of a short pass, two of a longer
  // one, none past a length (in operations) that would make the code large for little gain.
  static constexpr int MOST_COPIES = 4;
  static constexpr std::size_t LONGEST_PASS_IN_FOUR = 16;
  static constexpr std::size_t LONGEST_PASS_IN_TWO = 48;

  // Copies of the pass run one after another, each testing its cell: the loop jumps back
  // once per `copies` passes. The pass only changes cells, so the copies leave the pointer
  // where the group began and the last one moves it by all their moves at once; a copy that
  // ends the loop catches the pointer up on its way out.
  void emit_copied_passes_on_spare_bytes(const Operation& test, int copies) {
    const std::size_t move = current_ - 1;
    const std::size_t first = program_[current_ + 1].target;
    folded_jump_ = true;
    const std::int32_t distance = program_[move].offset;
    const std::optional<MultiplyGroup> shift = shifting_pass(first, move);
    std::size_t leave[MOST_COPIES];
    std::int32_t lead_at_leave[MOST_COPIES] = {};
    compare_cell_zero(0);
    leave[0] = code_.jump_if(Condition::Equal);
    const std::size_t group = code_.size();
    cells_.forget();
    for (int pass = 0; pass < copies; ++pass) {
      if (shift) {
        emit_shifting_copy(*shift, distance);
        if (pass + 1 == copies) catch_up_pointer();
      } else {
        emit_pass_copy_moving_once(first, move, pass + 1 == copies);
      }
      compare_cell_zero(0);
      if (pass + 1 < copies) {
        leave[pass + 1] = code_.jump_if(Condition::Equal);
        lead_at_leave[pass + 1] = code_.pointer_lead();
      }
    }
    code_.jump_back_if(Condition::NotEqual, group);
    // A shifting copy leaves its factor's cell to the next copy, which stores into it; the
    // copy that ends the loop clears it on the way out.
    const std::int32_t left_to_clear = shift ? program_[shift->head].offset - distance : 0;
    if (shift) code_.set_cell(left_to_clear, 0);
    const std::size_t out = code_.size();
    code_.patch(leave[0], out);
    cells_.forget();
    exit_if_moved_off_tape(distance);
    jump_to(test.target);
    for (int pass = 1; pass < copies; ++pass) {
      code_.patch(leave[pass], code_.size());
      code_.move_pointer(lead_at_leave[pass]);
      if (shift) code_.set_cell(left_to_clear, 0);
      code_.jump_back(out);
    }
  }

  // Whether the moving loop's pass from `first` to its Move is one multiply group that sets
  // no cells and clears its factor's cell (not the one the next test reads), adding once to
  // the cell that the pass before it cleared (the factor's cell less the distance): a pass
  // that shifts a value along the tape by one pass. Its copies then store into that cell
  // rather than add, and leave their own clear to the next copy's store.
  std::optional<MultiplyGroup> shifting_pass(std::size_t first, std::size_t move) const {
    if (program_[first].code != Opcode::Multiply) return std::nullopt;
    const std::optional<MultiplyGroup> group = multiply_group_at(program_, first);
    if (!group || group->setting_count() != 0 || group->clear + 1 != move) return std::nullopt;
    const Operation& clear = program_[group->clear];
    const std::int64_t factor = program_[first].offset;
    const std::int64_t distance = program_[move].offset;
    if (clear.value != 0 || factor == distance) return std::nullopt;
    int into_cleared = 0;
    for (std::size_t at = group->head + 1; at < group->settings; ++at) {
      const std::int64_t offset = program_[at].offset;
      if (offset == factor) return std::nullopt;
      if (offset == factor - distance) ++into_cleared;
    }
    if (into_cleared != 1) return std::nullopt;
    return group;
  }

  // One copy of a shifting pass, its move folded into the cells' addresses: the factor in
  // al, stored into the cell known to be 0, added to the others; its own cell not cleared.
  void emit_shifting_copy(const MultiplyGroup& group, std::int32_t distance) {
    const std::int32_t factor = program_[group.head].offset;
    code_.load_cell(factor);
    for (std::size_t at = group.head + 1; at < group.settings; ++at) {
      const Operation& addition = program_[at];
      if (addition.offset != factor - distance) {
        emit_multiply_add(addition);
      } else if (addition.value == 1) {
        code_.store_cell(addition.offset);
      } else {
        code_.multiply_eax_into_ecx(addition.value);
        code_.store_cl_to_cell(addition.offset);
      }
    }
    code_.set_pointer_lead(code_.pointer_lead() + distance);
  }

  // Emits a copy of a pass that only changes cells with its moves folded into the cells'
  // addresses; the last copy of a group moves the pointer by them all.
  void emit_pass_copy_moving_once(std::size_t first, std::size_t move, bool last) {
    moves_folded_ = true;
    emit_pass_copy(first, move);
    moves_folded_ = false;
    if (last) catch_up_pointer();
  }

  // Moves rbx to the pointer that the cells were addressed from.
  void catch_up_pointer() {
    const std::int32_t lead = code_.pointer_lead();
    if (lead == 0) return;
    code_.set_pointer_lead(0);
    code_.move_pointer(lead);
  }

  // The test and the jump back as one branch taken while the next pass stays on the tape.
  void emit_next_pass_test(const Operation& test) {
    const std::uint32_t again = program_[current_ + 1].target;
    folded_jump_ = true;
    const auto [lowest, highest] = pointer_range(test.low, test.high);
    if (lowest > highest) {
      jump_to(test.alternative);
      return;
    }
    if (lowest > 0) {
      code_.compare_pointer(address_of_cell(lowest));
      jump_to_if(Condition::AboveOrEqual, again);
    } else if (highest < TAPE_LAST_CELL) {
      code_.compare_pointer(address_of_cell(highest));
      jump_to_if(Condition::BelowOrEqual, again);
    } else {
      jump_to(again);
      return;
    }
    jump_to(test.alternative);
  }

  // How many times the pass of the moving loop whose next-pass test is being emitted is laid
  // out again after it, 0 when it is not: it must end in a Move and hold nothing whose code
  // depends on where it is emitted (a static loop's test folds the jump after it; a far path
  // comes back to its original).
  int copies_of_pass() const {
    const std::size_t move = current_ - 1;
    const std::size_t first = program_[current_ + 1].target;
    if (program_[move].code != Opcode::Move || first > move || move - first > LONGEST_PASS_IN_TWO) return 0;
    for (std::size_t index = first; index < move; ++index) {
      const Opcode code = program_[index].code;
      if (code == Opcode::StaticLoop || code == Opcode::MultiplyChecked || code == Opcode::Scan) return 0;
    }
    return move - first > LONGEST_PASS_IN_FOUR ? 2 : MOST_COPIES;
  }

  // How far the pass from `first` to its final Move moves the pointer, following either every
  // forward branch or none: every pass moves by the same distance, so both ways agree, or the
  // pass is not copied.
  std::optional<std::int64_t> pass_distance(std::size_t first, std::size_t move) const {
    std::int64_t ways[2] = {0, 0};
    for (int way = 0; way < 2; ++way) {
      std::size_t index = first;
      while (index < move) {
        const Operation& operation = program_[index];
        if (moves_pointer(operation.code)) ways[way] += operation.offset;
        const bool branches =
            way == 1 && (operation.code == Opcode::LoopStart || operation.code == Opcode::JumpIfAbove);
        if (operation.code != Opcode::Jump && !branches) {
          ++index;
          continue;
        }
        if (operation.target <= index || operation.target > move) return std::nullopt;
        index = operation.target;
      }
    }
    if (ways[0] != ways[1]) return std::nullopt;
    return ways[0] + program_[move].offset;
  }

  static bool moves_pointer(Opcode code) {
    return code == Opcode::Move || code == Opcode::LoopStart || code == Opcode::LoopEnd || code == Opcode::JumpIfAbove;
  }

  // The pointer indexes from which the next `copies` passes, each moving by `distance`, stay
  // on the tape: the next pass's test, stretched by the moves of the passes after it. Empty
  // when the moves go the way the test does not look.
  PointerRange group_pointer_range(std::int64_t distance, int copies) const {
    const Operation& test = program_[current_];
    if (distance > 0 ? test.low != 0 : test.high != 0) return {1, 0};
    const std::int64_t stretch = distance * (copies - 1);
    const std::int64_t low = std::int64_t{test.low} + std::min<std::int64_t>(stretch, 0);
    const std::int64_t high = std::int64_t{test.high} + std::max<std::int64_t>(stretch, 0);
    return {std::max<std::int64_t>(0, -low), std::min<std::int64_t>(TAPE_LAST_CELL, TAPE_LAST_CELL - high)};
  }

  // How the passes may share their range tests: the pass distance and the copies.
  struct SharedTests {
    std::int64_t distance;
    int copies;
  };
  std::optional<SharedTests> passes_sharing_tests() const {
    const int copies = copies_of_pass();
    if (copies == 0) return std::nullopt;
    const std::optional<std::int64_t> distance = pass_distance(program_[current_ + 1].target, current_ - 1);
    if (!distance || *distance == 0 || *distance < -TAPE_LAST_CELL || *distance > TAPE_LAST_CELL) return std::nullopt;
    const PointerRange range = group_pointer_range(*distance, copies);
    if (range.lowest > range.highest) return std::nullopt;
    return SharedTests{*distance, copies};
  }

  // While the next passes stay on the tape, they run from copies of the pass with one range
  // test for all of them; each copy still tests its cell. Near the end of the tape the passes
  // go back to one test each, so an error is found where it always was.
  void emit_passes_sharing_tests(const Operation& test, SharedTests shared) {
    const std::size_t move = current_ - 1;
    const std::size_t first = program_[current_ + 1].target;
    const bool forward = shared.distance > 0;
    const auto [lowest, highest] = group_pointer_range(shared.distance, shared.copies);
    const std::uint32_t bound = address_of_cell(forward ? highest : lowest);
    folded_jump_ = true;
    code_.compare_pointer(bound);
    const std::size_t to_single = code_.jump_if(forward ? Condition::Above : Condition::Below);
    const std::size_t group = code_.size();
    cells_.forget();
    for (int pass = 0; pass < shared.copies; ++pass) {
      emit_pass_copy(first, move);
      compare_cell_zero(0);
      jump_to_if(Condition::Equal, test.target);
    }
    code_.compare_pointer(bound);
    code_.jump_back_if(forward ? Condition::BelowOrEqual : Condition::AboveOrEqual, group);
    code_.patch(to_single, code_.size());
    cells_.forget();
    emit_next_pass_test(test);
  }

  // Emits program[first..move] again; its jumps to operations in that span land in the copy.
  void emit_pass_copy(std::size_t first, std::size_t move) {
    const std::size_t test = current_;
    copy_starts_.assign(move - first + 1, 0);
    copy_waiting_.assign(move - first + 1, 0);
    copy_ = {true, first, move, test};
    for (std::size_t index = first; index <= move; ++index) {
      // Until now the copy's start held the jumps waiting for it.
      resolve(copy_waiting_[index - first], code_.size());
      copy_starts_[index - first] = code_.size();
      current_ = index;
      // What comes just before a copy's first operation is not the operation before it.
      flags_lost_ = index == first;
      if (is_jump_target(index)) cells_.forget();
      emit(program_[index]);
    }
    copy_.active = false;
    current_ = test;
    flags_lost_ = true;
  }

  void move_pointer(std::int32_t delta) {
    if (moves_folded_)
      code_.set_pointer_lead(code_.pointer_lead() + delta);
    else
      code_.move_pointer(delta);
    cells_.shift(delta);
  }

  // Sets the zero flag as cell(offset) is 0, from its register where it has one.
  void compare_cell_zero(std::int32_t offset) {
    const int cell = cells_.find(offset);
    if (cell < 0)
      code_.compare_cell_zero(offset);
    else
      code_.test_register(cell);
  }

  void emit_scan(std::int32_t step) {
    if (step == 1 || step == -1) {
      code_.scan_arguments(step);
      code_.call(address_of(&scan_tape));
      code_.test_rax();
      exit_if(Condition::Sign, Exit::TapeOverflow);
      code_.pointer_from_index_in_rax();
      return;
    }
    const std::int64_t distance = step < 0 ? -std::int64_t{step} : step;
    if (distance > static_cast<std::int64_t>(SPARE_TAPE_BYTES)) {
      emit_checked_scan(step);
      return;
    }
    // The spare bytes are zero while the run goes on (only a stretch that is about to fail
    // writes there), so the first cell past either end stops the scan: one test after it
    // tells whether the pointer left the tape. Most scans are short, and a plain loop of one
    // step a pass predicts them best; one that goes on for a few passes goes on 32 bytes at a
    // time. Not from the start: a wide read of cells just written one by one would wait for
    // the writes to drain.
    constexpr std::int32_t PASSES_BEFORE_WIDE = 4;
    const bool wide = wide_scans_ && distance <= 16;
    // Its jumps inside are short: the whole scan takes less than 100 bytes, its moves at most
    // 7 each, and no pointer lead is set in it.
    code_.compare_cell_zero(0);
    const std::size_t skip = code_.short_jump_if(Condition::Equal);
    std::size_t found[PASSES_BEFORE_WIDE];
    for (std::int32_t pass = 0; pass < PASSES_BEFORE_WIDE; ++pass) {
      code_.move_pointer(step);
      code_.compare_cell_zero(0);
      found[pass] = code_.short_jump_if(Condition::Equal);
    }
    if (wide) {
      emit_wide_scan(step);
    } else {
      const std::size_t again = code_.size();
      code_.move_pointer(step);
      code_.compare_cell_zero(0);
      code_.jump_back_if(Condition::NotEqual, again);
    }
    for (const std::size_t site : found) code_.patch_short(site, code_.size());
    code_.compare_pointer(address_of_cell(step > 0 ? TAPE_LAST_CELL : 0));
    exit_if(step > 0 ? Condition::Above : Condition::Below, Exit::TapeOverflow);
    code_.patch_short(skip, code_.size());
  }

  // Moves to the first zero cell on the step's grid, testing 32 bytes at once with a mask
  // that picks the grid's cells.
  void emit_wide_scan(std::int32_t step) {
    const std::int32_t distance = step < 0 ? -step : step;
    const std::int32_t per_round = 31 / distance + 1;
    std::uint32_t mask = 0;
    for (std::int32_t cell = 0; cell < per_round; ++cell) {
      mask |= std::uint32_t{1} << (step > 0 ? cell * distance : 31 - cell * distance);
    }
    code_.zero_ymm0();
    const std::size_t again = code_.size();
    code_.zero_bytes_of_cells(step > 0 ? 0 : -31);
    code_.and_eax(mask);
    const std::size_t found = code_.short_jump_if(Condition::NotEqual);
    code_.move_pointer(per_round * step);
    code_.jump_back(again);
    code_.patch_short(found, code_.size());
    if (step > 0) {
      code_.lowest_bit_of_eax();
      code_.pointer_plus_rcx(0);
    } else {
      code_.highest_bit_of_eax();
      code_.pointer_plus_rcx(-31);
    }
    code_.leave_vector_state();
  }

  void emit_checked_scan(std::int32_t step) {
    code_.compare_cell_zero(0);
    const std::size_t skip = code_.jump_if(Condition::Equal);
    const std::size_t again = code_.size();
    code_.move_pointer(step);
    code_.compare_pointer(address_of_cell(step > 0 ? TAPE_LAST_CELL : 0));
    exit_if(step > 0 ? Condition::Above : Condition::Below, Exit::TapeOverflow);
    code_.compare_cell_zero(0);
    code_.jump_back_if(Condition::NotEqual, again);
    code_.patch(skip, code_.size());
  }

  // A multiply loop whose range is off the tape: an error if it would run, else skipped.
  struct FarPath {
    OffTapeJumps sites;
    std::int32_t offset;
    std::uint32_t skip;
  };

  std::span<const Operation> program_;  // held as its start and size, which the loops read often
  std::uint32_t tape_address_;
  bool wide_scans_;  // 32-byte vector compares (AVX2) are available
  x86::Assembler code_;
  StageVector<std::uint32_t> starts_;  // where each operation's code starts, once emitted
  // Operations that some jump lands on hold JUMPED_TO, those a loop's end jumps back to LOOP_HEAD
  // as well. A multiply group's head holds SETTLES_CELLS when settles_cells() holds for it,
  // worked out once for both walks.
  static constexpr std::uint8_t JUMPED_TO = 1;
  static constexpr std::uint8_t LOOP_HEAD = 2;
  static constexpr std::uint8_t SETTLES_CELLS = 4;
  StageVector<std::uint8_t> jump_targets_;
  bool is_jump_target(std::size_t index) const { return (jump_targets_[index] & (JUMPED_TO | LOOP_HEAD)) != 0; }
  std::size_t current_ = 0;                                               // the operation being emitted
  std::uint32_t exit_jumps_[static_cast<std::size_t>(Exit::Count)] = {};  // the jumps waiting for each exit
  std::vector<FarPath> far_paths_;
  std::uint32_t end_jumps_ = 0;  // the jumps waiting for the end
  CellCache cells_;
  bool folded_jump_ = false;   // the operation after this one is a jump already made
  bool flags_lost_ = false;    // code since the operation before this one set the flags
  bool moves_folded_ = false;  // moves change where the cells are addressed from, not rbx
  // The pass being copied: its operations, and the operation that emission resumes at.
  struct PassCopy {
    bool active = false;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t resume = 0;
  };
  PassCopy copy_;
  std::vector<std::size_t> copy_starts_;     // where each operation of a copied pass begins
  std::vector<std::uint32_t> copy_waiting_;  // the jumps waiting for each of them, chained
};

}  // namespace

std::optional<NativeCode> generate_native_code(const Program& program, std::uint32_t tape_address) {
#if defined(__x86_64__) && defined(__GNUC__)
  const bool wide_scans = __builtin_cpu_supports("avx2");
#else
  const bool wide_scans = false;
#endif
  try {
    return Generator(program, tape_address, wide_scans).generate();
  } catch (const x86::CodeTooLarge&) {
    return std::nullopt;
  }
}

}  // namespace plix
