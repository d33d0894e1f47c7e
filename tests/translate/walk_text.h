#pragma once
// walk_path into a string, which the tests compare and print more easily than a CommandText.

#include <string>

#include "common/source_grid.h"
#include "translate/command_text.h"
#include "translate/walk.h"

namespace plix::testing {

/// Walks `grid` as walk_path does and appends the commands to `commands`.
inline WalkResult walk_to_string(const SourceGrid& grid, std::string& commands) {
  CommandText text;
  const WalkResult walk = walk_path(grid, text);
  commands.append(text.view());
  return walk;
}

}  // namespace plix::testing
