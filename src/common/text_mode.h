#pragma once
// The text-mode reading of a source's bytes, shared by the command line and the playground.

#include <cstddef>
#include <string>

namespace plix {

/// Text-mode reading of raw file bytes: a CR directly before an LF is dropped, a byte 0x1A
/// ends the text, every other byte (lone CR, NUL, 0xFF and all) stays as it is.
std::string apply_text_mode(std::string raw);

/// apply_text_mode on `size` bytes in place; returns how many are kept.
std::size_t apply_text_mode_in_place(char* bytes, std::size_t size);

}  // namespace plix
