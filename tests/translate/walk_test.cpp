#include "translate/walk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "test_names.h"
#include "translate/grid_builder.h"
#include "translate/neighbourhood.h"
#include "translate/plain_walk.h"
#include "translate/report.h"
#include "translate/walk_text.h"

namespace plix {
namespace {

using testing::grid_of_rows;

struct Walked {
  WalkResult result;
  std::string commands;
};

Walked walk(const std::vector<std::string>& rows) {
  Walked walked;
  walked.result = testing::walk_to_string(grid_of_rows(rows), walked.commands);
  return walked;
}

TEST(Walk, WorkedExampleEmitsMoveSixtyFivePlusAndOutput) {
  const Walked walked = walk({"#         #", " #99999992"});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, ">" + std::string(65, '+') + ".");
  EXPECT_EQ(walked.result.position, (Position{0, 10}));
}

TEST(Walk, EveryCountFromZeroToNine) {
  for (int count = 0; count <= 9; ++count) {
    const Walked walked = walk({std::string(" ") + static_cast<char>('0' + count)});
    EXPECT_EQ(walked.commands, std::string(static_cast<std::size_t>(count), '+')) << count;
  }
}

TEST(Walk, EachTurnEmitsItsDirectionsCommandOnce) {
  // Right, down-right, down, down-right, up-right, each onto a plain letter.
  const Walked walked = walk({" a   ", "  b  ", "  c e", "   d ", ""});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, "+>[>.");
}

TEST(Walk, EmptyPathEmitsNothing) {
  const Walked walked = walk({"#", "", "  #"});
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_EQ(walked.commands, "");
}

TEST(Walk, LayoutErrorAtTheFirstStep) {
  const Walked walked = walk({" #", "#"});
  EXPECT_EQ(walked.result.ending, WalkEnding::LayoutError);
  EXPECT_EQ(layout_error_report(walked.result),
            "\nPlix Layout Error at [1][1]... (Line|Letter)\n"
            "Debug Information:  gotback = 0  gotdir = 0  gotcount = 0  pre-direction = 0\n");
}

TEST(Walk, LayoutErrorAfterTwoStepsKeepsTheirCommands) {
  const Walked walked = walk({" ab", "  ##"});
  EXPECT_EQ(walked.result.ending, WalkEnding::LayoutError);
  EXPECT_EQ(walked.commands, "+");
  EXPECT_EQ(layout_error_report(walked.result),
            "\nPlix Layout Error at [1][3]... (Line|Letter)\n"
            "Debug Information:  gotback = 0  gotdir = 0  gotcount = 0  pre-direction = 1\n");
}

TEST(Walk, CycleThatEmitsIsReportedWhereItCloses) {
  // Right onto (0,1), straight to (0,2), down, up-left back to (0,1), right to (0,2) again.
  const Walked walked = walk({" ##", "  #"});
  EXPECT_EQ(walked.result.ending, WalkEnding::EndlessPath);
  EXPECT_EQ(walked.commands, "+[,+");
  EXPECT_EQ(layout_error_report(walked.result), "\nPlix Layout Error at [1][3]... (endless path)\n");
}

TEST(Walk, CycleOfZerosThatEmitsNothingStillEnds) {
  const Walked walked = walk({" 00", "  0"});
  EXPECT_EQ(walked.result.ending, WalkEnding::EndlessPath);
  EXPECT_EQ(walked.commands, "");
  EXPECT_EQ(walked.result.position, (Position{0, 2}));
}

TEST(Walk, LongSnakeAcrossManyLinesIsWalkedToItsEnd) {
  // A serpentine path over 2,000 lines of 200 characters: right along even lines, left
  // along odd ones, joined by single cells at the ends.
  std::vector<std::string> rows;
  for (int line = 0; line < 2000; ++line) {
    if (line % 2 == 0)
      rows.push_back(" " + std::string(198, '#'));
    else
      rows.push_back(line % 4 == 1 ? std::string(199, ' ') + "#" : "#");
  }
  // Even lines run from column 1 to 198; the odd lines' single cells join their ends.
  const Walked walked = walk(rows);
  EXPECT_EQ(walked.result.ending, WalkEnding::PathEnd);
  EXPECT_GT(walked.commands.size(), 2000u);
}

// Straight runs are taken without a step decision each: along a line in one search, in
// the other directions cell by cell. Each case starts, ends or turns them where it can go
// wrong: at line ends, on digits and letters, at column 0, at a blank inside a line, and
// where an endless path closes after a run.
struct WalkCase {
  const char* name;
  std::string text;
  std::string commands;
  WalkEnding ending;
  Position position;
  Direction previous;
};

const WalkCase WALK_CASES[] = {
    {"run east stops at the end of a short line",
     " 12\n   3\n",
     "+++>>>",
     WalkEnding::PathEnd,
     {1, 3},
     Direction::DownRight},
    {"run east to the end of a last line without line end",
     " 123",
     "++++++",
     WalkEnding::PathEnd,
     {0, 3},
     Direction::Right},
    {"run east over letters counts only its digits",
     " ab3c5d\n",
     "+++++++++",
     WalkEnding::PathEnd,
     {0, 6},
     Direction::Right},
    {"run west to column 0", " 000\n   0\n1230\n", "------", WalkEnding::PathEnd, {2, 0}, Direction::Left},
    {"run west stops at a blank and turns",
     " 00000\n     0\n 2 340\n  5\n",
     "-------<<<<<,,",
     WalkEnding::PathEnd,
     {2, 1},
     Direction::UpLeft},
    {"endless path closes after runs east, down, west and up-left",
     " 111111\n  1   1\n   1  1\n    111\n",
     "++++++[[[--,,,+",
     WalkEnding::EndlessPath,
     {0, 2},
     Direction::Right},
    {"endless path closes after runs down, east and up-left",
     "\n1\n11\n1 1\n1111\n",
     "[[[[+++,,,[",
     WalkEnding::EndlessPath,
     {2, 0},
     Direction::Down},
};

void PrintTo(const WalkCase& test_case, std::ostream* out) { *out << test_case.name; }

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, GivesExpectedCommandsAndEnding) {
  const WalkCase& expected = GetParam();
  std::string commands;
  const WalkResult walked = testing::walk_to_string(SourceGrid(expected.text), commands);
  EXPECT_EQ(commands, expected.commands);
  EXPECT_EQ(walked.ending, expected.ending);
  EXPECT_EQ(walked.position, expected.position);
  EXPECT_EQ(walked.previous, expected.previous);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkTable, ::testing::ValuesIn(WALK_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

// The walk reads the neighbours itself and decides from the set of path cells among them;
// next_step is the rule. Every picture must walk the same way both ways: the same commands,
// ending, position and previous direction.
void expect_same_as_plain_walk(const std::string& text) {
  const SourceGrid grid(text);
  std::string commands;
  const WalkResult walked = testing::walk_to_string(grid, commands);
  std::string plain_commands;
  const std::optional<WalkResult> plain = testing::walk_plainly(grid, plain_commands);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(commands, plain_commands);
  EXPECT_EQ(walked.ending, plain->ending);
  EXPECT_EQ(walked.position, plain->position);
  EXPECT_EQ(walked.previous, plain->previous);
}

/// A path that turns at every cell between two lines, each step onto a 9: `steps` steps.
std::string zigzag_of_nines(std::size_t steps) {
  std::string upper = " ";
  std::string lower = " ";
  for (std::size_t step = 0; step < steps; ++step) {
    upper += step % 2 == 0 ? ' ' : '9';
    lower += step % 2 == 0 ? '9' : ' ';
  }
  return upper + "\n" + lower + "\n";
}

struct AgreementCase {
  const char* name;
  std::string text;
};

const AgreementCase AGREEMENT_CASES[] = {
    {"fork at the start", " #\n#\n"},
    {"start cell holds a character", "##\n  #\n"},
    {"fork after turns", " 1\n  2\n 3 4\n"},
    {"digit does not settle a fork", " a 5\n  b\n"},
    {"straight ahead beats a fork", " 1234\n #  #\n"},
    {"ends where the line below is shorter", " 12345\n 6\n"},
    {"turns at line ends of differing lengths", " 123\n    4\n   5\n  6\n 7\n8\n"},
    {"runs down the ends of lines", " 1\n  2\n  3\n  4\n   5\n"},
    {"zigzag along line ends", " 1 3 5\n  2 4 6\n"},
    {"diagonal runs to column 0 and back", "    \n   1\n  2\n 3\n4\n 5\n  6\n   7\n"},
    {"up-left and up-right runs", "5   5\n 4 4\n  3\n  2\n  1\n  0\n"},
    {"runs up through blank lines", "\n\n 9\n\n"},
    {"snake over empty and short lines", " 9\n  8\n\n"},
    {"NUL, tab, CR and 0xFF are plain path cells", std::string(" \t\r\0\xff", 5) + "\n     9\n"},
    {"slash and colon are not digits", " /:\n   /\n"},
    {"last line without a line end", " 12\n   3"},
    {"endless loop closing on a turn", " 11\n  1\n"},
    {"endless loop of zeros", " 000\n 0 0\n 000\n"},
    {"endless loop after long runs", " 123456789\n          1\n 987654321\n"},
    {"path in the first column only", " \n1\n2\n3\n"},
    {"long lines", " " + std::string(300, '1') + "\n" + std::string(301, ' ') + "2\n"},
    {"zigzag of nines that emits thousands of commands", zigzag_of_nines(1000)},
};

void PrintTo(const AgreementCase& test_case, std::ostream* out) { *out << test_case.name; }

class AgreementTable : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(AgreementTable, WalksAsThePlainWalkDoes) { expect_same_as_plain_walk(GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, AgreementTable, ::testing::ValuesIn(AGREEMENT_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.name); });

/// A small picture with a path drawn at random over ragged lines: runs and turns in every
/// direction, digits, letters and odd bytes, a few stray cells that make forks, and a last
/// line with or without its line end. The same seed gives the same picture everywhere.
std::string random_picture(std::mt19937& random) {
  const auto below = [&random](std::uint32_t limit) { return static_cast<std::int64_t>(random() % limit); };
  static const std::string CHARACTERS = std::string("0123456789012345#a/:\t\r\xff", 24) + '\0';
  const std::int64_t height = 1 + below(9);
  const std::int64_t width = 1 + below(16);
  std::vector<std::string> rows(static_cast<std::size_t>(height));
  for (std::string& row : rows) row.assign(static_cast<std::size_t>(below(static_cast<std::uint32_t>(width) + 1)), ' ');
  const auto place = [&](std::int64_t row, std::int64_t column) {
    std::string& line = rows[static_cast<std::size_t>(row)];
    if (line.size() <= static_cast<std::size_t>(column)) line.resize(static_cast<std::size_t>(column) + 1, ' ');
    line[static_cast<std::size_t>(column)] =
        CHARACTERS[static_cast<std::size_t>(below(static_cast<std::uint32_t>(CHARACTERS.size())))];
  };
  if (below(4) == 0) place(0, 0);
  Position at{0, 0};
  std::uint32_t most_steps = 60;
  if (height >= 4 && width >= 5 && below(3) == 0) {
    // A ring that sets out right from (0, 1) and comes back into it up-left from (1, 2):
    // endless once the walk is on it.
    const std::int64_t right = 4 + below(static_cast<std::uint32_t>(width) - 4);
    const std::int64_t bottom = 3 + below(static_cast<std::uint32_t>(height) - 3);
    for (std::int64_t column = 1; column <= right; ++column) place(0, column);
    for (std::int64_t row = 1; row <= bottom; ++row) place(row, right);
    for (std::int64_t column = 3; column < right; ++column) place(bottom, column);
    for (std::int64_t row = 2; row < bottom; ++row) place(row, 3);
    place(1, 2);
    at = {bottom, right};
    most_steps = 4;
  }
  int direction = 1 + static_cast<int>(below(DIRECTION_COUNT));
  for (std::int64_t step = below(most_steps); step > 0; --step) {
    if (below(3) == 0) direction = 1 + static_cast<int>(below(DIRECTION_COUNT));
    const DirectionInfo& info = direction_info(direction_from_code(direction));
    const Position next{at.row + info.row_change, at.column + info.column_change};
    if (next.row < 0 || next.row >= height || next.column < 0 || next.column >= width) continue;
    place(next.row, next.column);
    at = next;
  }
  for (std::int64_t stray = below(3); stray > 0; --stray)
    place(below(static_cast<std::uint32_t>(height)), below(static_cast<std::uint32_t>(width)));
  std::string text;
  for (const std::string& row : rows) text += row + '\n';
  if (below(2) == 0) text.pop_back();
  return text;
}

TEST(WalkAgreement, RandomPicturesWalkAsThePlainWalkDoes) {
  std::mt19937 random(20261220);
  std::array<int, 3> endings{};
  std::size_t longest = 0;
  for (int picture = 0; picture < 20000; ++picture) {
    const std::string text = random_picture(random);
    SCOPED_TRACE(::testing::PrintToString(text));
    expect_same_as_plain_walk(text);
    if (::testing::Test::HasFailure()) return;
    std::string commands;
    const WalkResult walked = testing::walk_to_string(SourceGrid(text), commands);
    ++endings[static_cast<std::size_t>(walked.ending)];
    longest = std::max(longest, commands.size());
  }
  // The pictures must reach every ending and make walks of some length, or they test little.
  EXPECT_GT(endings[static_cast<std::size_t>(WalkEnding::PathEnd)], 1000);
  EXPECT_GT(endings[static_cast<std::size_t>(WalkEnding::LayoutError)], 1000);
  EXPECT_GT(endings[static_cast<std::size_t>(WalkEnding::EndlessPath)], 200);
  EXPECT_GT(longest, 40u);
}

// The walk's reads of the eight neighbours, in one go and from lines it carries along,
// must give the grid's own cells wherever it stands and however it got there.

/// Each place filled with `filler` but `place`, which holds `byte`.
std::array<unsigned char, DIRECTION_COUNT> cells_with(unsigned char filler, std::size_t place, unsigned char byte) {
  std::array<unsigned char, DIRECTION_COUNT> cells{};
  cells.fill(filler);
  cells[place] = byte;
  return cells;
}

TEST(Neighbourhood, EveryByteInEveryPlaceIsAPathCellUnlessBlank) {
  using namespace std::string_literals;
  for (const char filler_byte : " #\0!\x1f\x7f\x80\xa0\xff"s) {
    const auto filler = static_cast<unsigned char>(filler_byte);
    for (std::size_t place = 0; place < DIRECTION_COUNT; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        const auto cells = cells_with(filler, place, static_cast<unsigned char>(byte));
        unsigned expected = 0;
        for (std::size_t index = 0; index < cells.size(); ++index) {
          if (cells[index] != BLANK_CELL) expected |= 1u << index;
        }
        const Neighbours neighbours = neighbours_of(cells);
        ASSERT_EQ(neighbours.path_cells, expected)
            << "filler " << int{filler} << " place " << place << " byte " << byte;
        ASSERT_EQ(neighbours.character(direction_from_code(static_cast<int>(place) + 1)), byte);
      }
    }
  }
}

/// Moves `around` one step in `direction`, given at run time.
void move(Neighbourhood& around, Direction direction) {
  switch (direction) {
    case Direction::Right: around.move<Direction::Right>(); break;
    case Direction::Left: around.move<Direction::Left>(); break;
    case Direction::DownRight: around.move<Direction::DownRight>(); break;
    case Direction::DownLeft: around.move<Direction::DownLeft>(); break;
    case Direction::Down: around.move<Direction::Down>(); break;
    case Direction::Up: around.move<Direction::Up>(); break;
    case Direction::UpRight: around.move<Direction::UpRight>(); break;
    case Direction::UpLeft: around.move<Direction::UpLeft>(); break;
    case Direction::None: break;
  }
}

void expect_grid_cells_around(const SourceGrid& grid, const Neighbourhood& around) {
  const Position at = around.position();
  const Neighbours neighbours = around.read();
  for (int code = 1; code <= DIRECTION_COUNT; ++code) {
    const Direction direction = direction_from_code(code);
    const DirectionInfo& info = direction_info(direction);
    const unsigned char expected = grid.at({at.row + info.row_change, at.column + info.column_change});
    EXPECT_EQ(neighbours.character(direction), expected) << "at " << at.row << "," << at.column << " code " << code;
    EXPECT_EQ((neighbours.path_cells & direction_bit(direction)) != 0, expected != BLANK_CELL);
  }
}

TEST(Neighbourhood, ReadsTheGridsCellsWhereverItStandsAndMoves) {
  // Lines of every length from none to eleven, digits, letters and odd bytes; the last one
  // without its line end.
  using namespace std::string_literals;
  const SourceGrid grid("ab\n\n0123456789\nx y\n \xff\t\0\n  #\nabcdefghijk\n1"s);
  for (std::int64_t row = 0; row <= static_cast<std::int64_t>(grid.row_count()) + 1; ++row) {
    for (std::int64_t column = 0; column <= 13; ++column) {
      const Neighbourhood standing(grid, {row, column});
      expect_grid_cells_around(grid, standing);
      for (int code = 1; code <= DIRECTION_COUNT; ++code) {
        const Direction direction = direction_from_code(code);
        const DirectionInfo& info = direction_info(direction);
        if (row + info.row_change < 0 || column + info.column_change < 0) continue;
        Neighbourhood moved = standing;
        move(moved, direction);
        EXPECT_EQ(moved.position(), (Position{row + info.row_change, column + info.column_change}));
        expect_grid_cells_around(grid, moved);
      }
    }
  }
}

}  // namespace
}  // namespace plix
