#include "common/text_mode.h"

#include <cstring>

namespace plix {
namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

}  // namespace

std::size_t apply_text_mode_in_place(char* bytes, std::size_t size) {
  if (const void* mark = std::memchr(bytes, END_OF_FILE_MARK, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(mark) - bytes);
  }
  // Most sources hold no CR at all; only the stretch from the first one on is rewritten.
  const void* first_return = std::memchr(bytes, '\r', size);
  if (first_return == nullptr) return size;
  std::size_t kept = static_cast<std::size_t>(static_cast<const char*>(first_return) - bytes);
  for (std::size_t i = kept; i < size; ++i) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    bytes[kept++] = bytes[i];
  }
  return kept;
}

std::string apply_text_mode(std::string raw) {
  raw.resize(apply_text_mode_in_place(raw.data(), raw.size()));
  return raw;
}

}  // namespace plix
