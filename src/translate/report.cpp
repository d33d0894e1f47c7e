/*
 * Turns a walk's result into its error text: nothing for a normal end, the position for an endless
 * path, and for a fork also a debug line with the parts of the step code.
 */
#include "translate/report.h"

#include "common/messages.h"
#include "translate/step.h"

namespace plix {

std::string layout_error_report(const WalkResult& walk) {
  if (walk.ending == WalkEnding::PathEnd) return {};
  namespace text = messages;
  std::string report = "\n";
  report += text::LAYOUT_ERROR_START;
  // Positions count from 0 but print from 1: row 0, column 4 gives 1 and 5.
  report += std::to_string(walk.position.row + 1);
  report += text::LAYOUT_ERROR_BETWEEN;
  report += std::to_string(walk.position.column + 1);
  if (walk.ending == WalkEnding::EndlessPath) {
    report += text::LAYOUT_ERROR_ENDLESS_END;
    report += '\n';
    return report;
  }
  // The step decision signals a fork by the bare value 0, so code, direction and count
  // all print as 0.
  const StepCode code = STEP_LAYOUT_ERROR;
  report += text::LAYOUT_ERROR_FORK_END;
  report += '\n';
  report += text::DEBUG_GOTBACK;
  report += std::to_string(code);
  report += text::DEBUG_GOTDIR;
  report += std::to_string(step_direction_code(code));
  report += text::DEBUG_GOTCOUNT;
  report += std::to_string(step_count(code));
  report += text::DEBUG_PREVIOUS;
  // Prints 0 when the walk forks on its start cell, before any step.
  report += std::to_string(direction_code(walk.previous));
  report += '\n';
  return report;
}

}  // namespace plix
