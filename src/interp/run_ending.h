#pragma once
// How a run of a program ended; below the engines, which each report one.

namespace plix {

enum class RunEnding {
  /// The text ran to its end.
  Finished,
  /// A bracket without a partner was reached.
  UnbalancedBrackets,
  /// The data pointer left the tape.
  TapeOverflow,
  /// A byte could not be written; the run stopped at once.
  OutputFailed,
};

}  // namespace plix
