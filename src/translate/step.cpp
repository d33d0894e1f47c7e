#include "translate/step.h"

#include <cstdint>
#include <string_view>

namespace plix {

StepCode next_step(const SourceGrid& grid, Direction previous, Position position) {
  // A straight-ahead path cell wins whatever else lies around, so most steps of a path
  // need one read instead of eight.
  if (previous != Direction::None) {
    const DirectionInfo& ahead = direction_info(previous);
    const unsigned char character =
        grid.at({position.row + ahead.row_change, position.column + ahead.column_change});
    if (character != BLANK_CELL) {
      return make_step_code(previous, is_digit(character) ? character - '0' : 0);
    }
  }

  const Direction came_from = direction_info(previous).opposite;

  // The three lines around the cell, looked up once for all eight neighbours.
  std::string_view lines[3];
  for (int row_change = -1; row_change <= 1; ++row_change) {
    const std::int64_t row = position.row + row_change;
    if (row >= 0) lines[row_change + 1] = grid.line(static_cast<std::size_t>(row));
  }

  int candidates = 0;
  Direction recorded = Direction::None;
  unsigned char recorded_character = BLANK_CELL;
  bool straight_ahead = false;

  // Neighbours are examined in the order of their codes; the cells past the end of a line,
  // below the last line or left of column 0 are blanks.
  for (int code = 1; code <= DIRECTION_COUNT && !straight_ahead; ++code) {
    const Direction direction = direction_from_code(code);
    if (direction == came_from) continue;
    const DirectionInfo& info = direction_info(direction);
    const std::string_view line = lines[info.row_change + 1];
    const std::int64_t column = position.column + info.column_change;
    if (column < 0 || column >= static_cast<std::int64_t>(line.size())) continue;
    const auto character = static_cast<unsigned char>(line[static_cast<std::size_t>(column)]);
    if (character == BLANK_CELL) continue;
    recorded = direction;
    recorded_character = character;
    ++candidates;
    straight_ahead = direction == previous;
  }

  if (candidates == 0) return STEP_END;
  if (candidates > 1 && !straight_ahead) return STEP_LAYOUT_ERROR;
  if (is_digit(recorded_character)) return make_step_code(recorded, recorded_character - '0');
  // A plain character emits on a turn only, so a straight run stands for one command.
  return make_step_code(recorded, straight_ahead ? 0 : 1);
}

}  // namespace plix
