#pragma once
// Nests of loops that count one cell down a level at a time, as in a digit split:
//   [B[B[ ... B[INNER] ... ]]]
// where each level's body B is the same straight run of changes and moves that returns to
// its start and takes one from the level's cell, and each level closes right after the
// loop inside it. With v in that cell, the first min(v, levels) levels run B once each and
// then stop (their cell reached 0) or reach INNER, so all of their changes can be made at
// once, followed by INNER, a plain loop, when v exceeds the number of levels.

#include <cstdint>
#include <optional>
#include <vector>

#include "interp/command_list.h"
#include "interp/passes/loop_idiom.h"

namespace plix {

struct DecrementChain {
  std::uint32_t levels = 0;         // at least 2
  std::uint32_t inner_open = 0;     // the '[' of INNER
  std::vector<MultiplyTerm> terms;  // what one level adds to cells other than its own
  std::int64_t low = 0;             // the reach of one level's body, from the chain's cell
  std::int64_t high = 0;
};

/// The chain that the loop opened at `commands[open]` begins, if it begins one.
std::optional<DecrementChain> recognise_decrement_chain(const CommandList& list, std::uint32_t open);

}  // namespace plix
