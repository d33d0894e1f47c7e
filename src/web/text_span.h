#pragma once
// The (pointer, length) pairs of the module interface as views.

#include <cstdint>
#include <string_view>

namespace plix::web {

/// The bytes at `bytes`; an empty view for length 0, whatever the pointer.
inline std::string_view bytes_at(const unsigned char* bytes, std::uint32_t length) {
  if (length == 0) return {};
  return {reinterpret_cast<const char*>(bytes), length};
}

/// The length of `text` as the interface gives it; texts stay far below 4 GiB in a 32-bit
/// module.
inline std::uint32_t length_of(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

}  // namespace plix::web
