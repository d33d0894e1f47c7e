#pragma once
// The scan idiom, shared by both engines.

#include <cstdint>

namespace plix {

/// Moves from cell `index` by `step` until a cell holds 0 and returns that cell's index, or
/// -1 when the pointer leaves the tape first. `cells` is the whole tape.
std::int64_t scan_for_zero(const std::uint8_t* cells, std::int64_t index, std::int32_t step);

}  // namespace plix
