#pragma once
// The source picture as rows of characters, each row as long as its line in the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plix {

/// A position on the grid, counted from 0. Rows and columns of a loaded grid stay far
/// below 2^31 because the source itself is capped.
struct Position {
  std::int64_t row = 0;
  std::int64_t column = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

inline constexpr unsigned char BLANK_CELL = ' ';

/// Keeps the bytes of a source where they are for as long as it lives: a string, or
/// whatever a loader holds them in.
class SourceStorage {
 public:
  virtual ~SourceStorage() = default;
  /// The source after line-end translation: lines separated by LF, the last one with or
  /// without an LF after it.
  virtual std::string_view text() const = 0;
};

/// Holds the text of a source and answers for any cell of the unbounded plane: a cell past
/// the end of its line, in a row below the last line or at a negative position is blank.
/// Memory is the text plus one offset per line.
class SourceGrid {
 public:
  SourceGrid();
  /// `text` as the source after line-end translation. Its size must stay below 4 GiB
  /// (sources are capped far lower).
  explicit SourceGrid(std::string text);
  /// The text that `storage` keeps, read where it lies; the same size limit applies.
  explicit SourceGrid(std::unique_ptr<const SourceStorage> storage);

  /// The character at `position`, or a blank outside the stored lines.
  unsigned char at(Position position) const {
    if (position.row < 0 || position.column < 0) return BLANK_CELL;
    const auto row = static_cast<std::size_t>(position.row);
    if (row >= row_count()) return BLANK_CELL;
    const std::size_t start = line_starts_[row];
    const auto column = static_cast<std::size_t>(position.column);
    if (column >= line_starts_[row + 1] - 1 - start) return BLANK_CELL;
    return static_cast<unsigned char>(text_[start + column]);
  }

  /// The whole source as stored: its lines, each ended by a line end but perhaps the last.
  std::string_view text() const { return storage_->text(); }

  /// Rows that hold a line of the source (a final line end begins no row).
  std::size_t row_count() const { return line_starts_.size() - 1; }

  /// The characters of line `row`, without its line end; empty for rows past the last line.
  std::string_view line(std::size_t row) const {
    if (row >= row_count()) return {};
    return {text_ + line_starts_[row], line_starts_[row + 1] - 1 - line_starts_[row]};
  }

 private:
  void index_lines();

  std::unique_ptr<const SourceStorage> storage_;
  const char* text_ = nullptr;
  // Line r occupies text_[line_starts_[r], line_starts_[r + 1] - 1): every line counts as
  // followed by one line end, the last one too, whether the text holds it or not.
  std::vector<std::uint32_t> line_starts_ = {0};
};

}  // namespace plix
