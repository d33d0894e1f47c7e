#pragma once
// The brainfuck command text that a walk produces.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace plix {

/// Characters appended at the end only, in blocks of any length, without the text being
/// filled ahead of its end. Growth keeps what was written and, for large texts, moves no
/// bytes (the allocator remaps them). Running out of memory throws std::bad_alloc.
class CommandText {
 public:
  CommandText() = default;
  CommandText(const CommandText&) = delete;
  CommandText& operator=(const CommandText&) = delete;
  ~CommandText();

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

  /// Appends the characters of `block`.
  void append(std::string_view block) {
    if (block.empty()) return;
    if (block.size() > capacity_ - size_) grow(block.size());
    std::memcpy(data_ + size_, block.data(), block.size());
    size_ += block.size();
  }

  /// Appends `count` copies of `command`.
  void append(char command, std::size_t count) {
    if (count == 0) return;
    if (count > capacity_ - size_) grow(count);
    std::memset(data_ + size_, command, count);
    size_ += count;
  }

 private:
  void grow(std::size_t count);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace plix
