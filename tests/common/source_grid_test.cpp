#include "common/source_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_names.h"

namespace plix {
namespace {

/// Every row through line(), each followed by '|', checked cell by cell against at().
std::string rows_of(const SourceGrid& grid) {
  std::string rows;
  for (std::size_t row = 0; row < grid.row_count(); ++row) {
    const std::string_view line = grid.line(row);
    for (std::size_t column = 0; column <= line.size(); ++column) {
      const Position position{static_cast<std::int64_t>(row), static_cast<std::int64_t>(column)};
      const unsigned char expected = column < line.size() ? static_cast<unsigned char>(line[column]) : BLANK_CELL;
      EXPECT_EQ(grid.at(position), expected) << row << "," << column;
    }
    rows += std::string(line) + '|';
  }
  EXPECT_EQ(grid.line(grid.row_count()), "");
  EXPECT_EQ(grid.at({static_cast<std::int64_t>(grid.row_count()), 0}), BLANK_CELL);
  return rows;
}

struct GridCase {
  const char* name;
  std::string text;
  std::string rows;  // each row followed by '|'
};

const GridCase GRID_CASES[] = {
    {"empty text has no rows", "", ""},
    {"a lone line end is one empty row", "\n", "|"},
    {"last line without line end", "ab\ncd", "ab|cd|"},
    {"last line with line end", "ab\ncd\n", "ab|cd|"},
    {"empty rows between", "a\n\n\nb", "a|||b|"},
    {"blanks are kept as cells", "  x \n", "  x |"},
};

void PrintTo(const GridCase& test_case, std::ostream* out) { *out << test_case.name; }

class GridTable : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTable, HoldsEveryLine) { EXPECT_EQ(rows_of(SourceGrid(GetParam().text)), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(Cases, GridTable, ::testing::ValuesIn(GRID_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

/// Bytes that stay where they are, as a loaded file does.
class FixedStorage final : public SourceStorage {
 public:
  explicit FixedStorage(std::string_view text) : text_(text) {}
  std::string_view text() const override { return text_; }

 private:
  std::string_view text_;
};

TEST(SourceGrid, ReadsStorageWhereItLies) {
  static const char bytes[] = "ab\ncd";
  SourceGrid grid(std::make_unique<FixedStorage>(std::string_view(bytes, 5)));
  // Moving the grid moves neither the storage nor its bytes.
  const SourceGrid moved = std::move(grid);
  EXPECT_EQ(moved.line(1).data(), bytes + 3);
  EXPECT_EQ(rows_of(moved), "ab|cd|");

  // A short string lives inside its own object; the grid must not point into one that moves.
  SourceGrid small(std::string("xy"));
  const SourceGrid moved_small = std::move(small);
  EXPECT_EQ(rows_of(moved_small), "xy|");
}

}  // namespace
}  // namespace plix
