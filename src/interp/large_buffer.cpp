#include "interp/large_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plix {

void advise_large(void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the buffer can be advised; smaller buffers gain nothing.
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (address + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (address + bytes) & ~(HUGE_PAGE - 1);
  // Step from the buffer's own pointer rather than casting the rounded address back.
  if (last > first) ::madvise(static_cast<char*>(start) + (first - address), last - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace plix
