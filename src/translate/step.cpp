#include "translate/step.h"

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

  int candidates = 0;
  Direction recorded = Direction::None;
  unsigned char recorded_character = BLANK_CELL;
  bool straight_ahead = false;

  // Neighbours are examined in the order of their codes; the cells past the end of a line,
  // below the last line or left of column 0 read as blanks, so the grid needs no edge tests
  // of its own here.
  for (int code = 1; code <= DIRECTION_COUNT && !straight_ahead; ++code) {
    const Direction direction = direction_from_code(code);
    if (direction == came_from) continue;
    const DirectionInfo& info = direction_info(direction);
    const unsigned char character =
        grid.at({position.row + info.row_change, position.column + info.column_change});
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
