// Fuzz target: arbitrary bytes as a source file, loaded from a file as plix loads one, then
// walked, in both modes. Checks that the loaded grid holds exactly the bytes of each line, that every
// step decision agrees with the rule written out afresh, that the walk agrees with a plain
// step-by-step walk that remembers every (cell, previous direction) pair it stood on (an
// endless path must end at the first pair stood on twice), and in run mode that the
// interpreter agrees with the literal model on the walked commands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "driver/load.h"
#include "fuzz/fuzz_check.h"
#include "interp/compile_problem.h"
#include "interp/engine.h"
#include "interp/literal_model.h"
#include "interp/string_io.h"
#include "translate/plain_walk.h"
#include "translate/report.h"
#include "translate/step.h"
#include "translate/walk.h"
#include "translate/walk_text.h"

namespace {

using plix::Position;
using plix::SourceGrid;
using plix::WalkEnding;
using plix::WalkResult;

constexpr std::uint64_t STEP_BUDGET = 50'000;

/// Loads `raw` the way plix loads a file: written to an in-memory file, read back by
/// load_source through its path.
SourceGrid load_through_a_file(const std::string& raw) {
  static const int file = memfd_create("plix-fuzz-source", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(file);
  PLIX_FUZZ_CHECK(file >= 0);
  PLIX_FUZZ_CHECK(ftruncate(file, 0) == 0);
  PLIX_FUZZ_CHECK(pwrite(file, raw.data(), raw.size(), 0) == static_cast<ssize_t>(raw.size()));
  plix::LoadedSource loaded = plix::load_source(path.c_str());
  PLIX_FUZZ_CHECK(loaded.status == plix::LoadStatus::Loaded);
  return std::move(loaded.grid);
}

/// The lines of `raw` as a byte-at-a-time text stream delivers them.
std::vector<std::string> lines_read_one_by_one(std::string_view raw) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char byte = raw[i];
    if (byte == 0x1A) break;
    if (byte == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (byte == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += byte;
    }
  }
  // A final line end begins no line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

void check_grid(const SourceGrid& grid, const std::vector<std::string>& lines) {
  PLIX_FUZZ_CHECK(grid.row_count() <= lines.size());
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string& line = lines[row];
    const auto row_index = static_cast<std::int64_t>(row);
    for (std::size_t column = 0; column <= line.size(); ++column) {
      const unsigned char expected = column < line.size() ? static_cast<unsigned char>(line[column]) : plix::BLANK_CELL;
      PLIX_FUZZ_CHECK(grid.at({row_index, static_cast<std::int64_t>(column)}) == expected);
    }
    PLIX_FUZZ_CHECK(grid.at({row_index, -1}) == plix::BLANK_CELL);
  }
  PLIX_FUZZ_CHECK(grid.at({static_cast<std::int64_t>(lines.size()), 0}) == plix::BLANK_CELL);
  PLIX_FUZZ_CHECK(grid.at({-1, 0}) == plix::BLANK_CELL);
}

/// The step rule written out on its own, as a second opinion on next_step: the came-from
/// neighbour is excluded, neighbours are examined in the order of their codes until one
/// lies straight ahead, and the last one examined gives the direction and the count.
plix::StepCode literal_next_step(const SourceGrid& grid, plix::Direction previous, Position position) {
  constexpr int row_change[9] = {0, 0, 0, 1, 1, 1, -1, -1, -1};
  constexpr int column_change[9] = {0, 1, -1, 1, -1, 0, 0, 1, -1};
  constexpr int opposite[9] = {0, 2, 1, 8, 7, 6, 5, 4, 3};
  const int previous_code = plix::direction_code(previous);
  bool enabled[9] = {false, true, true, true, true, true, true, true, true};
  enabled[opposite[previous_code]] = false;
  int candidates = 0;
  int recorded = 0;
  unsigned char recorded_character = ' ';
  bool straight_ahead = false;
  for (int code = 1; code <= 8; ++code) {
    if (!enabled[code] || straight_ahead) continue;
    const unsigned char character = grid.at({position.row + row_change[code], position.column + column_change[code]});
    if (character == ' ') continue;
    recorded = code;
    recorded_character = character;
    ++candidates;
    if (code == previous_code) straight_ahead = true;
  }
  if (candidates == 0) return 90;
  if (candidates > 1 && !straight_ahead) return 0;
  const bool digit = recorded_character >= '0' && recorded_character <= '9';
  if (digit) return 10 * recorded + (recorded_character - '0');
  return 10 * recorded + (straight_ahead ? 0 : 1);
}

void check_walk(const SourceGrid& grid, const WalkResult& walk, const std::string& commands) {
  PLIX_FUZZ_CHECK(commands.find_first_not_of("+-<>[].,") == std::string::npos);
  const std::string report = plix::layout_error_report(walk);
  PLIX_FUZZ_CHECK(report.empty() == (walk.ending == WalkEnding::PathEnd));

  std::string plain_commands;
  const std::optional<WalkResult> plain = plix::testing::walk_plainly(
      grid, plain_commands, [&grid](plix::Direction previous, Position position, plix::StepCode code) {
        PLIX_FUZZ_CHECK(code == literal_next_step(grid, previous, position));
        if (code == plix::STEP_LAYOUT_ERROR || code == plix::STEP_END) return;
        const plix::DirectionInfo& info =
            plix::direction_info(plix::direction_from_code(plix::step_direction_code(code)));
        PLIX_FUZZ_CHECK(grid.at({position.row + info.row_change, position.column + info.column_change}) !=
                        plix::BLANK_CELL);
      });
  PLIX_FUZZ_CHECK(plain.has_value());
  PLIX_FUZZ_CHECK(plain->ending == walk.ending);
  PLIX_FUZZ_CHECK(plain->position == walk.position);
  PLIX_FUZZ_CHECK(plain->previous == walk.previous);
  PLIX_FUZZ_CHECK(plain_commands == commands);
}

/// Run mode after a path that ended: the commands run on an empty standard input.
void check_run(const std::string& commands) {
  const plix::testing::ModelRun model = plix::testing::run_literal_model(commands, "", STEP_BUDGET);
  if (!model.finished_within_budget) return;
  PLIX_FUZZ_CHECK(!plix::testing::compile_problem(commands, 0));
  plix::Tape tape;
  plix::testing::StringIo io;
  // The engine plix itself would choose; the commands fuzzer compares both.
  const plix::RunEnding ending = plix::run_commands(commands, tape, io);
  PLIX_FUZZ_CHECK(ending == model.ending);
  PLIX_FUZZ_CHECK(io.output() == model.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  PLIX_FUZZ_CHECK(plix::apply_text_mode(raw).size() <= raw.size());
  const SourceGrid grid = load_through_a_file(raw);
  check_grid(grid, lines_read_one_by_one(raw));

  std::string commands;
  const WalkResult walk = plix::testing::walk_to_string(grid, commands);
  check_walk(grid, walk, commands);
  if (walk.ending == WalkEnding::PathEnd) check_run(commands);
  return 0;
}
