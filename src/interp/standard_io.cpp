#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

#include "common/output.h"
#include "interp/io.h"

namespace plix {
namespace {

class StandardIo final : public ProgramIo {
 public:
  int read_byte() override {
    if (next_ == end_ && !refill()) return -1;
    return buffer_[next_++];
  }

  bool write_byte(unsigned char byte) override {
    const char character = static_cast<char>(byte);
    return write_standard_output(std::string_view(&character, 1));
  }

 private:
  // Reads whatever is available, so a program reading a terminal or a pipe gets each line
  // as soon as it arrives. An error reads as the end of the input. The end is final, as
  // for C's stdin: a terminal is not asked for another Ctrl-D by every later read, and
  // reading on past the end costs no system call.
  bool refill() {
    if (ended_) return false;
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ended_ = true;
        return false;
      }
      next_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
  }

  std::array<unsigned char, 1 << 16> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace

ProgramIo& standard_io() {
  static StandardIo io;
  return io;
}

}  // namespace plix
