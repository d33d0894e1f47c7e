// The debugger's stepped run.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interp/stepper.h"
#include "web/exports.h"
#include "web/run_status.h"
#include "web/text_span.h"

namespace {

using namespace plix;

enum StepMode : int { STEP_COMMANDS = 0, STEP_OVER = 1, RUN_TO_BREAKPOINT = 2 };

// Lies outside the 0 to 2 that web::run_status returns, so a run that can go on is not mistaken
// for a finished one.
constexpr int STILL_RUNNING = -1;

// Made at load, so the functions below can dereference it without a null test even before the
// first plix_stepper_start.
std::unique_ptr<Stepper> stepper = std::make_unique<Stepper>("", "");
std::string message;

}  // namespace

void plix_stepper_start(const unsigned char* commands, std::uint32_t commands_length, const unsigned char* input,
                        std::uint32_t input_length) {
  // Made before the old run goes: the texts may lie in its memory (its output, say).
  auto started = std::make_unique<Stepper>(web::bytes_at(commands, commands_length),
                                           std::string(web::bytes_at(input, input_length)));
  stepper = std::move(started);
  // plix_stepper_run sets the message only at an ending, so the old run's line would otherwise
  // stay readable while the new run goes on.
  message.clear();
}

int plix_stepper_run(std::uint32_t max_steps, const std::int32_t* breakpoints, std::uint32_t breakpoint_count,
                     int mode) {
  switch (mode) {
    case STEP_OVER: stepper->step_over(max_steps); break;
    case RUN_TO_BREAKPOINT: {
      std::vector<std::size_t> positions;
      for (std::uint32_t index = 0; index < breakpoint_count; ++index) {
        // Negative positions are dropped, as the cast would turn -1 into the largest std::size_t:
        // of -1 and 5 only 5 is passed on.
        if (breakpoints[index] >= 0) positions.push_back(static_cast<std::size_t>(breakpoints[index]));
      }
      stepper->run_to_breakpoint(max_steps, positions);
      break;
    }
    default: stepper->run(max_steps); break;
  }
  if (stepper->ending()) message = web::run_ending_message(*stepper->ending());
  return plix_stepper_ending();
}

std::int32_t plix_stepper_position() { return static_cast<std::int32_t>(stepper->position()); }
std::int32_t plix_stepper_pointer() { return stepper->tape().data_pointer; }
const unsigned char* plix_stepper_tape() { return stepper->tape().cells.data(); }

// Fetch the address and the length again after each plix_stepper_run: the output grows with the
// run and its bytes may move.
const unsigned char* plix_stepper_output() { return reinterpret_cast<const unsigned char*>(stepper->output().data()); }
std::uint32_t plix_stepper_output_length() { return web::length_of(stepper->output()); }

// A double reaches JavaScript as a plain number, where a 64-bit integer would arrive as a BigInt.
double plix_stepper_step_count() { return static_cast<double>(stepper->step_count()); }

int plix_stepper_ending() { return stepper->ending() ? web::run_status(*stepper->ending()) : STILL_RUNNING; }

const char* plix_stepper_message() { return message.data(); }
std::uint32_t plix_stepper_message_length() { return web::length_of(message); }
