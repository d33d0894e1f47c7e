#include "interp/large_buffer.h"

#include "interp/block_region.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plix {
namespace {

constexpr std::size_t KIB = 1024;

// Buffers given back and taken again, of sizes around the kept ones, never share memory
// and keep what was written to them.
void expect_buffers_taken_again_stay_apart() {
  const std::size_t sizes[] = {16 * KIB, 64 * KIB, 300 * KIB, 2048 * KIB, 100 * KIB, 4096 * KIB, 64 * KIB};
  std::vector<StageVector<std::uint8_t>> live;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t index = 0; index < std::size(sizes); ++index) {
      const std::size_t size = sizes[(index + static_cast<std::size_t>(round)) % std::size(sizes)];
      live.emplace_back(size, static_cast<std::uint8_t>(live.size()));
    }
    for (std::size_t index = 0; index < live.size(); ++index) {
      const auto mark = static_cast<std::uint8_t>(index);
      ASSERT_TRUE(std::all_of(live[index].begin(), live[index].end(), [&](std::uint8_t byte) { return byte == mark; }))
          << "buffer " << index << " in round " << round;
    }
    // Every other buffer goes; the rest are marked again by their new places.
    std::vector<StageVector<std::uint8_t>> kept;
    for (std::size_t index = 0; index < live.size(); index += 2) kept.push_back(std::move(live[index]));
    live.clear();
    for (StageVector<std::uint8_t>& buffer : kept) {
      std::fill(buffer.begin(), buffer.end(), static_cast<std::uint8_t>(live.size()));
      live.push_back(std::move(buffer));
    }
  }
}

TEST(StageVector, BuffersTakenAgainStayApart) { expect_buffers_taken_again_stay_apart(); }

// The same from one region shared by the blocks of a large text; some do not fit in it.
TEST(StageVector, BuffersTakenAgainStayApartInASharedRegion) {
  share_pages_for(SHARED_PAGES_FROM);
  expect_buffers_taken_again_stay_apart();
}

// A text's blocks stay where they are while the next text has a region of its own.
TEST(StageVector, BuffersOutliveTheTextTheyWereTakenFor) {
  share_pages_for(256 * KIB);
  StageVector<std::uint8_t> earlier(300 * KIB, 1);
  share_pages_for(256 * KIB);
  StageVector<std::uint8_t> later(300 * KIB, 2);
  EXPECT_TRUE(std::all_of(earlier.begin(), earlier.end(), [](std::uint8_t byte) { return byte == 1; }));
  earlier = StageVector<std::uint8_t>();
  StageVector<std::uint8_t> again(200 * KIB, 3);
  EXPECT_TRUE(std::all_of(later.begin(), later.end(), [](std::uint8_t byte) { return byte == 2; }));
  EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](std::uint8_t byte) { return byte == 3; }));
}

// A text read into its own block keeps that block while its compile takes the rest from
// the same region, next to it rather than in a region of its own.
TEST(StageVector, TextBlockSharesItsCompilesRegion) {
  const std::size_t text_bytes = 256 * KIB;
  auto* const text = static_cast<std::uint8_t*>(take_text_block(text_bytes));
  std::fill(text, text + text_bytes, std::uint8_t{7});
  share_pages_for(text_bytes);
  StageVector<std::uint8_t> compiled(300 * KIB, 8);
  EXPECT_TRUE(std::all_of(text, text + text_bytes, [](std::uint8_t byte) { return byte == 7; }));
  EXPECT_TRUE(std::all_of(compiled.begin(), compiled.end(), [](std::uint8_t byte) { return byte == 8; }));
  if (regions_available()) {
    const auto distance = reinterpret_cast<std::uintptr_t>(compiled.data()) - reinterpret_cast<std::uintptr_t>(text);
    EXPECT_LT(distance, 2 * text_bytes);
  }
  give_back_block(text);
}

// The room a finished buffer did not fill goes to the buffers after it; the buffer keeps its
// elements and, gone, gives back only what it kept.
TEST(StageVector, RoomAFinishedBufferLeftGoesToTheNext) {
  share_pages_for(256 * KIB);
  const StageVector<std::uint8_t> finished = [] {
    StageVector<std::uint8_t> filling;
    filling.reserve(400 * KIB);
    filling.resize(100 * KIB, 1);
    return filling;
  }();
  give_back_unfilled(finished);
  StageVector<std::uint8_t> next(200 * KIB, 2);
  EXPECT_TRUE(std::all_of(finished.begin(), finished.end(), [](std::uint8_t byte) { return byte == 1; }));
  if (regions_available()) {
    const auto distance =
        reinterpret_cast<std::uintptr_t>(next.data()) - reinterpret_cast<std::uintptr_t>(finished.data());
    EXPECT_LT(distance, 101 * KIB);
  }
}

#if defined(__linux__)
// A block whose pages were unmapped is never handed out again: not while the region holds
// other blocks, nor once it is empty (writing to such a block would crash).
TEST(StageVector, UnmappedPagesAreNeverHandedOutAgain) {
  const std::size_t text_bytes = 256 * KIB;
  share_pages_for(text_bytes);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<StageVector<std::uint8_t>> live;
  live.emplace_back(100 * KIB, 1);
  void* const block = take_shared_block(64 * KIB + page);
  if (block == nullptr) GTEST_SKIP() << "no shared region here";
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  auto* const inner = static_cast<std::byte*>(block) + (page - address % page) % page;
  ASSERT_EQ(::munmap(inner, 64 * KIB), 0);
  give_back_unmapped_block(block);
  for (int round = 0; round < 2; ++round) {
    for (int index = 0; index < 6; ++index) live.emplace_back(64 * KIB, 2);
    live.clear();
    share_pages_for(text_bytes);
  }
}
#endif

}  // namespace
}  // namespace plix
