#pragma once
// A run's input from the page's bytes and its output to the page through plix_output.

#include <array>
#include <cstddef>
#include <string_view>

#include "interp/io.h"

namespace plix::web {

/// Output is handed on a chunk at a time: a call into the page per byte would cost more
/// than most commands, and a line is what a reader waits for.
class PageIo final : public ProgramIo {
 public:
  explicit PageIo(std::string_view input) : input_(input) {}
  PageIo(const PageIo&) = delete;
  PageIo& operator=(const PageIo&) = delete;
  ~PageIo() override { flush(); }

  int read_byte() override;
  bool write_byte(unsigned char byte) override;

  /// Hands on what is gathered.
  void flush();

 private:
  std::string_view input_;
  std::size_t input_next_ = 0;
  std::array<unsigned char, 4096> chunk_{};
  std::size_t chunk_size_ = 0;
};

}  // namespace plix::web
