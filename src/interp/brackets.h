#pragma once
// Which bracket of a command text pairs with which, as a run reads them.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace plix {

inline constexpr std::uint32_t NO_PARTNER = std::numeric_limits<std::uint32_t>::max();

/// For each byte of `commands`, the index of its bracket's partner: NO_PARTNER for a
/// bracket without one (a "]" with none open, a "[" still open at the end) and for every
/// other byte. The text must be shorter than NO_PARTNER bytes.
std::vector<std::uint32_t> match_brackets(std::string_view commands);

}  // namespace plix
