#pragma once
// Loops that return to their start and whose passes, after the first, only count their own
// cell down by a fixed odd step while every other cell they change either settles on one
// value or grows by a fixed amount: all passes after the first can be done at once. Their
// multiply groups may make settings when the later passes know the group's factor.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "interp/program.h"

namespace plix {

/// `body` is one pass of such a loop as compiled operations without range tests (the
/// pointer where the loop found it, offsets relative to it). When the passes after the
/// first can be done at once, returns the multiply group that does them, to be placed at
/// program index `at` right after the first pass; else nothing. Bodies longer than a few
/// dozen operations are not looked at.
std::optional<std::vector<Operation>> later_passes_at_once(std::span<const Operation> body, std::uint32_t at);

}  // namespace plix
