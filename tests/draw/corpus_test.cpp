/*
 * Takes real programs through the whole drawing path: file bytes become command text, then a
 * picture, then commands again by walking it. Sizes are printed per program and in total, so a run
 * also shows how compact the pictures are.
 */
#include "draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/walk_picture.h"

namespace plix::draw {
namespace {

using testing::walk_picture;

std::string file_text(const std::filesystem::path& path) {
  // Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty
  // string, not an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every program of the shared corpus, drawn at the default width, fits the classic grid and
// walks back to its own command text.
TEST(Corpus, EveryProgramFitsTheClassicGridAndWalksBack) {
  const std::filesystem::path corpus = PLIX_BF_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) {
    GTEST_SKIP() << "brainfuck corpus not found at " << corpus << " (set the CMake cache variable PLIX_BF_CORPUS)";
  }
  std::vector<std::filesystem::path> programs;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() == ".b") programs.push_back(entry.path());
  }
  // A directory is listed in no set order; sorting keeps the printed report the same from run to
  // run.
  std::sort(programs.begin(), programs.end());
  // Without this an empty folder would pass with nothing checked.
  ASSERT_FALSE(programs.empty());

  std::size_t all_commands = 0;
  std::size_t all_lines = 0;
  for (const std::filesystem::path& program : programs) {
    SCOPED_TRACE(program.filename().string());
    const std::string commands = command_text(file_text(program));
    const std::vector<std::string> lines = draw_picture(commands, DEFAULT_WIDTH);
    EXPECT_LE(lines.size(), CLASSIC_LINES);
    const auto walked = walk_picture(lines);
    EXPECT_EQ(walked.ending, WalkEnding::PathEnd);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both texts in full.
    EXPECT_TRUE(walked.commands == commands) << "the path does not translate back";
    std::cout << program.filename().string() << ": " << commands.size() << " commands, " << lines.size() << " lines\n";
    all_commands += commands.size();
    all_lines += lines.size();
  }
  std::cout << "corpus: " << all_commands << " commands on " << all_lines << " lines\n";
}

}  // namespace
}  // namespace plix::draw
