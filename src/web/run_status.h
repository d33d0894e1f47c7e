#pragma once
// How the module interface reports the ending of a run.

#include <string>

#include "common/messages.h"
#include "interp/engine.h"

namespace plix::web {

/// 0 finished, 1 unbalanced brackets, 2 the pointer left the tape. Output to the page
/// cannot fail, so OutputFailed does not come up.
inline int run_status(RunEnding ending) {
  switch (ending) {
    case RunEnding::Finished: return 0;
    case RunEnding::UnbalancedBrackets: return 1;
    case RunEnding::TapeOverflow: return 2;
    case RunEnding::OutputFailed: break;
  }
  return 0;
}

/// The line plix prints when a run ends this way, with its line end; empty for a run that
/// finished.
inline std::string run_ending_message(RunEnding ending) {
  switch (ending) {
    case RunEnding::UnbalancedBrackets: return std::string(messages::UNBALANCED_BRACKETS) + '\n';
    case RunEnding::TapeOverflow: return std::string(messages::TAPE_OVERFLOW) + '\n';
    case RunEnding::Finished:
    case RunEnding::OutputFailed: break;
  }
  return {};
}

}  // namespace plix::web
