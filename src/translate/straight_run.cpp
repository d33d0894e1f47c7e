#include "translate/straight_run.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "translate/step.h"

namespace plix {
namespace {

/// The commands a straight run over `cells` emits: the sum of its digits.
std::size_t digit_total(std::string_view cells) {
  // Blocks small enough for 16-bit sums, and a branch-free body, let the compiler add many
  // cells at a time.
  constexpr std::size_t BLOCK = 4096;
  std::size_t total = 0;
  while (!cells.empty()) {
    const std::string_view block = cells.substr(0, BLOCK);
    std::uint16_t sum = 0;
    for (const char cell : block) {
      const auto value = static_cast<std::uint16_t>(static_cast<unsigned char>(cell) - '0');
      sum = static_cast<std::uint16_t>(sum + (value <= 9 ? value : 0));
    }
    total += sum;
    cells.remove_prefix(block.size());
  }
  return total;
}

/// The index of the last blank in `cells`, or npos.
std::size_t last_blank(std::string_view cells) {
#if defined(__GLIBC__)
  // The C library's backward search takes many bytes at a time.
  if (cells.empty()) return std::string_view::npos;
  const void* blank = ::memrchr(cells.data(), BLANK_CELL, cells.size());
  return blank == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(blank) - cells.data());
#else
  return cells.rfind(static_cast<char>(BLANK_CELL));
#endif
}

/// The rule a run follows, as next_step has it: in every direction, with every neighbour a
/// path cell of the same character, the step goes straight on and emits a digit's value and
/// nothing for any other character.
constexpr bool runs_follow_next_step() {
  for (unsigned character = 0; character < 256; ++character) {
    if (character == BLANK_CELL) continue;
    std::array<unsigned char, DIRECTION_COUNT> cells{};
    cells.fill(static_cast<unsigned char>(character));
    const int count = is_digit(static_cast<unsigned char>(character)) ? static_cast<int>(character) - '0' : 0;
    for (int code = 1; code <= DIRECTION_COUNT; ++code) {
      const Direction direction = direction_from_code(code);
      if (next_step(direction, neighbours_of(cells)) != make_step_code(direction, count)) return false;
    }
  }
  return true;
}
static_assert(runs_follow_next_step());

}  // namespace

Position walk_straight_on(const SourceGrid& grid, Direction direction, Position position, CommandText& commands) {
  const DirectionInfo& info = direction_info(direction);
  if (direction == Direction::Right || direction == Direction::Left) {
    // Along one line the run is one search for the next blank: no row to look up per step.
    // The cells stepped onto are [first, end); the walk stands on a path cell, so the line
    // holds `column`.
    const std::string_view line = grid.line(static_cast<std::size_t>(position.row));
    const auto column = static_cast<std::size_t>(position.column);
    std::size_t first = 0;
    std::size_t end = 0;
    if (direction == Direction::Right) {
      first = column + 1;
      end = std::min(line.find(static_cast<char>(BLANK_CELL), first), line.size());
      position.column = static_cast<std::int64_t>(end - 1);
    } else {
      const std::size_t blank = last_blank(line.substr(0, column));
      first = blank == std::string_view::npos ? 0 : blank + 1;
      end = column;
      position.column = static_cast<std::int64_t>(first);
    }
    commands.append(info.command, digit_total(line.substr(first, end - first)));
    return position;
  }
  for (;;) {
    const Position ahead{position.row + info.row_change, position.column + info.column_change};
    const unsigned char cell = grid.at(ahead);
    if (cell == BLANK_CELL) return position;
    position = ahead;
    if (is_digit(cell)) commands.append(info.command, static_cast<std::size_t>(cell - '0'));
  }
}

}  // namespace plix
