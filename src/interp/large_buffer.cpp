#include "interp/large_buffer.h"

#include "interp/block_region.h"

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

// A region is sized for the most the stages may take for each byte of text (the command
// list, the program, the portable steps and their tables); what does not fit is taken
// from the allocator as without one.
constexpr std::size_t REGION_BYTES_PER_TEXT_BYTE = 160;

// Smaller blocks are left to the allocator even while a region is open: its pages are
// already filled.
constexpr std::size_t SHARED_BLOCKS_FROM = std::size_t{4} << 10;

// Each block starts with its capacity and the region it came from, if any, so that it can
// be kept or given back whoever gives it back; the header keeps the block's own alignment.
struct Header {
  std::size_t capacity;
  BlockRegion* region;
};
constexpr std::size_t HEADER = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(HEADER >= sizeof(Header) && HEADER <= ROOM_UNIT);

struct Block {
  std::byte* start = nullptr;  // past the header
  std::size_t capacity = 0;
};

// A few blocks, since the stages hold few large buffers at once; each thread keeps its own,
// so that none waits for another.
thread_local std::array<Block, 4> kept_blocks{};

// The region this thread's large blocks come from, if any.
thread_local BlockRegion* current_region = nullptr;

// The size of the text whose block take_text_block took from the current region, until
// that text's compile asks for its region; 0 when there is none.
thread_local std::size_t text_in_region = 0;

Header header_of(const std::byte* start) {
  Header header{};
  std::memcpy(&header, start - HEADER, sizeof header);
  return header;
}

std::byte* with_header(std::byte* raw, std::size_t capacity, BlockRegion* region) {
  const Header header{capacity, region};
  std::memcpy(raw, &header, sizeof header);
  return raw + HEADER;
}

// A block from the current region, or nullptr when there is none or it is full.
std::byte* take_shared(std::size_t bytes) {
  if (current_region == nullptr || bytes < SHARED_BLOCKS_FROM) return nullptr;
  auto* const raw = static_cast<std::byte*>(take_room(*current_region, bytes + HEADER));
  return raw == nullptr ? nullptr : with_header(raw, bytes, current_region);
}

// Unmaps an empty region; the next text of this thread opens a region of its own.
void drop_empty(BlockRegion* region) noexcept {
  if (region == current_region) current_region = nullptr;
  drop_region(region);
}

void give_back_shared(std::byte* start, const Header& header) noexcept {
  BlockRegion* const region = header.region;
  // An empty region still current stays for the next text, its pages filled, unless some
  // of them are gone.
  const bool holed = region->holed;
  if (give_back_room(*region, start - HEADER, header.capacity + HEADER) && (!region->current || holed)) {
    drop_empty(region);
  }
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

void share_pages_for(std::size_t text_bytes) {
  const std::size_t text_taken = std::exchange(text_in_region, 0);
  if (text_bytes < SHARED_PAGES_FROM || !regions_available()) return;
  if (text_bytes > std::numeric_limits<std::size_t>::max() / REGION_BYTES_PER_TEXT_BYTE / 2) return;
  const std::size_t bytes = text_bytes * REGION_BYTES_PER_TEXT_BYTE + HUGE_PAGE;
  BlockRegion* const region = current_region;
  // The text's own block is all a region opened for it holds before its compile.
  if (region != nullptr && region->size >= bytes &&
      (region->taken == 0 || (text_taken == text_bytes && region->taken == 1))) {
    return;
  }
  if (region != nullptr) {
    region->current = false;
    if (region->taken == 0) drop_region(region);
  }
  current_region = make_region(bytes);
  if (current_region != nullptr) current_region->current = true;
}

void* take_text_block(std::size_t text_bytes) {
  share_pages_for(text_bytes);
  void* const block = take_block(text_bytes);
  if (current_region != nullptr && current_region->taken == 1) text_in_region = text_bytes;
  return block;
}

void* take_shared_block(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - HEADER - HUGE_PAGE) return nullptr;
  return take_shared(bytes);
}

void* take_block(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - HEADER - HUGE_PAGE) throw std::bad_alloc();
  if (std::byte* const shared = take_shared(bytes); shared != nullptr) return shared;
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
  std::byte* raw = nullptr;
  if (bytes >= ALIGNED_FROM) {
    const std::size_t whole = (bytes + HEADER + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    raw = static_cast<std::byte*>(::operator new (whole, std::align_val_t{HUGE_PAGE}));
    advise_large(raw, whole);
  } else {
    raw = static_cast<std::byte*>(::operator new(bytes + HEADER));
  }
  return with_header(raw, bytes, nullptr);
}

void give_back_unfilled(const void* block, std::size_t kept) noexcept {
  if (block == nullptr) return;
  // The block's own bytes stay as they are; only its header and the region change.
  auto* const start = static_cast<std::byte*>(const_cast<void*>(block));
  const Header header = header_of(start);
  if (header.region == nullptr || kept >= header.capacity) return;
  shorten_room(*header.region, start - HEADER, header.capacity + HEADER, kept + HEADER);
  with_header(start - HEADER, kept, header.region);
}

void give_back_unmapped_block(void* block) noexcept {
  auto* const start = static_cast<std::byte*>(block);
  const Header header = header_of(start);
  if (give_back_unmapped_room(*header.region, start - HEADER, header.capacity + HEADER)) drop_empty(header.region);
}

void give_back_block(void* block) noexcept {
  if (block == nullptr) return;
  const Header header = header_of(static_cast<std::byte*>(block));
  if (header.region != nullptr) {
    give_back_shared(static_cast<std::byte*>(block), header);
    return;
  }
  Block given{static_cast<std::byte*>(block), header.capacity};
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
