#include "interp/block_region.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

#include "interp/large_buffer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#endif

namespace plix {
namespace {

constexpr std::size_t KIB = 1024;

// A region made for one test and unmapped at its end.
class BlockRegionTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!regions_available()) GTEST_SKIP() << "no huge pages here";
    region_ = make_region(8 * HUGE_PAGE);
    ASSERT_NE(region_, nullptr);
  }
  void TearDown() override { drop_region(region_); }

  std::byte* take(std::size_t bytes) { return static_cast<std::byte*>(take_room(*region_, bytes)); }
  bool give_back(std::byte* room, std::size_t bytes) { return give_back_room(*region_, room, bytes); }
  std::byte* base() { return reinterpret_cast<std::byte*>(region_); }

  BlockRegion* region_ = nullptr;
};

TEST_F(BlockRegionTest, RoomGivenBackIsTakenAgainFirst) {
  std::byte* const first = take(300 * KIB);
  std::byte* const second = take(300 * KIB);
  EXPECT_EQ(second, first + 300 * KIB);
  EXPECT_FALSE(give_back(first, 300 * KIB));
  // Smaller rooms are carved from the room given back, one after another.
  EXPECT_EQ(take(200 * KIB), first);
  EXPECT_EQ(take(100 * KIB), first + 200 * KIB);
  // The highest room given back lowers the top, so the next room starts where it did.
  EXPECT_FALSE(give_back(second, 300 * KIB));
  EXPECT_EQ(take(500 * KIB), second);
}

TEST_F(BlockRegionTest, RoomsGivenBackSideBySideJoin) {
  std::byte* const rooms[] = {take(100 * KIB), take(100 * KIB), take(100 * KIB), take(100 * KIB)};
  // The middle two, given back apart, hold one room of their joined size.
  EXPECT_FALSE(give_back(rooms[2], 100 * KIB));
  EXPECT_FALSE(give_back(rooms[1], 100 * KIB));
  EXPECT_EQ(take(200 * KIB), rooms[1]);
}

TEST_F(BlockRegionTest, AShortenedRoomGivesItsEndToTheNextRooms) {
  std::byte* const low = take(300 * KIB);
  std::byte* const high = take(300 * KIB);
  // The highest room's end lowers the top; a lower room's end is room given back.
  shorten_room(*region_, high, 300 * KIB, 100 * KIB);
  EXPECT_EQ(take(64 * KIB), high + 100 * KIB);
  shorten_room(*region_, low, 300 * KIB, 200 * KIB);
  EXPECT_EQ(take(100 * KIB), low + 200 * KIB);
  // Given back at their new sizes, the rooms leave the region empty.
  EXPECT_FALSE(give_back(low, 200 * KIB));
  EXPECT_FALSE(give_back(high, 100 * KIB));
  EXPECT_FALSE(give_back(high + 100 * KIB, 64 * KIB));
  EXPECT_TRUE(give_back(low + 200 * KIB, 100 * KIB));
}

TEST_F(BlockRegionTest, AFullRegionRefusesAndEmptiesWithItsLastRoom) {
  EXPECT_EQ(take(9 * HUGE_PAGE), nullptr);
  std::byte* const most = take(7 * HUGE_PAGE);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(take(HUGE_PAGE), nullptr);
  std::byte* const last = take(64 * KIB);
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(give_back(most, 7 * HUGE_PAGE));
  EXPECT_TRUE(give_back(last, 64 * KIB));
  // Empty, it holds as much as when it was new.
  EXPECT_NE(take(7 * HUGE_PAGE), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer cannot tell rooms apart inside one mapping unless the region marks them.
TEST_F(BlockRegionTest, SanitizerCatchesReadsPastARoomAndOfRoomsGivenBack) {
  auto* const room = reinterpret_cast<volatile char*>(take(100));
  room[99] = 1;
  EXPECT_DEATH(room[100] = 1, "use-after-poison");
  std::byte* const other = take(100);
  give_back(other, 100);
  EXPECT_DEATH((void)*reinterpret_cast<volatile char*>(other), "use-after-poison");
  std::byte* const shortened = take(300 * KIB);
  shorten_room(*region_, shortened, 300 * KIB, 100 * KIB);
  EXPECT_DEATH((void)*reinterpret_cast<volatile char*>(shortened + 100 * KIB), "use-after-poison");
}

// Unmapped pages of a room may be mapped again by anyone; the sanitizer must not object.
TEST_F(BlockRegionTest, SanitizerLeavesTheAddressesOfUnmappedRoomsUnmarked) {
  constexpr std::size_t PAGE = 4 * KIB;
  std::byte* const room = take(16 * PAGE);
  const auto address = reinterpret_cast<std::uintptr_t>(room);
  auto* const page = room + (PAGE - address % PAGE) % PAGE;
  ASSERT_EQ(::munmap(page, 8 * PAGE), 0);
  give_back_unmapped_room(*region_, room, 16 * PAGE);
  void* const again =
      ::mmap(page, PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(again, static_cast<void*>(page));
  *reinterpret_cast<volatile char*>(page) = 1;
  EXPECT_EQ(*reinterpret_cast<volatile char*>(page), 1);
}
#endif

}  // namespace
}  // namespace plix
