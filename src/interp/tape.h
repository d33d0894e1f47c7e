#pragma once
// The memory a brainfuck program works on.

#include <array>
#include <cstdint>

#include "common/limits.h"

namespace plix {

/// 30,001 cells of 8 bits, all 0 at the start, and the index of the current one. Cells hold
/// bit patterns: arithmetic wraps modulo 256 and "." writes the pattern as it is.
struct Tape {
  std::array<std::uint8_t, TAPE_SIZE> cells{};
  std::int32_t data_pointer = 0;
};

}  // namespace plix
