#pragma once
// The eight cells around a walk's position, read from three lines that move with it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "common/direction.h"
#include "common/source_grid.h"
#include "translate/neighbours.h"

namespace plix {

/// A position on the grid (row and column 0 or more) together with the line above it, its
/// own line and the line below it, so that a step looks up at most one line and a read of
/// the neighbours none. Cells past a line's end, left of column 0 and outside the stored
/// lines are blank.
class Neighbourhood {
 public:
  // Inline, like every member the walk calls: a neighbourhood whose address reaches a
  // function out of line would have to live in memory, and each step would go through
  // stores and loads of its fields.
  Neighbourhood(const SourceGrid& grid, Position position)
      : grid_(&grid),
        row_(position.row),
        column_(position.column),
        above_(line_of(position.row - 1)),
        current_(line_of(position.row)),
        below_(line_of(position.row + 1)) {
    count_inner_columns();
  }

  Position position() const { return {row_, column_}; }

  /// The eight neighbours of the position.
  Neighbours read() const {
    // Away from line ends and column 0 all nine cells of the three lines are there, and
    // that is where a path spends nearly all its steps. (Column 0 wraps round to the
    // largest value.)
    const auto left = static_cast<std::size_t>(column_ - 1);
    if (left >= inner_columns_) return read_near_an_edge(above_, current_, below_, column_);
    // Columns left, left + 1 and left + 2, in the order of the direction codes.
    return neighbours_of({cell(current_, left + 2), cell(current_, left), cell(below_, left + 2), cell(below_, left),
                          cell(below_, left + 1), cell(above_, left + 1), cell(above_, left + 2), cell(above_, left)});
  }

  /// Moves one step in `direction`.
  template <Direction direction>
  void move() {
    constexpr DirectionInfo info = direction_info(direction);
    column_ += info.column_change;
    if constexpr (info.row_change > 0) {
      ++row_;
      above_ = current_;
      current_ = below_;
      below_ = line_of(row_ + 1);
      count_inner_columns();
    } else if constexpr (info.row_change < 0) {
      --row_;
      below_ = current_;
      current_ = above_;
      above_ = line_of(row_ - 1);
      count_inner_columns();
    }
  }

 private:
  /// The character at `column` of `line`, which must hold it.
  static unsigned char cell(std::string_view line, std::size_t column) {
    return static_cast<unsigned char>(line[column]);
  }

  std::string_view line_of(std::int64_t row) const {
    return row < 0 ? std::string_view() : grid_->line(static_cast<std::size_t>(row));
  }

  void count_inner_columns() {
    const std::size_t shortest = std::min({above_.size(), current_.size(), below_.size()});
    inner_columns_ = shortest < 2 ? 0 : shortest - 2;
  }

  static Neighbours read_near_an_edge(std::string_view above, std::string_view current, std::string_view below,
                                      std::int64_t column);

  const SourceGrid* grid_;
  std::int64_t row_;
  std::int64_t column_;
  std::string_view above_;
  std::string_view current_;
  std::string_view below_;
  // Columns 1 to inner_columns_ have all eight neighbours inside the three lines.
  std::size_t inner_columns_ = 0;
};

}  // namespace plix
