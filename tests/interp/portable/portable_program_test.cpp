#include "interp/portable/portable_program.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace plix {
namespace {

// The one-comparison form must pass exactly where both ends of the range are on the tape,
// for ranges on either side of the pointer, wider than the tape, and clamped to 2^30.
TEST(RangeTest, PassesExactlyWhereBothEndsAreOnTheTape) {
  const std::int32_t bounds[] = {-(1 << 30), -30001, -30000, -29999, -7, -1, 0, 1, 7, 29999, 30000, 30001, 1 << 30};
  const std::int64_t indices[] = {0, 1, 6, 7, 8, 15000, 29992, 29993, 29994, 29999, 30000};
  for (const std::int32_t low : bounds) {
    for (const std::int32_t high : bounds) {
      const RangeTest test = range_test(low, high);
      for (const std::int64_t index : indices) {
        const bool on_tape = index + low >= 0 && index + high <= TAPE_LAST_CELL;
        const bool passes = static_cast<std::uint64_t>(index + test.low) <= test.limit;
        EXPECT_EQ(passes, on_tape) << "low " << low << " high " << high << " index " << index;
      }
    }
  }
}

}  // namespace
}  // namespace plix
