#include "interp/large_buffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plix {
namespace {

// Smaller blocks are left to the allocator, which reuses them well enough.
constexpr std::size_t KEPT_FROM = std::size_t{64} << 10;

// Blocks from this size start on a huge page and fill whole huge pages, so that all of a
// block can be advised as large (the allocator's own blocks start just past a small page).
// Elsewhere, where memory cannot be handed back, the padding would only be lost.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t ALIGNED_FROM = HUGE_PAGE / 2;
#else
constexpr std::size_t ALIGNED_FROM = std::numeric_limits<std::size_t>::max();
#endif

// Each block starts with its capacity, so that it can be kept whoever gives it back; the
// header keeps the block's own alignment.
constexpr std::size_t HEADER = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(HEADER >= sizeof(std::size_t));

struct Block {
  std::byte* start = nullptr;  // past the header
  std::size_t capacity = 0;
};

// A few blocks, since the stages hold few large buffers at once; each thread keeps its own,
// so that none waits for another.
thread_local std::array<Block, 4> kept_blocks{};

std::size_t capacity_of(const std::byte* start) {
  std::size_t capacity = 0;
  std::memcpy(&capacity, start - HEADER, sizeof capacity);
  return capacity;
}

}  // namespace

void advise_large(void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the buffer can be advised; smaller buffers gain nothing.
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

void* take_block(std::size_t bytes) {
  if (bytes >= KEPT_FROM) {
    // The smallest kept block that is large enough.
    Block* best = nullptr;
    for (Block& slot : kept_blocks) {
      if (slot.start != nullptr && slot.capacity >= bytes && (best == nullptr || slot.capacity < best->capacity)) {
        best = &slot;
      }
    }
    if (best != nullptr) return std::exchange(*best, Block{}).start;
  }
  if (bytes > std::numeric_limits<std::size_t>::max() - HEADER - HUGE_PAGE) throw std::bad_alloc();
  std::byte* raw = nullptr;
  if (bytes >= ALIGNED_FROM) {
    const std::size_t whole = (bytes + HEADER + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    raw = static_cast<std::byte*>(::operator new (whole, std::align_val_t{HUGE_PAGE}));
    advise_large(raw, whole);
  } else {
    raw = static_cast<std::byte*>(::operator new(bytes + HEADER));
  }
  std::memcpy(raw, &bytes, sizeof bytes);
  return raw + HEADER;
}

void give_back_block(void* block) noexcept {
  if (block == nullptr) return;
  Block given{static_cast<std::byte*>(block), capacity_of(static_cast<std::byte*>(block))};
  if (given.capacity >= KEPT_FROM) {
    // Kept in place of the smallest kept block (an empty slot first), which goes instead.
    Block* const smallest =
        std::min_element(kept_blocks.begin(), kept_blocks.end(),
                         [](const Block& one, const Block& other) { return one.capacity < other.capacity; });
    if (smallest->capacity < given.capacity) std::swap(*smallest, given);
  }
  if (given.start == nullptr) return;
  if (given.capacity >= ALIGNED_FROM) {
    ::operator delete (given.start - HEADER, std::align_val_t{HUGE_PAGE});
  } else {
    ::operator delete(given.start - HEADER);
  }
}

}  // namespace plix
