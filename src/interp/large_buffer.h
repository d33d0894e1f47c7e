#pragma once
// Buffers as large as the program. Compiling a large text is mostly filling fresh memory,
// which the kernel hands out a small page per fault; where it offers huge pages on request,
// asking for them cuts those faults several hundredfold. Memory a stage gives back is kept
// for the next stage, whose buffers then land on pages already handed out.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace plix {

/// The size of a huge page, where the system has them: only whole huge pages of a buffer
/// can be advised as large.
inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

/// Hints that [start, start + bytes) is about to be filled; does nothing where the system
/// knows no such hint, and a refused hint changes nothing but the speed.
void advise_large(void* start, std::size_t bytes);

/// Texts from this size share one region of huge pages for their blocks, where the system
/// has them: below it, what a compile fills costs less in small pages than a huge page.
inline constexpr std::size_t SHARED_PAGES_FROM = std::size_t{32} << 10;

/// Lets the large blocks this thread takes for compiling a text of `text_bytes` share one
/// region of huge pages, where the text is large enough to gain; the region goes when its
/// blocks have all been given back and a later text has a region of its own. A region's
/// blocks are given back on the thread that took them.
void share_pages_for(std::size_t text_bytes);

/// A block of `text_bytes` for a text about to be read and then compiled on this thread: it
/// comes from the region that share_pages_for(text_bytes) opens, which the text's compile
/// then keeps, so that the text lies on pages its compile fills anyway. Given back with
/// give_back_block.
void* take_text_block(std::size_t text_bytes);

/// A block of at least `bytes`, one given back earlier when one is large enough.
void* take_block(std::size_t bytes);

/// A block of at least `bytes` from the region this thread's compile shares, on pages it
/// may have filled already; nullptr when none is open or it has no room. Pages that lie
/// wholly inside the block are the block's alone. Given back with give_back_block.
void* take_shared_block(std::size_t bytes);

/// Gives back a block from take_block; large ones are kept for reuse by this thread.
void give_back_block(void* block) noexcept;

/// Gives back a block from take_shared_block whose pages the caller unmapped, in part or
/// whole: munmap is all a confined process may still call on them.
void give_back_unmapped_block(void* block) noexcept;

/// Gives back what lies past the first `kept` bytes of a block from take_block, where it
/// came from a region: the block holds `kept` bytes from then on. Elsewhere the block stays
/// as it is.
void give_back_unfilled(const void* block, std::size_t kept) noexcept;

/// Allocates through take_block, for the buffers that the compiler's stages fill one after
/// another.
template <typename Element>
struct ReusingAllocator {
  static_assert(alignof(Element) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  using value_type = Element;

  ReusingAllocator() = default;
  template <typename Other>
  explicit ReusingAllocator(const ReusingAllocator<Other>&) noexcept {}

  Element* allocate(std::size_t count) { return static_cast<Element*>(take_block(count * sizeof(Element))); }
  void deallocate(Element* block, std::size_t /*count*/) noexcept { give_back_block(block); }

  friend bool operator==(const ReusingAllocator&, const ReusingAllocator&) { return true; }
};

/// A vector whose storage is reused from one stage to the next.
template <typename Element>
using StageVector = std::vector<Element, ReusingAllocator<Element>>;

/// As ReusingAllocator, but elements made without a value are left unwritten, so that a
/// buffer sized up front for the most it may hold touches only the pages it fills.
template <typename Element>
struct UnwrittenAllocator : ReusingAllocator<Element> {
  UnwrittenAllocator() = default;
  template <typename Other>
  explicit UnwrittenAllocator(const UnwrittenAllocator<Other>&) noexcept {}

  template <typename Other>
  void construct(Other* at) noexcept {
    ::new (static_cast<void*>(at)) Other;
  }
  template <typename Other, typename... Arguments>
  void construct(Other* at, Arguments&&... arguments) {
    ::new (static_cast<void*>(at)) Other(std::forward<Arguments>(arguments)...);
  }
};

/// A StageVector that is sized up front and filled in place.
template <typename Element>
using FilledVector = std::vector<Element, UnwrittenAllocator<Element>>;

/// Gives back the room past a buffer's elements, for the stages after it. Only for a buffer
/// that is done growing, which is why it is const: its capacity still counts that room.
template <typename Element, typename Allocator>
void give_back_unfilled(const std::vector<Element, Allocator>& buffer) noexcept {
  static_assert(std::is_base_of_v<ReusingAllocator<Element>, Allocator>);
  give_back_unfilled(buffer.data(), buffer.size() * sizeof(Element));
}

/// buffer.reserve(count), its storage advised as large.
template <typename Element, typename Allocator>
void reserve_large(std::vector<Element, Allocator>& buffer, std::size_t count) {
  buffer.reserve(count);
  advise_large(buffer.data(), buffer.capacity() * sizeof(Element));
}

}  // namespace plix
