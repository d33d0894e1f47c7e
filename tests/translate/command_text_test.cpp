#include "translate/command_text.h"

#include <gtest/gtest.h>

#include <string>

namespace plix {
namespace {

TEST(CommandText, StartsEmpty) {
  const CommandText text;
  EXPECT_EQ(text.view(), "");
  EXPECT_EQ(text.size(), 0u);
}

// Blocks of every size, small and past the first capacity at once, must come out in order
// however often the text grows on the way.
TEST(CommandText, KeepsEveryBlockAcrossGrowth) {
  CommandText text;
  std::string expected;
  const std::size_t sizes[] = {0, 1, 9, 65535, 2, 65536, 0, 300000, 7, 1 << 20, 3};
  char command = '+';
  for (const std::size_t size : sizes) {
    text.append(command, size);
    expected.append(size, command);
    command = command == '+' ? '-' : '+';
    ASSERT_EQ(text.size(), expected.size());
  }
  EXPECT_TRUE(text.view() == expected);
}

// Blocks of text, the empty one and one past the first capacity among them, mixed with runs.
TEST(CommandText, KeepsTextBlocksAmongRuns) {
  CommandText text;
  std::string expected;
  const std::string blocks[] = {"+-<>", "", std::string(70000, '['), ".,", std::string(200000, ']')};
  for (const std::string& block : blocks) {
    text.append(block);
    text.append('>', 3);
    expected += block + ">>>";
    ASSERT_EQ(text.size(), expected.size());
  }
  EXPECT_TRUE(text.view() == expected);
}

}  // namespace
}  // namespace plix
