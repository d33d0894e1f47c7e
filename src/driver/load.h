#pragma once
// Reading a source file into a grid.

#include <string>

#include "common/source_grid.h"
#include "common/text_mode.h"

namespace plix {

enum class LoadStatus {
  Loaded,
  /// Missing, not a regular readable file, a directory, or an empty name.
  NotFound,
  /// Opened, but reading failed part way.
  Unreadable,
  /// More than SOURCE_SIZE_LIMIT bytes before the end of the file.
  TooLarge,
};

struct LoadedSource {
  LoadStatus status = LoadStatus::NotFound;
  SourceGrid grid;
};

/// Reads the file at `path` with the text-mode rules of apply_text_mode.
LoadedSource load_source(const char* path);

}  // namespace plix
