#pragma once
// Unbuffered writes to standard output, so that the program's own messages and the running
// program's bytes reach it in the order they were made.

#include <string_view>

namespace plix {

/// Writes all of `bytes` to standard output at once. False when the output could not be
/// written (a full disk, a closed descriptor); a closed pipe ends the process by SIGPIPE as
/// it would any filter.
bool write_standard_output(std::string_view bytes);

/// Reports on standard error that standard output failed; the only message that cannot go
/// to standard output.
void report_output_failure();

}  // namespace plix
