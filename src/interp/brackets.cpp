#include "interp/brackets.h"

namespace plix {

// The usual stack of open brackets, held in a vector so that deep nesting costs memory, not
// call depth.
std::vector<std::uint32_t> match_brackets(std::string_view commands) {
  std::vector<std::uint32_t> partners(commands.size(), NO_PARTNER);
  std::vector<std::uint32_t> open;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    if (commands[index] == '[') {
      open.push_back(static_cast<std::uint32_t>(index));
    } else if (commands[index] == ']' && !open.empty()) {
      partners[index] = open.back();
      partners[open.back()] = static_cast<std::uint32_t>(index);
      open.pop_back();
    }
  }
  return partners;
}

}  // namespace plix
