#include "interp/compile.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>

#include "common/limits.h"
#include "interp/command_list.h"
#include "interp/large_buffer.h"
#include "interp/layout.h"
#include "interp/passes/loop_plans.h"
#include "interp/passes/pass_list.h"

namespace plix {
namespace {

constexpr std::int32_t SPARE_CELLS = static_cast<std::int32_t>(SPARE_TAPE_BYTES);

std::int32_t clamped(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp(offset, -OFFSET_LIMIT, OFFSET_LIMIT));
}

std::uint32_t index_of(const Program& program) {
  if (program.size() >= (std::size_t{1} << 31)) throw std::length_error("command text too long");
  return static_cast<std::uint32_t>(program.size());
}

// A stretch of the command text with no loop boundary in it. Nothing it does is seen before
// its next input or output, so one range test at its start covers all of its moves, and its
// pointer moves become offsets of its operations. Its operations are written straight to the
// end of the program, where they wait for the test that closes the stretch: nothing else is
// written while any are pending, so they need no buffer of their own.
struct Stretch {
  explicit Stretch(Program& into) : program(into) {}

  Program& program;
  std::int64_t position = 0;  // where the real pointer will be, relative to where it is
  std::int64_t low = 0;       // lowest and highest position since the last range test
  std::int64_t high = 0;
  std::int64_t known_low = 0;  // positions already known to be on the tape
  std::int64_t known_high = 0;
  std::size_t pending = 0;      // the last `pending` operations of the program
  std::size_t merge_floor = 0;  // the first this many pending may not run: never merge into them

  void move(std::int64_t delta) {
    position += delta;
    low = std::min(low, position);
    high = std::max(high, position);
  }

  // Back to a fresh stretch at the real pointer.
  void restart() {
    position = low = high = known_low = known_high = 0;
    pending = 0;
    merge_floor = 0;
  }

  std::size_t first_pending() const { return program.size() - pending; }

  void add(const Operation& operation) {
    program.push_back(operation);
    ++pending;
  }

  bool is_known(std::int64_t from, std::int64_t to) const { return from >= known_low && to <= known_high; }

  // Adds to or sets the cell at `offset`, merged into an earlier change of the same cell
  // when nothing reads it in between.
  void change(Opcode code, std::int64_t offset, std::uint8_t value) {
    const std::size_t lookback = std::min<std::size_t>(pending - merge_floor, 8);
    for (std::size_t back = 1; back <= lookback; ++back) {
      Operation& earlier = program[program.size() - back];
      if (earlier.code != Opcode::Add && earlier.code != Opcode::Set) break;
      if (earlier.offset != clamped(offset)) continue;
      if (code == Opcode::Set) {
        earlier.code = Opcode::Set;
        earlier.value = value;
      } else {
        earlier.value = static_cast<std::uint8_t>(earlier.value + value);
      }
      return;
    }
    if (code == Opcode::Add && value == 0) return;
    Operation operation;
    operation.code = code;
    operation.offset = clamped(offset);
    operation.value = value;
    add(operation);
  }
};

// How a stretch ends: the pointer move still to make and the range test to make before it.
struct StretchEnd {
  std::int32_t position = 0;
  std::int32_t low = 0;
  std::int32_t high = 0;
  bool cell_is_zero = false;  // the cell at `position` is known to be 0 (set by compile_range)
};

// Gives `operation` the range test of the stretch it ends.
Operation& tested(Operation& operation, const StretchEnd& end) {
  operation.low = end.low;
  operation.high = end.high;
  return operation;
}

// A decrement chain being compiled: its levels' closes, which follow INNER's, are skipped,
// and the last one is where the path for small values joins again.
struct OpenChain {
  std::uint32_t first_close;
  std::uint32_t last_close;
  std::uint32_t jump;  // the Jump that ends the path for small values
};

struct Mode {
  bool checked;  // test the range of every stretch
  bool split;    // give loops that return to their start an unchecked copy
};

class Compiler {
 public:
  Compiler(const CommandList& list, const PassList& passes)
      : list_(list),
        passes_(passes),
        multiply_decides_(!passes.loop_recognisers.empty() &&
                          passes.loop_recognisers.front().run == plan_multiply_loop) {
    reserve_large(program_, list.commands.size() + 16);
  }

  // `start` is where the pointer is when the run begins, when that is known.
  Program compile(std::optional<std::int32_t> start) {
    const auto end = static_cast<std::uint32_t>(list_.commands.size());
    std::optional<std::int64_t> origin;
    if (start && *start >= 0 && *start <= TAPE_LAST_CELL) origin = *start;
    const StretchEnd last = compile_range(0, end, Mode{true, true}, origin);
    if (list_.commands.empty() || list_.commands.back().symbol != '!') {
      Operation halt;
      halt.code = Opcode::Halt;
      halt.offset = last.position;
      program_.push_back(tested(halt, last));
    }
    return std::move(program_);
  }

 private:
  // What compile_range keeps while it walks its commands.
  struct RangeState {
    RangeState(Program& program, std::optional<std::int64_t> start)
        : stretch(program), boundary(index_of(program)), origin(start) {}
    Stretch stretch;
    std::vector<std::uint32_t> open_loops;
    std::vector<OpenChain> chains;
    // Where the operations of the current stretch begin, and whether the cell under the
    // pointer is 0 there: after a loop or a scan it is, in a loop body it is not.
    std::uint32_t boundary;
    bool zero_at_boundary = false;
    // The tape index of the pointer where the stretch's positions count from, while every
    // move so far is known: until the first loop that may end anywhere.
    std::optional<std::int64_t> origin;
  };

  // Compiles commands [first, end), a sequence in which brackets pair up, and returns how
  // its last stretch ends.
  StretchEnd compile_range(std::uint32_t first, std::uint32_t end, Mode mode,
                           std::optional<std::int64_t> origin = std::nullopt) {
    RangeState range(program_, origin);
    Stretch& stretch = range.stretch;
    for (std::uint32_t index = first; index < end; ++index) {
      const Command& command = list_.commands[index];
      // Loops and the moves between them, most of a large text's commands here, are told
      // apart by compares first: the switch's one jump through a table mispredicts more often.
      if (command.symbol == '[') {
        index = compile_loop_open(range, index, mode);
        continue;
      }
      if (command.symbol == '>') {
        stretch.move(command.count());
        continue;
      }
      if (command.symbol == '<') {
        stretch.move(-std::int64_t{command.count()});
        continue;
      }
      switch (command.symbol) {
        case '+':
          stretch.change(Opcode::Add, stretch.position, static_cast<std::uint8_t>(command.count() % 256));
          break;
        case '-':
          stretch.change(Opcode::Add, stretch.position, static_cast<std::uint8_t>(256 - command.count() % 256));
          break;
        case '.':
        case ',': compile_io(stretch, command.symbol, mode); break;
        case ']': compile_loop_close(range, index, mode); break;
        case '!': {
          const StretchEnd before = close(stretch, mode);
          Operation unbalanced;
          unbalanced.code = Opcode::Unbalanced;
          program_.push_back(tested(unbalanced, before));
          break;
        }
        default: break;
      }
    }
    StretchEnd last = take_position(stretch, mode);
    last.cell_is_zero = cell_is_zero_after(range.boundary, range.zero_at_boundary, last);
    return last;
  }

  // A new stretch begins after the operations so far.
  void start_stretch(RangeState& range, bool cell_is_zero) const {
    range.boundary = index_of(program_);
    range.zero_at_boundary = cell_is_zero;
  }

  void compile_io(Stretch& stretch, char symbol, Mode mode) {
    // The range test must come before the byte moves, so that no output follows an
    // error and all output before one stays.
    StretchEnd before = close(stretch, mode);
    Operation io;
    io.code = symbol == '.' ? Opcode::Output : Opcode::Input;
    io.offset = clamped(stretch.position);
    program_.push_back(tested(io, before));
  }

  // Compiles the loop that opens at `index` as its plan says, and returns the index of
  // the last command it took: the bracket itself when the loop stays open.
  std::uint32_t compile_loop_open(RangeState& range, std::uint32_t index, Mode mode) {
    recognise_idiom(list_, index, idiom_);
    if (idiom_.kind == IdiomKind::Multiply && multiply_decides_) {
      // Most loops of a large text: the plan is known without asking the recognisers.
      add_multiply(range.stretch, idiom_, list_.shape_of(index), mode);
      return list_.commands[index].partner();
    }
    return compile_planned_loop(range, index, mode);
  }

  // Compiles the loop that opens at `index`, whose idiom is recognised, as the first
  // recogniser that knows it plans it; returns as compile_loop_open does.
  std::uint32_t compile_planned_loop(RangeState& range, std::uint32_t index, Mode mode) {
    const Command& command = list_.commands[index];
    Stretch& stretch = range.stretch;
    const LoopShape& shape = list_.shape_of(index);
    const std::optional<std::int64_t> origin_before = range.origin;
    std::optional<std::int64_t> pointer;
    if (range.origin) pointer = *range.origin + stretch.position;
    const std::optional<LoopPlan> plan = plan_loop(LoopContext{list_, index, shape, idiom_, mode.split, pointer});
    // Only a loop that returns to its start leaves the pointer known; its stretch restarts there.
    range.origin.reset();
    if (!plan) {
      const StretchEnd before = take_position(stretch, mode);
      Operation start;
      start.code = Opcode::LoopStart;
      start.offset = before.position;
      range.open_loops.push_back(index_of(program_));
      program_.push_back(tested(start, before));
      start_stretch(range, false);
      return index;
    }
    if (plan->layout == LoopLayout::MultiplyGroup) {
      // Stays inside the stretch: its clear is found among the stretch's operations.
      range.origin = origin_before;
      add_multiply(stretch, idiom_, shape, mode);
      return command.partner();
    }
    if (plan->layout == LoopLayout::DecrementChain) {
      range.chains.push_back(begin_chain(stretch, *plan->chain, index, mode));
      return plan->chain->inner_open - 1;
    }
    if (plan->layout == LoopLayout::UncheckedLoop) {
      emit_unchecked_loop(stretch, index, mode);
      start_stretch(range, true);
      range.origin = pointer;
      return command.partner();
    }
    emit_move(stretch, mode);
    switch (plan->layout) {
      case LoopLayout::Scan: {
        Operation scan;
        scan.code = Opcode::Scan;
        scan.offset = idiom_.scan_step;
        program_.push_back(scan);
        break;
      }
      case LoopLayout::StaticLoop:
        emit_static_loop(index, shape);
        range.origin = pointer;
        break;
      case LoopLayout::MovingLoop: emit_moving_loop(index, shape); break;
      case LoopLayout::MultiplyGroup:
      case LoopLayout::DecrementChain:
      case LoopLayout::UncheckedLoop: break;
    }
    start_stretch(range, true);
    return command.partner();
  }

  void compile_loop_close(RangeState& range, std::uint32_t index, Mode mode) {
    Stretch& stretch = range.stretch;
    if (!range.chains.empty() && index >= range.chains.back().first_close) {
      // INNER left its cell at 0, so every level closes at once.
      if (index == range.chains.back().last_close) {
        emit_move(stretch, mode);
        program_[range.chains.back().jump].target = index_of(program_);
        range.chains.pop_back();
        start_stretch(range, true);
      }
      return;
    }
    const std::uint32_t start = range.open_loops.back();
    range.open_loops.pop_back();
    StretchEnd pass_end = take_position(stretch, mode);
    pass_end.cell_is_zero = cell_is_zero_after(range.boundary, range.zero_at_boundary, pass_end);
    if (mode.checked || !end_with_later_passes(start + 1, pass_end)) end_loop(pass_end, start + 1);
    program_[start].target = index_of(program_);
    start_stretch(range, true);
  }

  // Compiles the levels of a chain at once; the caller goes on with INNER, which only the
  // path for values above the number of levels reaches. Both paths join after INNER on a
  // cell at 0: the chain's cell, or wherever INNER stopped.
  OpenChain begin_chain(Stretch& stretch, const DecrementChain& chain, std::uint32_t open, Mode mode) {
    const StretchEnd before = take_position(stretch, mode);
    const auto levels = static_cast<std::uint8_t>(std::min<std::uint32_t>(chain.levels, 255));
    const std::uint32_t above = index_of(program_);
    Operation split;
    split.code = Opcode::JumpIfAbove;
    split.offset = before.position;
    split.value = levels;
    program_.push_back(tested(split, before));

    // A value v up to the number of levels runs v levels and stops: a multiply loop.
    LoopShape shape;
    shape.low = clamped(chain.low);
    shape.high = clamped(chain.high);
    add_multiply(stretch, chain.terms, {}, shape, mode);
    emit_move(stretch, mode);
    const std::uint32_t jump = index_of(program_);
    Operation join;
    join.code = Opcode::Jump;
    program_.push_back(join);

    // A larger one runs every level (so their reach is tested once) and goes on into INNER.
    program_[above].target = index_of(program_);
    if (mode.checked) {
      StretchEnd reach;
      reach.low = clamped(chain.low);
      reach.high = clamped(chain.high);
      emit_test(reach);
      stretch.known_low = chain.low;
      stretch.known_high = chain.high;
    }
    for (const MultiplyTerm& term : chain.terms) {
      stretch.change(Opcode::Add, term.offset, static_cast<std::uint8_t>(term.factor * levels));
    }
    stretch.change(Opcode::Add, 0, static_cast<std::uint8_t>(256 - levels));
    const std::uint32_t inner_close = list_.commands[chain.inner_open].partner();
    return OpenChain{inner_close + 1, list_.commands[open].partner(), jump};
  }

  // Whether the cell under the pointer at `end` is 0: the last change of it since the
  // boundary is a clear, or nothing changed it and it was 0 there.
  bool cell_is_zero_after(std::uint32_t boundary, bool zero_at_boundary, const StretchEnd& end) const {
    if (end.position != 0) return false;
    for (std::size_t index = program_.size(); index > boundary; --index) {
      const Operation& operation = program_[index - 1];
      if (operation.offset != 0) continue;
      switch (operation.code) {
        case Opcode::Set:
          // A setting inside a multiply group happens only when the group runs: a clear
          // there leaves the cell at 0 only if it was 0 before.
          if (inside_multiply_group(program_, index - 1, boundary)) {
            if (operation.value != 0) return false;
            continue;
          }
          return operation.value == 0;
        case Opcode::Add:
        case Opcode::MultiplyAdd:
        case Opcode::Input: return false;
        default: break;
      }
    }
    return zero_at_boundary;
  }

  // A loop that leaves the pointer where it found it reaches the same cells on every pass,
  // so testing their range once on entry proves every test inside it passes. When that
  // test fails, a copy with every test in place finds the error where it happens.
  void emit_static_loop(std::uint32_t open, const LoopShape& shape) {
    const std::uint32_t entry = index_of(program_);
    program_.push_back(reach_test(shape));
    const std::uint32_t close = list_.commands[open].partner();

    const std::uint32_t unchecked = index_of(program_);
    const StretchEnd pass_end = compile_range(open + 1, close, Mode{false, false});
    if (!end_with_later_passes(unchecked, pass_end)) end_loop(pass_end, unchecked);
    const std::uint32_t jump = index_of(program_);
    Operation skip;
    skip.code = Opcode::Jump;
    program_.push_back(skip);

    const std::uint32_t checked = emit_checked_copy(open);
    const std::uint32_t after = index_of(program_);
    program_[entry].target = after;
    program_[entry].alternative = checked;
    program_[jump].target = after;
  }

  // A loop that returns to its start from a known cell whose reach is on the tape: a plain
  // loop whose one copy needs no range test.
  void emit_unchecked_loop(Stretch& stretch, std::uint32_t open, Mode mode) {
    const StretchEnd before = take_position(stretch, mode);
    const std::uint32_t entry = index_of(program_);
    Operation start;
    start.code = Opcode::LoopStart;
    start.offset = before.position;
    program_.push_back(tested(start, before));
    const std::uint32_t body = index_of(program_);
    const StretchEnd pass_end = compile_range(open + 1, list_.commands[open].partner(), Mode{false, false});
    if (!end_with_later_passes(body, pass_end)) end_loop(pass_end, body);
    program_[entry].target = index_of(program_);
  }

  // The test before a loop compiled twice: a zero cell skips it, a reach on the tape takes
  // the copy without tests that follows, anything else the checked copy.
  static Operation reach_test(const LoopShape& shape) {
    Operation test;
    test.code = Opcode::StaticLoop;
    test.low = clamped(shape.low);
    test.high = clamped(shape.high);
    return test;
  }

  // The copy of the loop opened at `open` with every test in place; returns where it begins.
  std::uint32_t emit_checked_copy(std::uint32_t open) {
    const std::uint32_t checked = index_of(program_);
    end_loop(compile_range(open + 1, list_.commands[open].partner(), Mode{true, false}), checked);
    return checked;
  }

  // The layout that the first recogniser of the list that knows the loop gives it; nothing
  // for a plain loop.
  std::optional<LoopPlan> plan_loop(const LoopContext& loop) {
    for (const NamedPass<LoopRecogniser>& recogniser : passes_.loop_recognisers) {
      if (std::optional<LoopPlan> plan = recogniser.run(loop)) return plan;
    }
    return std::nullopt;
  }

  // Ends the loop whose one pass was compiled from `first` on, without range tests, in
  // another way than its LoopEnd (doing all later passes at once), when a pass can.
  bool end_with_later_passes(std::uint32_t first, const StretchEnd& end) {
    if (end.position != 0 || runs_once(end)) return false;
    const std::span<const Operation> pass(program_.data() + first, program_.size() - first);
    for (const NamedPass<LoopEndPass>& loop_end : passes_.loop_end_passes) {
      const std::optional<std::vector<Operation>> ending = loop_end.run(pass, index_of(program_));
      if (!ending) continue;
      program_.insert(program_.end(), ending->begin(), ending->end());
      return true;
    }
    return false;
  }

  // A body that ends on a cell known to be 0 (cleared, or left by a loop or a scan) runs
  // once: the test would never pass.
  static bool runs_once(const StretchEnd& end) { return end.cell_is_zero; }

  // A loop whose every pass reaches the same cells around where it begins and then moves
  // on by the same distance: the first pass tests its whole reach, each later one only the
  // side it moves towards, since the other side lies within the last pass's reach. Nothing
  // in such a loop is seen before it ends, so the tests may come at the start of a pass; a
  // pass that fails its test runs again, and the passes after it, in a copy with every
  // test in place, which finds the error where it happens or finds none when the cells
  // off the tape were not reached after all.
  void emit_moving_loop(std::uint32_t open, const LoopShape& shape) {
    const std::uint32_t entry = index_of(program_);
    const Operation first_test = reach_test(shape);
    program_.push_back(first_test);
    const std::uint32_t close = list_.commands[open].partner();

    const std::uint32_t unchecked = index_of(program_);
    const StretchEnd pass_end = compile_range(open + 1, close, Mode{false, false});
    Operation move;
    move.code = Opcode::Move;
    move.offset = pass_end.position;
    program_.push_back(move);
    const std::uint32_t next_test = index_of(program_);
    // The move just made ends the pass only; inner loops have moved the pointer before it.
    Operation test = first_test;
    if (shape.pass_move < 0) test.high = 0;
    if (shape.pass_move > 0) test.low = 0;
    program_.push_back(test);
    Operation again;
    again.code = Opcode::Jump;
    again.target = unchecked;
    program_.push_back(again);

    const std::uint32_t checked = emit_checked_copy(open);
    const std::uint32_t after = index_of(program_);
    for (const std::uint32_t at : {entry, next_test}) {
      program_[at].target = after;
      program_[at].alternative = checked;
    }
  }

  void end_loop(const StretchEnd& end, std::uint32_t body) {
    if (runs_once(end)) {
      emit_test(end);
      return;
    }
    Operation loop_end;
    loop_end.code = Opcode::LoopEnd;
    loop_end.offset = end.position;
    loop_end.target = body;
    program_.push_back(tested(loop_end, end));
  }

  void emit_test(const StretchEnd& end) {
    if (end.low == 0 && end.high == 0) return;
    Operation check;
    check.code = Opcode::Check;
    program_.push_back(tested(check, end));
  }

  // Multiply loops stay inside the stretch: they always end, and they read and write only
  // cells whose range is tested when the loop would run.
  void add_multiply(Stretch& stretch, const LoopIdiom& idiom, const LoopShape& shape, Mode mode) {
    add_multiply(stretch, std::span(idiom.terms.data(), idiom.term_count),
                 std::span(idiom.settings.data(), idiom.setting_count), shape, mode);
  }

  // Inlined into the callers, the idiom's above all, which every multiply loop of a text takes.
  [[gnu::always_inline]] void add_multiply(Stretch& stretch, std::span<const MultiplyTerm> terms,
                                           std::span<const CellSetting> settings, const LoopShape& shape, Mode mode) {
    const std::int64_t base = stretch.position;
    if (shape.low == 0 && shape.high == 0 && terms.empty() && settings.empty()) {
      stretch.change(Opcode::Set, base, 0);
      return;
    }
    // Every cell the loop changes lies within its reach, which holds its own cell: when the
    // reach needs no clamping, no offset does.
    const bool within_limit = base + shape.low >= -OFFSET_LIMIT && base + shape.high <= OFFSET_LIMIT;
    const auto offset_of = [within_limit](std::int64_t offset) {
      return within_limit ? static_cast<std::int32_t>(offset) : clamped(offset);
    };
    Operation head;
    const bool known = !mode.checked || stretch.is_known(base + shape.low, base + shape.high);
    head.code = known ? Opcode::Multiply : Opcode::MultiplyChecked;
    head.offset = offset_of(base);
    head.low = offset_of(base + shape.low);
    head.high = offset_of(base + shape.high);
    head.target = index_of(program_) + 1 + static_cast<std::uint32_t>(terms.size() + settings.size());
    stretch.add(head);
    for (const MultiplyTerm& term : terms) {
      Operation add;
      add.code = Opcode::MultiplyAdd;
      add.offset = offset_of(base + term.offset);
      add.value = term.factor;
      stretch.add(add);
    }
    for (const CellSetting& setting : settings) {
      Operation set;
      set.code = Opcode::Set;
      set.offset = offset_of(base + setting.offset);
      set.value = setting.value;
      stretch.add(set);
    }
    // The skip lands on this clear, so later changes of the cell may merge into it.
    Operation clear;
    clear.code = Opcode::Set;
    clear.offset = offset_of(base);
    stretch.add(clear);
    stretch.merge_floor = stretch.pending - 1;
  }

  // Emits the pending operations of the stretch so far and returns the range test that
  // must follow them. Nothing they do is seen before that test, so it may come last, as
  // long as the cells they touch off the tape stay within the engines' spare bytes.
  StretchEnd close(Stretch& stretch, Mode mode) {
    StretchEnd end;
    if (mode.checked && !stretch.is_known(stretch.low, stretch.high)) {
      // The pointer itself is on the tape, so a side within the known range tests offset 0,
      // which an engine may skip.
      end.low = stretch.low < stretch.known_low ? clamped(stretch.low) : 0;
      end.high = stretch.high > stretch.known_high ? clamped(stretch.high) : 0;
      stretch.known_low = std::min(stretch.known_low, stretch.low);
      stretch.known_high = std::max(stretch.known_high, stretch.high);
      if (end.low < -SPARE_CELLS || end.high > SPARE_CELLS) {
        test_before_pending(stretch, end);
        end = StretchEnd{};
      }
    }
    last_change_of(stretch, clamped(stretch.position));
    for (std::size_t index = stretch.first_pending(); index < program_.size(); ++index) {
      Operation& operation = program_[index];
      // The stretch's own test may cover the loop body as well.
      if (operation.code == Opcode::MultiplyChecked && stretch.is_known(operation.low, operation.high)) {
        operation.code = Opcode::Multiply;
      }
    }
    stretch.pending = 0;
    stretch.merge_floor = 0;
    stretch.low = stretch.position;
    stretch.high = stretch.position;
    end.position = clamped(stretch.position);
    return end;
  }

  // A stretch that reaches beyond the spare bytes is tested before any of it runs: the
  // test goes in front of its pending operations, whose targets move with them.
  void test_before_pending(const Stretch& stretch, const StretchEnd& end) {
    const std::size_t first = stretch.first_pending();
    Operation check;
    check.code = Opcode::Check;
    program_.insert(program_.begin() + static_cast<std::ptrdiff_t>(first), tested(check, end));
    for (std::size_t index = first + 1; index < program_.size(); ++index) {
      if (has(program_[index].code, MULTIPLY_HEAD)) ++program_[index].target;
    }
  }

  // Moves the addition to the cell at `offset` behind the plain changes of other cells that
  // follow it: they commute, and a loop test of that cell that comes next can then use the
  // flags of the addition. Multiply groups stay where they are, their targets count places.
  void last_change_of(const Stretch& stretch, std::int32_t offset) {
    const std::size_t first = stretch.first_pending();
    for (std::size_t back = program_.size(); back > first; --back) {
      const Operation& operation = program_[back - 1];
      if (operation.code != Opcode::Add && operation.code != Opcode::Set) return;
      if (operation.offset != offset) continue;
      if (operation.code == Opcode::Add) {
        std::rotate(program_.begin() + static_cast<std::ptrdiff_t>(back - 1),
                    program_.begin() + static_cast<std::ptrdiff_t>(back), program_.end());
      }
      return;
    }
  }

  // Closes the stretch for the operation that ends it and makes its pointer move; control
  // can join after that operation, so nothing is known about the range any more.
  StretchEnd take_position(Stretch& stretch, Mode mode) {
    const StretchEnd end = close(stretch, mode);
    stretch.restart();
    return end;
  }

  void emit_move(Stretch& stretch, Mode mode) {
    const StretchEnd end = take_position(stretch, mode);
    if (end.position == 0) {
      emit_test(end);
      return;
    }
    Operation move;
    move.code = Opcode::Move;
    move.offset = end.position;
    program_.push_back(tested(move, end));
  }

  const CommandList& list_;
  const PassList& passes_;
  // The first recogniser is the multiply loop's, which plans every multiply loop as a group.
  bool multiply_decides_;
  // What the loop being compiled was found to be; each loop is recognised right before its
  // plan uses it, so one serves every loop, those inside copies included.
  LoopIdiom idiom_;
  Program program_;
};

// The command list goes before any pass over the program runs.
Program compile_from(std::string_view commands, std::optional<std::int32_t> start, const PassList& passes) {
  share_pages_for(commands.size());
  const CommandList list = list_commands(commands);
  // The commands' room is the last the listing took: what it left goes back to the top,
  // where the program's room starts.
  give_back_unfilled(list.commands);
  return Compiler(list, passes).compile(start);
}

}  // namespace

Program compile_commands(std::string_view commands) { return compile_commands(commands, standard_passes()); }

Program compile_commands(std::string_view commands, const PassList& passes) {
  return compile_from(commands, std::nullopt, passes);
}

Program compile_commands(std::string_view commands, std::int32_t start) {
  return compile_commands(commands, start, standard_passes());
}

Program compile_commands(std::string_view commands, std::int32_t start, const PassList& passes) {
  Program program = compile_from(commands, start, passes);
  for (const NamedPass<ProgramPass>& pass : passes.program_passes) pass.run(program, start);
  return program;
}

}  // namespace plix
