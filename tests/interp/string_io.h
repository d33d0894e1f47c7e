#pragma once
// Program input from a string and output into one, for tests.

#include <string>

#include "interp/io.h"

namespace plix::testing {

class StringIo final : public ProgramIo {
 public:
  explicit StringIo(std::string input = {}) : input_(std::move(input)) {}

  int read_byte() override {
    if (next_ == input_.size()) return -1;
    return static_cast<unsigned char>(input_[next_++]);
  }
  bool write_byte(unsigned char byte) override {
    if (output_.size() >= output_limit) return false;
    output_ += static_cast<char>(byte);
    return true;
  }

  const std::string& output() const { return output_; }
  /// Writing past this many bytes fails, as a full disk would.
  std::size_t output_limit = std::string::npos;

 private:
  std::string input_;
  std::size_t next_ = 0;
  std::string output_;
};

}  // namespace plix::testing
