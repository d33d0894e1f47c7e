#include "driver/run.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "common/confinement.h"
#include "common/messages.h"
#include "common/output.h"
#include "driver/confining_io.h"
#include "driver/load.h"
#include "driver/usage.h"
#include "interp/engine.h"
#include "translate/report.h"
#include "translate/walk.h"

namespace plix {
namespace {

// One run per process, so the tape lives as long as the process, zero at the start.
Tape process_tape;

/// Writes `text` and reports a failed standard output; false when the program must stop.
bool print(std::string_view text) {
  if (write_standard_output(text)) return true;
  report_output_failure();
  return false;
}

/// Writes `line` and a line end in one write. Without allocating, as long as the line is one
/// of the short messages: the run's ending is reported when the process is confined and
/// could not map memory for it.
bool print_line(std::string_view line) {
  std::array<char, 128> buffer;
  if (line.size() >= buffer.size()) return print(std::string(line) + '\n');
  std::copy(line.begin(), line.end(), buffer.begin());
  buffer[line.size()] = '\n';
  return print(std::string_view(buffer.data(), line.size() + 1));
}

std::string_view run_ending_message(RunEnding ending) {
  switch (ending) {
    case RunEnding::UnbalancedBrackets: return messages::UNBALANCED_BRACKETS;
    case RunEnding::TapeOverflow: return messages::TAPE_OVERFLOW;
    case RunEnding::Finished:
    case RunEnding::OutputFailed: break;
  }
  return {};
}

}  // namespace

void report_out_of_memory() { print_line(messages::OUT_OF_MEMORY); }

int run_plix(int argument_count, const char* const* arguments) {
  if (argument_count < 2) {
    const char* program_name = argument_count > 0 && arguments[0] != nullptr ? arguments[0] : "";
    print(usage_text(program_name));
    return 0;
  }
  const bool debug = argument_count > 2;

  const LoadedSource source = load_source(arguments[1]);
  switch (source.status) {
    case LoadStatus::NotFound: print_line(messages::FILE_NOT_FOUND); return 0;
    case LoadStatus::Unreadable: print_line(messages::FILE_UNREADABLE); return 0;
    case LoadStatus::TooLarge: print_line(messages::SOURCE_TOO_LARGE); return 0;
    case LoadStatus::Loaded: break;
  }

  CommandText commands;
  const WalkResult walk = walk_path(source.grid, commands);
  if (debug) {
    // Everything is in memory now; what is left is writing it.
    const std::string report = layout_error_report(walk);
    confine_to_standard_streams(MemoryUse::ReleaseOnly);
    // Two writes rather than one joined string: the command text can be many times the
    // source's size, and a copy of it would double the peak memory.
    if (print(commands.view())) print(report);
    return 0;
  }
  if (walk.ending != WalkEnding::PathEnd) {
    print(layout_error_report(walk));
    return 0;
  }

  ConfiningIo io(standard_io(), true);
  const RunEnding ending = run_commands(commands.view(), process_tape, io);
  if (ending == RunEnding::OutputFailed) {
    report_output_failure();
    return 0;
  }
  const std::string_view message = run_ending_message(ending);
  if (!message.empty()) print_line(message);
  return 0;
}

}  // namespace plix
