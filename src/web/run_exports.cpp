// Whole runs for the page, on the portable engine.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/messages.h"
#include "interp/engine.h"
#include "interp/stepper.h"
#include "interp/tape.h"
#include "web/exports.h"
#include "web/page_io.h"
#include "web/run_status.h"
#include "web/text_span.h"

namespace {

using namespace plix;

struct LastRun {
  std::string commands;
  std::string input;
  RunEnding ending = RunEnding::Finished;
  std::string message;
  std::optional<std::int32_t> error_position;
};

LastRun last_run;

}  // namespace

int plix_run(const unsigned char* commands, std::uint32_t commands_length, const unsigned char* input,
             std::uint32_t input_length) {
  // Copied before the last run goes, as the texts may lie in it; kept for the replay that
  // finds an error's command.
  LastRun run;
  run.commands = web::bytes_at(commands, commands_length);
  run.input = web::bytes_at(input, input_length);
  last_run = std::move(run);
  const auto tape = std::make_unique<Tape>();
  {
    web::PageIo io(last_run.input);
    last_run.ending = run_commands_with(Engine::Portable, last_run.commands, *tape, io);
  }
  last_run.message = web::run_ending_message(last_run.ending);
  return web::run_status(last_run.ending);
}

const char* plix_run_message() { return last_run.message.data(); }
std::uint32_t plix_run_message_length() { return web::length_of(last_run.message); }

std::int32_t plix_run_error_position() {
  if (last_run.ending == RunEnding::Finished) return -1;
  if (!last_run.error_position) {
    // The stepper ends where the plain reading of the text does, at the very command; the
    // engines only know the stretch of operations they were in.
    Stepper replay(last_run.commands, last_run.input);
    while (!replay.ending()) replay.run(std::uint64_t{1} << 20);
    last_run.error_position = static_cast<std::int32_t>(replay.position());
  }
  return *last_run.error_position;
}
