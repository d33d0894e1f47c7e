#pragma once
// Reading a source file into a grid.

#include <string>

#include "common/source_grid.h"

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

/// Text-mode reading of raw file bytes: a CR directly before an LF is dropped, a byte 0x1A
/// ends the text, every other byte (lone CR, NUL, 0xFF and all) stays as it is.
std::string apply_text_mode(std::string raw);

}  // namespace plix
