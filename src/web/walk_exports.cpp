// The walk of a picture and what the page shows of it.

#include <memory>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/messages.h"
#include "common/source_grid.h"
#include "common/text_mode.h"
#include "translate/command_text.h"
#include "translate/report.h"
#include "translate/walk.h"
#include "web/exports.h"
#include "web/text_span.h"

namespace {

using namespace plix;

enum WalkStatus : int { PATH_ENDED = 0, FORK = 1, ENDLESS = 2, TOO_LARGE = 3 };

/// The source after text-mode reading, kept where the grid reads it.
class SourceText final : public SourceStorage {
 public:
  explicit SourceText(std::string text) : text_(std::move(text)) {}
  std::string_view text() const override { return text_; }

 private:
  std::string text_;
};

struct WalkView {
  const SourceText* source = nullptr;  // owned by the grid
  SourceGrid grid;
  CommandText commands;
  std::string message;
  std::vector<std::int32_t> steps;
  std::vector<std::int32_t> ending_cells;
};

// Replaced whole by each walk.
std::unique_ptr<WalkView> current = std::make_unique<WalkView>();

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
  current = std::make_unique<WalkView>();
  const std::string_view raw = web::bytes_at(source, length);
  if (raw.size() > SOURCE_SIZE_LIMIT) {
    current->message = std::string(messages::SOURCE_TOO_LARGE) + '\n';
    return TOO_LARGE;
  }
  auto source_text = std::make_unique<SourceText>(apply_text_mode(std::string(raw)));
  current->source = source_text.get();
  current->grid = SourceGrid(std::move(source_text));
  const WalkResult walk = walk_path(current->grid, current->commands);
  current->message = layout_error_report(walk);
  return status_of(walk.ending);
}

const char* plix_command_text() { return current->commands.view().data(); }
std::uint32_t plix_command_text_length() { return web::length_of(current->commands.view()); }

const char* plix_message() { return current->message.data(); }
std::uint32_t plix_message_length() { return web::length_of(current->message); }

std::uint32_t plix_step_count() { return static_cast<std::uint32_t>(current->steps.size() / 6); }
const std::int32_t* plix_steps() { return current->steps.data(); }

std::uint32_t plix_ending_cell_count() { return static_cast<std::uint32_t>(current->ending_cells.size() / 2); }
const std::int32_t* plix_ending_cells() { return current->ending_cells.data(); }

const char* plix_source_text() { return current->source != nullptr ? current->source->text().data() : ""; }
std::uint32_t plix_source_text_length() {
  return current->source != nullptr ? web::length_of(current->source->text()) : 0;
}

std::uint32_t plix_grid_rows() { return static_cast<std::uint32_t>(current->grid.row_count()); }
