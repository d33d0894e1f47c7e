#pragma once
// A working copy of the tape below 2 GiB, where machine code can compare the pointer with
// immediate bounds, with spare bytes on both sides.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "interp/program.h"
#include "interp/tape.h"

namespace plix {

class LowTape {
 public:
  static constexpr std::size_t GUARD = SPARE_TAPE_BYTES;

  /// A copy of `tape`'s cells; nothing when no memory below 2 GiB is granted.
  static std::optional<LowTape> copy_of(const Tape& tape);
  /// Whether memory below 2 GiB is granted at all, asked with one page rather than a tape.
  static bool granted();

  LowTape(LowTape&& other) noexcept;
  LowTape& operator=(LowTape&&) = delete;
  LowTape(const LowTape&) = delete;
  LowTape& operator=(const LowTape&) = delete;
  ~LowTape();

  std::uint8_t* cells() const { return start_ + GUARD; }
  /// Puts the cells back into `tape`.
  void copy_back(Tape& tape) const;

 private:
  LowTape(std::uint8_t* start, std::size_t size) : start_(start), size_(size) {}

  std::uint8_t* start_;
  std::size_t size_;
};

}  // namespace plix
