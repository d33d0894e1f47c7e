#pragma once
// An addition to a cell that is 0 wherever the addition is reached, such as the cell a scan
// or a loop has just left, is a setting: a Set stores without reading the cell first, so a
// later change of that cell does not wait for the change before it to be stored and read.

#include <cstdint>

#include "interp/program.h"

namespace plix {

/// Turns each Add whose cell is known to be 0 on every way into it into a Set of its value:
/// after a Scan or a loop's end the current cell is 0, as it is where a LoopStart's jump
/// past its loop lands, until something changes or reads into it. `start` is unused.
void set_adds_to_zero_cells(Program& program, std::int32_t start);

}  // namespace plix
