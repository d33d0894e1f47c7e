#include "interp/passes/zero_cell_adds.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/large_buffer.h"

namespace plix {
namespace {

// Offsets from the pointer of cells known to be 0; a few are enough for what follows a
// scan or a loop.
class ZeroCells {
 public:
  bool holds(std::int32_t offset) const {
    for (std::uint32_t index = 0; index < count_; ++index) {
      if (offsets_[index] == offset) return true;
    }
    return false;
  }

  void add(std::int32_t offset) {
    if (count_ < offsets_.size() && !holds(offset)) offsets_[count_++] = offset;
  }

  void remove(std::int32_t offset) {
    for (std::uint32_t index = 0; index < count_; ++index) {
      if (offsets_[index] == offset) {
        offsets_[index] = offsets_[--count_];
        return;
      }
    }
  }

  // The same cells once the pointer has moved by `distance`; offsets that leave the range
  // an operation can name are forgotten.
  void move_pointer(std::int32_t distance) {
    std::uint32_t kept = 0;
    for (std::uint32_t index = 0; index < count_; ++index) {
      const std::int64_t offset = std::int64_t{offsets_[index]} - distance;
      if (offset >= -OFFSET_LIMIT && offset <= OFFSET_LIMIT) offsets_[kept++] = static_cast<std::int32_t>(offset);
    }
    count_ = kept;
  }

  // Only the cells known to be 0 both here and in `other`.
  void meet(const ZeroCells& other) {
    std::uint32_t kept = 0;
    for (std::uint32_t index = 0; index < count_; ++index) {
      if (other.holds(offsets_[index])) offsets_[kept++] = offsets_[index];
    }
    count_ = kept;
  }

  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }

 private:
  std::array<std::int32_t, 3> offsets_{};
  std::uint32_t count_ = 0;
};

// What a forward jump brings to the operation it lands on.
struct Arrival {
  std::uint32_t target;
  ZeroCells zero;
};

// Whether the operation after an Add tests the Add's cell right away: the native engine
// then takes the test from the flags of the addition, which a Set does not leave.
bool tested_next(const Program& program, std::size_t index) {
  const Operation& next = program[index + 1];
  const bool test = next.code == Opcode::LoopStart || next.code == Opcode::LoopEnd || next.code == Opcode::JumpIfAbove;
  return test && next.offset == program[index].offset;
}

// How many jumps land on each operation is counted up to this, which stands for that many or more.
constexpr std::size_t MANY_LANDING = 255;

// What a forward jump brings to the operation it lands on, kept with the others in order of
// their targets, the nearest last.
class Arrivals {
 public:
  std::size_t next() const { return pending_.empty() ? SIZE_MAX : pending_.back().target; }

  void add(std::uint32_t target, const ZeroCells& zero) {
    // Loops nest, so the new target is nearly always the nearest; a split join's jump may
    // go a little further.
    auto at = pending_.end();
    while (at != pending_.begin() && (at - 1)->target < target) --at;
    pending_.insert(at, Arrival{target, zero});
  }

  Arrival take() {
    const Arrival arrival = pending_.back();
    pending_.pop_back();
    return arrival;
  }

 private:
  std::vector<Arrival> pending_;
};

// How far after where a jump lands an Add is looked for.
constexpr std::size_t ADDS_LOOKED_FOR = 4;

bool starts_knowing(const Operation& operation) {
  return operation.code == Opcode::Scan || operation.code == Opcode::LoopEnd || operation.code == Opcode::LoopStart;
}

// Walks the program once, from the start to the end, knowing on each forward way what is 0.
// Jumps back, and jumps this walk does not follow, land on operations that `landing`
// counts: there nothing is known. Without `landing`, where jumps land is not looked at, and
// the Adds found are only candidates.
class Walk {
 public:
  Walk(const Program& program, const StageVector<std::uint8_t>* landing) : program_(program), landing_(landing) {}

  std::vector<std::uint32_t> adds_to_zero() {
    ZeroCells zero;
    bool falls_through = true;
    std::size_t next_arrival = SIZE_MAX;
    const std::size_t size = program_.size();
    for (std::size_t index = 0; index < size; ++index) {
      if (zero.empty() && index < next_arrival) {
        // Nothing is known until the next operation that ends a loop, starts one or is
        // landed on by one that brings something.
        const auto from = program_.begin() + static_cast<std::ptrdiff_t>(index);
        const auto until = program_.begin() + static_cast<std::ptrdiff_t>(std::min(next_arrival, size));
        const auto found = std::find_if(from, until, starts_knowing);
        if (found == program_.end()) break;
        if (found != from) {
          index = static_cast<std::size_t>(found - program_.begin());
          falls_through = !has((found - 1)->code, NO_FALL_THROUGH);
        }
      }
      if (index >= next_arrival || (landing_ != nullptr && (*landing_)[index] != 0)) {
        zero = arrive(index, falls_through ? &zero : nullptr);
        next_arrival = arrivals_.next();
      } else if (!falls_through) {
        zero.clear();
      }
      const Operation& operation = program_[index];
      falls_through =
          operation.code != Opcode::Jump && operation.code != Opcode::Unbalanced && operation.code != Opcode::Halt;
      if (zero.empty() ? start_knowing(index, operation, zero) : step(index, operation, zero))
        next_arrival = arrivals_.next();
    }
    return std::move(found_);
  }

 private:
  // What is known on entry to `index`, where jumps may land: what every way into it knows.
  // `fallen` is what the operation before leaves, if it goes on to this one.
  ZeroCells arrive(std::size_t index, const ZeroCells* fallen) {
    std::size_t ways = 0;
    ZeroCells zero;
    bool any = fallen != nullptr;
    if (any) zero = *fallen;
    while (arrivals_.next() <= index) {
      const Arrival arrival = arrivals_.take();
      if (arrival.target != index) continue;
      ++ways;
      if (any) {
        zero.meet(arrival.zero);
      } else {
        zero = arrival.zero;
        any = true;
      }
    }
    if (landing_ != nullptr && ((*landing_)[index] != ways || ways >= MANY_LANDING)) zero.clear();
    return zero;
  }

  // Whether an Add comes soon after `target`, before anything that forgets what is known:
  // a jump that brings knowledge elsewhere is not followed, and where it lands nothing is.
  bool add_ahead(std::size_t target) const {
    for (std::size_t at = target; at < program_.size() && at < target + ADDS_LOOKED_FOR; ++at) {
      switch (program_[at].code) {
        case Opcode::Add: return true;
        case Opcode::Set:
        case Opcode::Move:
        case Opcode::Check:
        case Opcode::Output:
        case Opcode::LoopEnd: break;
        default: return false;
      }
    }
    return false;
  }

  bool jump_forward(std::size_t from, std::uint32_t target, const ZeroCells& zero) {
    if (target <= from || !add_ahead(target)) return false;
    arrivals_.add(target, zero);
    return true;
  }

  // With nothing known, only the ends of loops make a cell known to be 0: a clear, whose
  // cell the compiler already merges the changes after it into, is left out, so that the
  // walk stays cheap on programs full of them. Whether an arrival was added.
  bool start_knowing(std::size_t index, const Operation& operation, ZeroCells& zero) {
    switch (operation.code) {
      case Opcode::Scan:
      case Opcode::LoopEnd: zero.add(0); return false;
      case Opcode::LoopStart: {
        ZeroCells skipped;
        skipped.add(0);
        return jump_forward(index, operation.target, skipped);
      }
      default: return false;
    }
  }

  // The step of one operation from what is known before it to what is known after it;
  // whether an arrival was added.
  bool step(std::size_t index, const Operation& operation, ZeroCells& zero) {
    switch (operation.code) {
      case Opcode::Add:
        if (zero.holds(operation.offset) && operation.value != 0 && !tested_next(program_, index))
          found_.push_back(static_cast<std::uint32_t>(index));
        zero.remove(operation.offset);
        return false;
      case Opcode::Set:
        if (operation.value == 0)
          zero.add(operation.offset);
        else
          zero.remove(operation.offset);
        return false;
      case Opcode::Input:
      case Opcode::MultiplyAdd: zero.remove(operation.offset); return false;
      case Opcode::Move: zero.move_pointer(operation.offset); return false;
      case Opcode::Scan:
        zero.clear();
        zero.add(0);
        return false;
      case Opcode::LoopStart: {
        zero.move_pointer(operation.offset);
        ZeroCells skipped = zero;
        skipped.add(0);
        // The body's first operation is where its LoopEnd jumps back to, if it has one.
        zero.clear();
        return jump_forward(index, operation.target, skipped);
      }
      case Opcode::LoopEnd:
        zero.move_pointer(operation.offset);
        zero.add(0);
        return false;
      case Opcode::JumpIfAbove:
        zero.move_pointer(operation.offset);
        if (operation.value == 0) zero.add(0);
        return false;
      // A Jump that brings nothing is one way more into where it lands than arrive counts.
      case Opcode::Jump: return jump_forward(index, operation.target, zero);
      case Opcode::StaticLoop:
      case Opcode::Multiply:
      case Opcode::MultiplyChecked: zero.clear(); return false;
      case Opcode::Check:
      case Opcode::Output:
      case Opcode::Unbalanced:
      case Opcode::Halt: return false;
    }
    return false;
  }

  const Program& program_;
  const StageVector<std::uint8_t>* landing_;
  Arrivals arrivals_;
  std::vector<std::uint32_t> found_;
};

// How many jumps land on each operation, up to MANY_LANDING.
StageVector<std::uint8_t> jumps_landing(const Program& program) {
  StageVector<std::uint8_t> landing(program.size(), 0);
  const auto land = [&landing](std::uint32_t index) {
    if (landing[index] < MANY_LANDING) ++landing[index];
  };
  for (const Operation& operation : program) {
    if (uses(operation.code, TARGET)) land(operation.target);
    if (uses(operation.code, ALTERNATIVE)) land(operation.alternative);
  }
  return landing;
}

// Whether an Add follows a Scan or a LoopEnd on its cell, or follows a Jump: the places
// the walk most often finds one. A program without any is left as it is.
bool may_add_to_zero(const Program& program) {
  const auto is_add = [](const Operation& operation) { return operation.code == Opcode::Add; };
  for (auto add = std::find_if(program.begin() + 1, program.end(), is_add); add != program.end();
       add = std::find_if(add + 1, program.end(), is_add)) {
    const Opcode before = (add - 1)->code;
    const bool after_end = (before == Opcode::Scan || before == Opcode::LoopEnd) && add->offset == 0;
    if ((before == Opcode::Jump || after_end) && !tested_next(program, static_cast<std::size_t>(add - program.begin())))
      return true;
  }
  return false;
}

}  // namespace

void set_adds_to_zero_cells(Program& program, std::int32_t /*start*/) {
  // Most programs have no Add right where a scan or a loop ends, or where a split join's
  // jump leaves the way past a loop alone: then nothing is walked.
  if (!may_add_to_zero(program)) return;
  // Fewer still have an Add the walk finds; then where jumps land is never counted.
  if (Walk(program, nullptr).adds_to_zero().empty()) return;
  const StageVector<std::uint8_t> landing = jumps_landing(program);
  for (const std::uint32_t index : Walk(program, &landing).adds_to_zero()) program[index].code = Opcode::Set;
}

}  // namespace plix
