/*
 * Looks for a zero cell at a fixed stride, using the C library's byte searches for neighbouring
 * cells where it can.
 */
#include "interp/scan.h"

#include <cstring>

#include "common/limits.h"

namespace plix {

std::int64_t scan_for_zero(const std::uint8_t* cells, std::int64_t index, std::int32_t step) {
  if (step == 1) {
    const void* found = std::memchr(cells + index, 0, TAPE_SIZE - static_cast<std::size_t>(index));
    return found != nullptr ? static_cast<const std::uint8_t*>(found) - cells : -1;
  }
#if defined(__GLIBC__)
  if (step == -1) {
    // The length index + 1 takes in the starting cell: from index 4, cells 0 to 4 are searched.
    const void* found = ::memrchr(cells, 0, static_cast<std::size_t>(index) + 1);
    return found != nullptr ? static_cast<const std::uint8_t*>(found) - cells : -1;
  }
#endif
  while (cells[index] != 0) {
    index += step;
    if (index < 0 || index > TAPE_LAST_CELL) return -1;
  }
  return index;
}

}  // namespace plix
