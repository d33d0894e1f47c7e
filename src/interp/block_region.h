#pragma once
// One mapping of huge pages that the large blocks of compiling one text share. Apart, each
// block faults in its own small pages, or rounds up to a huge page of its own that it fills
// in part; carved one after another from one mapping, the parts a large text's stages fill
// lie together on a few huge pages, and a block given back is room the next stage takes
// without a fault.

#include <array>
#include <cstddef>

namespace plix {

/// Where the system has no huge pages, regions are never made.
bool regions_available();

/// Room given back below the region's top, kept for reuse.
struct FreeRoom {
  std::size_t start = 0;  // offsets in the region
  std::size_t end = 0;
};

/// Lives at the start of its own mapping, so that it goes with it.
struct BlockRegion {
  std::size_t size = 0;            // of the mapping, this included
  std::size_t top = 0;             // offset past the highest room taken
  std::size_t taken = 0;           // rooms taken and not given back
  bool current = false;            // some thread still takes its large blocks from here
  bool holed = false;              // pages of a room were unmapped: emptied, it goes
  std::array<FreeRoom, 8> free{};  // a room given back when these are full stays unused
};

/// The smallest room the region hands out; every room is a multiple of it, and aligned to it.
inline constexpr std::size_t ROOM_UNIT = 64;

/// A new empty region of at least `bytes`, or nullptr when the system refuses one.
BlockRegion* make_region(std::size_t bytes);

/// Empties `region`, keeping its mapping and the pages already filled.
void clear_region(BlockRegion& region);

/// Unmaps `region`; nothing may be taken from it or given back to it after.
void drop_region(BlockRegion* region) noexcept;

/// A room of at least `bytes` at a multiple of ROOM_UNIT, or nullptr when none is left.
/// Room given back is taken first, otherwise room at the top. Rooms lie close together only
/// where their owners give back what they leave unfilled (shorten_room), so that what the
/// next room fills starts where theirs ends.
void* take_room(BlockRegion& region, std::size_t bytes);

/// Gives back a room of `bytes` from take_room; returns whether the region is empty then.
bool give_back_room(BlockRegion& region, void* room, std::size_t bytes) noexcept;

/// Gives back the end of a room of `bytes` from take_room past its first `kept` bytes,
/// which are all the room holds from then on (given back later as a room of `kept`).
void shorten_room(BlockRegion& region, void* room, std::size_t bytes, std::size_t kept) noexcept;

/// Gives back a room of `bytes` from take_room whose pages were unmapped in part: it is
/// never handed out again, and the region, once empty, is to be dropped rather than reused.
/// Returns whether the region is empty then.
bool give_back_unmapped_room(BlockRegion& region, void* room, std::size_t bytes) noexcept;

}  // namespace plix
