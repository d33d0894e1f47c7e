#pragma once
// Small grids for tests, written as rows of text or as characters placed on a blank plane.

#include <cstdint>
#include <string>
#include <vector>

#include "common/source_grid.h"

namespace plix::testing {

struct Placement {
  std::int64_t row;
  std::int64_t column;
  char character;
};

/// Lines of text, one per row.
inline SourceGrid grid_of_rows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + '\n';
  return SourceGrid(text);
}

/// Characters on blank rows of `width` blanks each, `height` rows in all.
inline SourceGrid grid_of_placements(std::int64_t height, std::int64_t width,
                                     const std::vector<Placement>& placements) {
  std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), ' '));
  for (const Placement& placement : placements) {
    rows[static_cast<std::size_t>(placement.row)][static_cast<std::size_t>(placement.column)] = placement.character;
  }
  return grid_of_rows(rows);
}

}  // namespace plix::testing
