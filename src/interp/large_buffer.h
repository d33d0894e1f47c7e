#pragma once
// Buffers as large as the program. Compiling a large text is mostly filling fresh memory,
// which the kernel hands out a small page per fault; where it offers huge pages on request,
// asking for them cuts those faults several hundredfold.

#include <cstddef>
#include <vector>

namespace plix {

/// Hints that [start, start + bytes) is about to be filled; does nothing where the system
/// knows no such hint, and a refused hint changes nothing but the speed.
void advise_large(void* start, std::size_t bytes);

/// buffer.reserve(count), its storage advised as large.
template <typename Element>
void reserve_large(std::vector<Element>& buffer, std::size_t count) {
  buffer.reserve(count);
  advise_large(buffer.data(), buffer.capacity() * sizeof(Element));
}

}  // namespace plix
