#include "common/source_grid.h"

#include <cstring>
#include <utility>

namespace plix {
namespace {

/// A text that the grid owns; on the heap, so that the grid can move without the
/// characters moving (a short string lives inside its own object).
class StringStorage final : public SourceStorage {
 public:
  explicit StringStorage(std::string text) : text_(std::move(text)) {}
  std::string_view text() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace

SourceGrid::SourceGrid() : SourceGrid(std::string()) {}

SourceGrid::SourceGrid(std::string text) : SourceGrid(std::make_unique<StringStorage>(std::move(text))) {}

SourceGrid::SourceGrid(std::unique_ptr<const SourceStorage> storage) : storage_(std::move(storage)) { index_lines(); }

void SourceGrid::index_lines() {
  const std::string_view text = storage_->text();
  text_ = text.data();
  line_starts_.assign(1, 0);
  std::size_t start = 0;
  while (start < text.size()) {
    const void* line_end = std::memchr(text.data() + start, '\n', text.size() - start);
    // A last line without a line end still ends where one would stand.
    start = line_end == nullptr ? text.size() + 1
                                : static_cast<std::size_t>(static_cast<const char*>(line_end) - text.data()) + 1;
    line_starts_.push_back(static_cast<std::uint32_t>(start));
  }
}

}  // namespace plix
