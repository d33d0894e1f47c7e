#include "common/source_grid.h"

#include <utility>

namespace plix {

SourceGrid::SourceGrid(std::string text) : text_(std::move(text)) {
  if (!text_.empty() && text_.back() != '\n') text_.push_back('\n');
  line_starts_.assign(1, 0);
  for (std::size_t end = text_.find('\n'); end != std::string::npos; end = text_.find('\n', end + 1)) {
    line_starts_.push_back(static_cast<std::uint32_t>(end + 1));
  }
}

}  // namespace plix
