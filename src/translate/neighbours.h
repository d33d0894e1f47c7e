#pragma once
// The eight neighbours of a cell as one value: their characters and which are path cells.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/direction.h"

namespace plix {

/// The bit that stands for the neighbour in `direction` in a set of neighbours: bit
/// (code - 1); no bit for None.
constexpr unsigned direction_bit(Direction direction) {
  return direction == Direction::None ? 0u : 1u << (direction_code(direction) - 1);
}

/// The eight neighbours of a cell: their characters, one byte each, byte (code - 1) for the
/// direction of that code; and the set of those that are path cells (direction_bit each).
struct Neighbours {
  std::uint64_t characters = 0;
  unsigned path_cells = 0;

  /// The character of the neighbour in `direction` (not None).
  constexpr unsigned char character(Direction direction) const {
    return static_cast<unsigned char>(characters >> (8 * (direction_code(direction) - 1)));
  }
};

/// Neighbours from their characters, given in the order of the direction codes.
constexpr Neighbours neighbours_of(const std::array<unsigned char, DIRECTION_COUNT>& cells) {
  Neighbours neighbours;
  for (std::size_t index = 0; index < cells.size(); ++index) {
    neighbours.characters |= std::uint64_t{cells[index]} << (8 * index);
  }
  // All eight compared with a blank at once: a byte differs from a blank when its xor with
  // one is not 0, which the carry into (or the value of) its high bit shows; the
  // multiplication then gathers the eight high bits into the top byte.
  constexpr std::uint64_t BLANKS = 0x2020'2020'2020'2020;
  constexpr std::uint64_t LOW_SEVEN = 0x7F7F'7F7F'7F7F'7F7F;
  constexpr std::uint64_t HIGH_BITS = 0x8080'8080'8080'8080;
  const std::uint64_t differences = neighbours.characters ^ BLANKS;
  const std::uint64_t high = (((differences & LOW_SEVEN) + LOW_SEVEN) | differences) & HIGH_BITS;
  neighbours.path_cells = static_cast<unsigned>(((high >> 7) * 0x0102'0408'1020'4080) >> 56);
  return neighbours;
}

}  // namespace plix
