// The walk of a picture and what the page shows of it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/messages.h"
#include "common/source_grid.h"
#include "common/text_mode.h"
#include "interp/brackets.h"
#include "translate/command_text.h"
#include "translate/neighbours.h"
#include "translate/report.h"
#include "translate/walk.h"
#include "web/exports.h"
#include "web/text_span.h"

namespace {

using namespace plix;

enum WalkStatus : int { PATH_ENDED = 0, FORK = 1, ENDLESS = 2, TOO_LARGE = 3 };

constexpr std::size_t STEP_FIELDS = 6;

struct WalkView {
  SourceGrid grid;
  CommandText commands;
  std::string message;
  std::vector<std::int32_t> steps;
  std::vector<std::int32_t> ending_cells;
  // Made on first asking: plix_walk itself stays as fast as the walk.
  std::optional<std::vector<std::int32_t>> bracket_partners;
};

// Replaced whole by each walk.
std::unique_ptr<WalkView> current = std::make_unique<WalkView>();

/// The steps as the interface lists them, six int32 each, and a fork's ways.
class StepList final : public WalkObserver {
 public:
  explicit StepList(WalkView& view) : view_(view) {}

  void step(const WalkStep& step) override {
    view_.steps.insert(view_.steps.end(),
                       {narrow(step.cell.row), narrow(step.cell.column), direction_code(step.direction), step.count,
                        narrow(step.text_begin), narrow(step.text_end)});
  }

  void fork(Position position, unsigned ways) override {
    add_cell(position);
    for (int code = 1; code <= DIRECTION_COUNT; ++code) {
      const Direction direction = direction_from_code(code);
      if ((ways & direction_bit(direction)) == 0) continue;
      const DirectionInfo& info = direction_info(direction);
      add_cell({position.row + info.row_change, position.column + info.column_change});
    }
  }

  /// An endless path's cycle: the cells of its steps from the second, the step back onto
  /// that cell left out.
  void add_cycle() {
    const std::size_t count = view_.steps.size() / STEP_FIELDS;
    for (std::size_t step = 1; step + 1 < count; ++step) {
      view_.ending_cells.push_back(view_.steps[STEP_FIELDS * step]);
      view_.ending_cells.push_back(view_.steps[STEP_FIELDS * step + 1]);
    }
  }

 private:
  // Rows, columns and text positions of a source the module can hold fit in 32 bits.
  template <typename Number>
  static std::int32_t narrow(Number number) {
    return static_cast<std::int32_t>(number);
  }

  void add_cell(Position cell) {
    view_.ending_cells.push_back(narrow(cell.row));
    view_.ending_cells.push_back(narrow(cell.column));
  }

  WalkView& view_;
};

int status_of(WalkEnding ending) {
  switch (ending) {
    case WalkEnding::PathEnd: return PATH_ENDED;
    case WalkEnding::LayoutError: return FORK;
    case WalkEnding::EndlessPath: return ENDLESS;
  }
  return PATH_ENDED;
}

}  // namespace

int plix_walk(const unsigned char* source, std::uint32_t length) {
  // The new view is made before the old one goes: the source may lie in it (its source
  // text, say).
  auto view = std::make_unique<WalkView>();
  const std::string_view raw = web::bytes_at(source, length);
  if (raw.size() > SOURCE_SIZE_LIMIT) {
    view->message = std::string(messages::SOURCE_TOO_LARGE) + '\n';
    current = std::move(view);
    return TOO_LARGE;
  }
  view->grid = SourceGrid(apply_text_mode(std::string(raw)));
  current = std::move(view);
  StepList steps(*current);
  const WalkResult walk = walk_path(current->grid, current->commands, steps);
  if (walk.ending == WalkEnding::EndlessPath) steps.add_cycle();
  current->message = layout_error_report(walk);
  return status_of(walk.ending);
}

const char* plix_command_text() { return current->commands.view().data(); }
std::uint32_t plix_command_text_length() { return web::length_of(current->commands.view()); }

const char* plix_message() { return current->message.data(); }
std::uint32_t plix_message_length() { return web::length_of(current->message); }

std::uint32_t plix_step_count() { return static_cast<std::uint32_t>(current->steps.size() / STEP_FIELDS); }
const std::int32_t* plix_steps() { return current->steps.data(); }

std::uint32_t plix_ending_cell_count() { return static_cast<std::uint32_t>(current->ending_cells.size() / 2); }
const std::int32_t* plix_ending_cells() { return current->ending_cells.data(); }

const char* plix_source_text() { return current->grid.text().data(); }
std::uint32_t plix_source_text_length() { return web::length_of(current->grid.text()); }

std::uint32_t plix_grid_rows() { return static_cast<std::uint32_t>(current->grid.row_count()); }

const std::int32_t* plix_bracket_partners() {
  if (!current->bracket_partners) {
    const std::vector<std::uint32_t> partners = match_brackets(current->commands.view());
    std::vector<std::int32_t>& listed = current->bracket_partners.emplace(partners.size(), -1);
    for (std::size_t index = 0; index < partners.size(); ++index) {
      if (partners[index] != NO_PARTNER) listed[index] = static_cast<std::int32_t>(partners[index]);
    }
  }
  return current->bracket_partners->data();
}
