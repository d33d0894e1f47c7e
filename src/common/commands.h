#pragma once
// The eight commands of a command text; every other byte in it is a no-op.

#include <array>
#include <string_view>

namespace plix {

inline constexpr std::string_view COMMAND_SYMBOLS = "+-<>.,[]";

/// Indexed by byte: true for the eight commands.
inline constexpr std::array<bool, 256> COMMAND_BYTES = [] {
  std::array<bool, 256> table{};
  for (const char symbol : COMMAND_SYMBOLS) table[static_cast<unsigned char>(symbol)] = true;
  return table;
}();

/// True when `symbol` is one of the eight commands.
constexpr bool is_command(char symbol) { return COMMAND_BYTES[static_cast<unsigned char>(symbol)]; }

}  // namespace plix
