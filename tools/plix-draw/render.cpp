#include "render.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace plix::draw {
namespace {

/// The character of a cell that a straight step passes without emitting: it only has to be
/// no blank and no digit, so it draws the line the path takes.
char line_character(Direction direction) {
  switch (direction) {
    case Direction::Right:
    case Direction::Left: return '-';
    case Direction::Down:
    case Direction::Up: return '|';
    case Direction::DownRight:
    case Direction::UpLeft: return '\\';
    case Direction::DownLeft:
    case Direction::UpRight: return '/';
    case Direction::None: break;
  }
  return '0';
}

class Canvas {
 public:
  explicit Canvas(int width) : width_(width) { put(0, 0, START_CELL); }

  /// One step of the path in page direction `direction` that emits `count` commands.
  /// `must_be_zero` marks a cell that has to read as "0" whether or not the step turns.
  void step(Direction direction, int count, bool must_be_zero) {
    const DirectionInfo& info = direction_info(direction);
    row_ += info.row_change;
    column_ += info.column_change;
    char character = '0';
    if (count > 0) {
      character = static_cast<char>('0' + count);
    } else if (!must_be_zero && direction == previous_) {
      character = line_character(direction);
    }
    put(row_, column_, character);
    previous_ = direction;
  }

  /// A silent step in the frame of lane `lane`.
  void lane_step(Direction glyph_direction, std::size_t lane) { step(page_direction(glyph_direction, lane), 0, false); }

  /// Where the path stands, as a column in the frame of lane `lane`.
  int lane_column(std::size_t lane) const { return lane_runs_left(lane) ? width_ - 1 - column_ : column_; }

  std::vector<std::string> take_lines() { return std::move(lines_); }

 private:
  void put(std::int64_t row, int column, char character) {
    const auto row_index = static_cast<std::size_t>(row);
    const auto column_index = static_cast<std::size_t>(column);
    if (lines_.size() <= row_index) lines_.resize(row_index + 1);
    std::string& line = lines_[row_index];
    if (line.size() <= column_index) line.resize(column_index + 1, ' ');
    line[column_index] = character;
  }

  int width_;
  // Wider than the column: the picture grows downwards with the input.
  std::int64_t row_ = 0;
  int column_ = 0;
  Direction previous_ = Direction::None;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> render_picture(const Plan& plan, int width) {
  Canvas canvas(width);
  if (plan.lanes.empty()) return canvas.take_lines();

  // Down the left edge into the first lane: the same corner that every lane is entered by.
  for (int row = 1; row < GLYPH_REACH; ++row) canvas.step(Direction::Down, 0, false);
  canvas.step(Direction::DownRight, 0, false);
  canvas.step(Direction::Right, 0, false);

  const int lane_end = width - 2;
  for (std::size_t lane = 0; lane < plan.lanes.size(); ++lane) {
    for (const PlacedGlyph& placed : plan.lanes[lane]) {
      const Glyph& glyph = glyph_table()[placed.glyph];
      for (std::size_t index = 0; index < glyph.step_count; ++index) {
        const GlyphStep& step = glyph.steps[index];
        canvas.step(page_direction(step.direction, lane), placed.counts[index], step.crosses);
      }
    }
    if (lane + 1 == plan.lanes.size()) break;

    // Along the trunk to the lane's end, then round the corner into the next lane, which
    // the mirror image of this lane's frame describes.
    while (canvas.lane_column(lane) < lane_end) canvas.lane_step(Direction::Right, lane);
    canvas.lane_step(Direction::DownRight, lane);
    for (int row = 1; row < LANE_PITCH - 1; ++row) canvas.lane_step(Direction::Down, lane);
    canvas.lane_step(Direction::DownLeft, lane);
    canvas.lane_step(Direction::Left, lane);
  }
  return canvas.take_lines();
}

}  // namespace plix::draw
