#include "interp/block_region.h"

#include <cstdint>
#include <limits>
#include <new>

#include "interp/large_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIX_ADDRESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLIX_ADDRESS_SANITIZED 1
#endif
#if defined(PLIX_ADDRESS_SANITIZED)
#include <sanitizer/asan_interface.h>
#endif

namespace plix {
namespace {

std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// The first room starts past the region's own fields.
constexpr std::size_t FIRST_ROOM = (sizeof(BlockRegion) + ROOM_UNIT - 1) / ROOM_UNIT * ROOM_UNIT;

std::byte* base_of(BlockRegion& region) { return reinterpret_cast<std::byte*>(&region); }

// The address sanitizer sees one mapping; it is told which bytes of it are handed out, so
// that a read past a room or of a room given back is caught as it would be on the heap.
void mark_unused([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(PLIX_ADDRESS_SANITIZED)
  ASAN_POISON_MEMORY_REGION(start, bytes);
#endif
}

void mark_used([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(PLIX_ADDRESS_SANITIZED)
  ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#endif
}

// While the top lies past the start of a room given back, the top comes down to it.
void lower_top(BlockRegion& region) {
  for (bool lowered = true; lowered;) {
    lowered = false;
    for (FreeRoom& room : region.free) {
      if (room.end != 0 && room.end == region.top) {
        region.top = room.start;
        room = FreeRoom{};
        lowered = true;
      }
    }
  }
}

// Keeps [start, end) for reuse, joined to the free room on either side of it.
void keep_free(BlockRegion& region, std::size_t start, std::size_t end) {
  FreeRoom* before = nullptr;
  FreeRoom* after = nullptr;
  FreeRoom* empty = nullptr;
  for (FreeRoom& room : region.free) {
    if (room.end == 0) {
      if (empty == nullptr) empty = &room;
    } else if (room.end == start) {
      before = &room;
    } else if (room.start == end) {
      after = &room;
    }
  }
  if (before != nullptr && after != nullptr) {
    before->end = after->end;
    *after = FreeRoom{};
  } else if (before != nullptr) {
    before->end = end;
  } else if (after != nullptr) {
    after->start = start;
  } else if (empty != nullptr) {
    *empty = FreeRoom{start, end};
  }
}

// The smallest free room that holds `bytes`, or nullptr.
FreeRoom* best_free(BlockRegion& region, std::size_t bytes) {
  FreeRoom* best = nullptr;
  for (FreeRoom& room : region.free) {
    const std::size_t length = room.end - room.start;
    if (room.end != 0 && length >= bytes && (best == nullptr || length < best->end - best->start)) best = &room;
  }
  return best;
}

}  // namespace

bool regions_available() {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MAP_NORESERVE)
  return true;
#else
  return false;
#endif
}

BlockRegion* make_region(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MAP_NORESERVE)
  if (bytes > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
  const std::size_t size = round_up(bytes, HUGE_PAGE);
  // Address space only: pages are filled as rooms are used, so a region sized for the most
  // a compile may take costs what the compile fills.
  void* const mapped =
      ::mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Only whole aligned huge pages can be huge: the rest either side goes.
  auto* const raw = static_cast<std::byte*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  const std::size_t head = round_up(address, HUGE_PAGE) - address;
  if (head > 0) ::munmap(raw, head);
  if (HUGE_PAGE - head > 0) ::munmap(raw + head + size, HUGE_PAGE - head);
  ::madvise(raw + head, size, MADV_HUGEPAGE);
  auto* const region = ::new (raw + head) BlockRegion;
  region->size = size;
  clear_region(*region);
  mark_unused(raw + head + FIRST_ROOM, size - FIRST_ROOM);
  return region;
#else
  (void)bytes;
  return nullptr;
#endif
}

void clear_region(BlockRegion& region) {
  region.holed = false;
  region.top = FIRST_ROOM;
  region.taken = 0;
  region.free = {};
}

void drop_region(BlockRegion* region) noexcept {
#if defined(__linux__)
  if (region == nullptr) return;
  // What is mapped at these addresses next starts with nothing marked.
  mark_used(region, region->size);
  ::munmap(region, region->size);
#else
  (void)region;
#endif
}

void* take_room(BlockRegion& region, std::size_t bytes) {
  if (bytes > region.size) return nullptr;
  const std::size_t needed = round_up(bytes, ROOM_UNIT);
  std::size_t start = 0;
  if (FreeRoom* const room = best_free(region, needed); room != nullptr) {
    start = room->start;
    room->start += needed;
    if (room->start == room->end) *room = FreeRoom{};
  } else {
    start = region.top;
    if (region.size - start < needed) return nullptr;
    region.top = start + needed;
  }
  ++region.taken;
  mark_used(base_of(region) + start, bytes);
  return base_of(region) + start;
}

bool give_back_room(BlockRegion& region, void* room, std::size_t bytes) noexcept {
  const auto start = static_cast<std::size_t>(static_cast<std::byte*>(room) - base_of(region));
  const std::size_t end = start + round_up(bytes, ROOM_UNIT);
  mark_unused(room, end - start);
  if (--region.taken == 0) {
    clear_region(region);
    return true;
  }
  if (end == region.top) {
    region.top = start;
    lower_top(region);
  } else {
    keep_free(region, start, end);
  }
  return false;
}

void shorten_room(BlockRegion& region, void* room, std::size_t bytes, std::size_t kept) noexcept {
  const auto start = static_cast<std::size_t>(static_cast<std::byte*>(room) - base_of(region));
  const std::size_t end = start + round_up(bytes, ROOM_UNIT);
  const std::size_t kept_end = start + round_up(kept, ROOM_UNIT);
  if (kept_end >= end) return;
  mark_unused(base_of(region) + kept_end, end - kept_end);
  if (end == region.top) {
    region.top = kept_end;
  } else {
    keep_free(region, kept_end, end);
  }
}

bool give_back_unmapped_room(BlockRegion& region, void* room, std::size_t bytes) noexcept {
  // Unmapped, its addresses may be mapped again by anyone, who must find them unmarked.
  mark_used(room, round_up(bytes, ROOM_UNIT));
  // Kept out of the free rooms, and the top stays above it.
  region.holed = true;
  return --region.taken == 0;
}

}  // namespace plix
