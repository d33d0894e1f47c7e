#pragma once
// The eight step directions of a path and the brainfuck command each one stands for.

#include <array>
#include <cstdint>

namespace plix {

/// Direction of a step; None only before the first step.
enum class Direction : std::uint8_t {
  None = 0,
  Right = 1,
  Left = 2,
  DownRight = 3,
  DownLeft = 4,
  Down = 5,
  Up = 6,
  UpRight = 7,
  UpLeft = 8,
};

inline constexpr int DIRECTION_COUNT = 8;

/// Where a step in one direction leads and what it emits.
struct DirectionInfo {
  int row_change;
  int column_change;
  char command;
  Direction opposite;
};

/// Indexed by the direction code; entry 0 (None) moves nowhere and emits nothing.
inline constexpr std::array<DirectionInfo, DIRECTION_COUNT + 1> DIRECTION_TABLE = {{
    {0, 0, ' ', Direction::None},
    {0, +1, '+', Direction::Left},
    {0, -1, '-', Direction::Right},
    {+1, +1, '>', Direction::UpLeft},
    {+1, -1, '<', Direction::UpRight},
    {+1, 0, '[', Direction::Up},
    {-1, 0, ']', Direction::Down},
    {-1, +1, '.', Direction::DownLeft},
    {-1, -1, ',', Direction::DownRight},
}};

constexpr int direction_code(Direction direction) { return static_cast<int>(direction); }

constexpr Direction direction_from_code(int code) { return static_cast<Direction>(code); }

constexpr const DirectionInfo& direction_info(Direction direction) {
  return DIRECTION_TABLE[static_cast<std::size_t>(direction)];
}

}  // namespace plix
