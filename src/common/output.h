#pragma once
// Unbuffered writes to standard output, so that the program's own messages and the running
// program's bytes reach it in the order they were made.

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace plix {

/// Writes all of `bytes` to standard output at once. False when the output could not be
/// written (a full disk, a closed descriptor); a closed pipe ends the process by SIGPIPE as
/// it would any filter.
bool write_standard_output(std::string_view bytes);

/// write_standard_output for one byte, written where it is called: a running program makes
/// one such write per output byte, and every call between it and the system costs a
/// mispredicted return when the system call comes back.
inline bool write_standard_output_byte(unsigned char byte) {
  for (;;) {
    const ssize_t written = ::write(STDOUT_FILENO, &byte, 1);
    if (written == 1) return true;
    if (written < 0 && errno == EINTR) continue;
    return false;
  }
}

/// Reports on standard error that standard output failed; the only message that cannot go
/// to standard output.
void report_output_failure();

}  // namespace plix
