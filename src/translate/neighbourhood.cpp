/*
 * Serves the reads near column 0 or a line's end, where a neighbour may be missing: gathers the
 * eight cells one by one, each bounds-checked, and packs them into one value.
 */
#include "translate/neighbourhood.h"

namespace plix {
namespace {

/// The character at `column` of `line`, blank past either end.
unsigned char cell_or_blank(std::string_view line, std::int64_t column) {
  if (column < 0 || column >= static_cast<std::int64_t>(line.size())) return BLANK_CELL;
  return static_cast<unsigned char>(line[static_cast<std::size_t>(column)]);
}

}  // namespace

Neighbours Neighbourhood::read_near_an_edge(std::string_view above, std::string_view current, std::string_view below,
                                            std::int64_t column) {
  std::array<unsigned char, DIRECTION_COUNT> cells{};
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    const DirectionInfo& info = direction_info(direction_from_code(code));
    const std::string_view line = info.row_change < 0 ? above : info.row_change > 0 ? below : current;
    // Slot code - 1 is the byte that character() reads back; at column 0 a leftward neighbour asks
    // for column -1 and gets a blank.
    cells[static_cast<std::size_t>(code - 1)] = cell_or_blank(line, column + info.column_change);
  }
  return neighbours_of(cells);
}

}  // namespace plix
