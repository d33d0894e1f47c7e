#pragma once
// Memory for generated machine code: written while it is writable only, then made
// executable only, never both at once.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace plix {

/// Memory that machine code is written into, readable and writable but not executable. It
/// is its own mapping, so the code is written where it will run, with no copy.
class CodeBuffer {
 public:
  /// At least `capacity` bytes; throws std::bad_alloc when the system has no memory for them.
  explicit CodeBuffer(std::size_t capacity);
  CodeBuffer(CodeBuffer&& other) noexcept;
  CodeBuffer& operator=(CodeBuffer&&) = delete;
  CodeBuffer(const CodeBuffer&) = delete;
  CodeBuffer& operator=(const CodeBuffer&) = delete;
  ~CodeBuffer();

  std::uint8_t* data() const { return start_; }
  std::size_t capacity() const { return capacity_; }
  /// Room for at least `capacity` bytes, keeping what is written; the data may move.
  void grow(std::size_t capacity);

 private:
  friend class ExecutableMemory;

  std::uint8_t* start_ = nullptr;
  std::size_t capacity_ = 0;
  // The block of the compile's shared region that holds the pages from start_, if any;
  // otherwise start_ begins a mapping of its own.
  void* shared_block_ = nullptr;
};

class ExecutableMemory {
 public:
  /// The code in `code`, made executable and no longer writable; nothing when the system
  /// refuses to protect it so.
  static std::optional<ExecutableMemory> from(CodeBuffer&& code);

  ExecutableMemory(ExecutableMemory&& other) noexcept;
  ExecutableMemory& operator=(ExecutableMemory&&) = delete;
  ExecutableMemory(const ExecutableMemory&) = delete;
  ExecutableMemory& operator=(const ExecutableMemory&) = delete;
  ~ExecutableMemory();

  const void* start() const { return start_; }

 private:
  ExecutableMemory(void* start, std::size_t size, void* shared_block)
      : start_(start), size_(size), shared_block_(shared_block) {}

  void* start_;
  std::size_t size_;
  void* shared_block_;  // as in CodeBuffer
};

}  // namespace plix
