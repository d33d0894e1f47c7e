#include "common/output.h"

#include <cerrno>
#include <unistd.h>

#include "common/messages.h"

namespace plix {
namespace {

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;  // no progress would mean looping forever
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool write_standard_output(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

void report_output_failure() {
  std::string_view message = messages::OUTPUT_FAILED;
  // Nothing is left to tell if standard error fails as well.
  if (write_all(STDERR_FILENO, message)) write_all(STDERR_FILENO, "\n");
}

}  // namespace plix
