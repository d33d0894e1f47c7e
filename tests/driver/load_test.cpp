/*
 * Tests how source bytes become a grid, first through apply_text_mode alone and then through
 * load_source on real files. One table of byte texts serves three tests, in memory, from a regular
 * file and from a pipe, so the ways of loading cannot drift apart unnoticed. The remaining tests
 * cover what the table cannot: load failures and a large file. Files live in a scratch folder that
 * goes away with the test.
 */
#include "driver/load.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "test_names.h"

namespace plix {
namespace {

// Writes the grid as one string, each row closed by '|', so that an empty row still shows and no
// rows at all give "".
std::string rows_of(const SourceGrid& grid) {
  std::string rows;
  for (std::size_t row = 0; row < grid.row_count(); ++row) {
    for (std::size_t column = 0; column < grid.line(row).size(); ++column) {
      rows += static_cast<char>(grid.at({static_cast<std::int64_t>(row), static_cast<std::int64_t>(column)}));
    }
    rows += '|';
  }
  return rows;
}

struct TextModeCase {
  const char* name;
  std::string raw;
  std::string rows;  // each row followed by '|'
};

// Some literals are split because a hex escape takes in all hex digits that follow: "\x1acd" would
// be one character. Texts holding a NUL need an explicit length, or the string would end there. In
// "a\r\r\nb" only the second CR pairs with the LF, so the first stays in its row and the result is
// "a\r|b|".
const TextModeCase TEXT_MODE_CASES[] = {
    {"empty file", "", ""},
    {"two letters", "ab", "ab|"},
    {"final line end begins no row", "ab\n", "ab|"},
    {"CR LF is one line end", "ab\r\ncd\r\n", "ab|cd|"},
    {"lone CR is a character", "a\rb\n", "a\rb|"},
    {"CR CR LF keeps the first CR", "a\r\r\nb", "a\r|b|"},
    {"CR at the very end stays", "a\r", "a\r|"},
    {"0x1A ends the file",
     std::string("ab\x1a"
                 "cd\nef"),
     "ab|"},
    {"CR before 0x1A stays", std::string("a\r\x1a\n"), "a\r|"},
    {"0xFF is stored and reading goes on",
     "a\xff"
     "b\xff",
     "a\xff"
     "b\xff|"},
    {"NUL and tab are stored", std::string("a\0\tb", 4), std::string("a\0\tb|", 5)},
    {"byte-order mark takes cells", "\xef\xbb\xbfx", "\xef\xbb\xbfx|"},
    {"leading line ends leave blank rows", "\n\n\nx", "|||x|"},
};

void PrintTo(const TextModeCase& test_case, std::ostream* out) { *out << test_case.name; }

class TextMode : public ::testing::TestWithParam<TextModeCase> {};

TEST_P(TextMode, GivesExpectedRows) {
  const TextModeCase& text = GetParam();
  EXPECT_EQ(rows_of(SourceGrid(apply_text_mode(text.raw))), text.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextMode, ::testing::ValuesIn(TEXT_MODE_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

/// A scratch folder per test, removed afterwards.
class ScratchFolder {
 public:
  // Works only while a test is running, since current_test_info() is null otherwise. The folder is
  // named after the test to keep tests apart; names of parameterized tests contain a slash, which
  // would split the path, so the name goes through case_name.
  ScratchFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ =
        std::filesystem::temp_directory_path() /
        testing::case_name("plix_load_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                           test->test_suite_name() + "_" + test->name());
    std::filesystem::create_directories(directory_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = directory_ / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned. Binary mode keeps CR and LF as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path directory_;
};

class LoadFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) { return scratch_.write(name, bytes); }

  ScratchFolder scratch_;
  // Refers into scratch_, which is declared first and lives as long as the fixture.
  const std::filesystem::path& directory_ = scratch_.directory_;
};

// A regular file is copied in one piece and rewritten in place, a pipe is read: both must give the rows
// that the text-mode rules give.
class TextModeFromFile : public ::testing::TestWithParam<TextModeCase> {};

TEST_P(TextModeFromFile, RegularFileGivesExpectedRows) {
  const ScratchFolder scratch;
  // The path returned by write lives until the end of this statement, long enough for its c_str()
  // to serve the whole load.
  const LoadedSource source = load_source(scratch.write("source.plix", GetParam().raw).c_str());
  ASSERT_EQ(source.status, LoadStatus::Loaded);
  EXPECT_EQ(rows_of(source.grid), GetParam().rows);
}

TEST_P(TextModeFromFile, PipeGivesExpectedRows) {
  const ScratchFolder scratch;
  const std::string path = (scratch.directory_ / "source.fifo").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO waits for the other end, so the writer runs beside the loader.
  const std::string raw = GetParam().raw;
  std::thread writer([&path, &raw] { std::ofstream(path, std::ios::binary) << raw; });
  const LoadedSource source = load_source(path.c_str());
  // The join must come before the ASSERT below, which returns on failure: destroying a thread not
  // yet joined ends the whole program. It also keeps path and raw alive while the writer uses them
  // by reference.
  writer.join();
  ASSERT_EQ(source.status, LoadStatus::Loaded);
  EXPECT_EQ(rows_of(source.grid), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextModeFromFile, ::testing::ValuesIn(TEXT_MODE_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

TEST_F(LoadFile, ReadsBytesThroughTextMode) {
  // CR LF ends the first row, the lone CR stays in the second, and 0x1A cuts off the "d", which
  // leaves "a|b\rc|".
  const LoadedSource source = load_source(write("crlf.plix",
                                                "a\r\nb\rc\x1a"
                                                "d")
                                              .c_str());
  ASSERT_EQ(source.status, LoadStatus::Loaded);
  EXPECT_EQ(rows_of(source.grid), "a|b\rc|");
}

TEST_F(LoadFile, MissingFileEmptyNameAndDirectoryAreNotFound) {
  EXPECT_EQ(load_source((directory_ / "missing.plix").c_str()).status, LoadStatus::NotFound);
  EXPECT_EQ(load_source("").status, LoadStatus::NotFound);
  // On Linux a directory can be opened for reading and fails only when read, yet it must count as
  // not found, not as unreadable.
  EXPECT_EQ(load_source(directory_.c_str()).status, LoadStatus::NotFound);
}

TEST_F(LoadFile, ReadErrorAfterOpeningIsNotTheEndOfTheFile) {
  // Reading /proc/self/mem at offset 0 fails although the file opens.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  EXPECT_EQ(load_source("/proc/self/mem").status, LoadStatus::Unreadable);
}

TEST_F(LoadFile, LinesLongerThan200AndManyLinesLoadWhole) {
  // Row 0 holds 300 cells, rows 1 to 12000 hold one "y" each, and row 12001 is the "z" without a
  // line end. The checks below read the last cell of a row and the one after it, then the last row
  // and the one after it; outside the text a blank is expected.
  std::string text(300, 'x');
  text += '\n';
  for (int line = 0; line < 12000; ++line) text += "y\n";
  text += "z";
  const LoadedSource source = load_source(write("big.plix", text).c_str());
  ASSERT_EQ(source.status, LoadStatus::Loaded);
  EXPECT_EQ(source.grid.line(0).size(), 300u);
  EXPECT_EQ(source.grid.at({0, 299}), 'x');
  EXPECT_EQ(source.grid.at({0, 300}), ' ');
  EXPECT_EQ(source.grid.at({1, 1}), ' ');
  EXPECT_EQ(source.grid.at({12001, 0}), 'z');
  EXPECT_EQ(source.grid.at({12002, 0}), ' ');
}

}  // namespace
}  // namespace plix
