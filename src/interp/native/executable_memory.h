#pragma once
// Memory for generated machine code: written while it is writable only, then made
// executable only, never both at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plix {

class ExecutableMemory {
 public:
  /// `code` in fresh memory that can be executed and no longer written; nothing when the
  /// system refuses to map or protect it.
  static std::optional<ExecutableMemory> holding(const std::vector<std::uint8_t>& code);

  ExecutableMemory(ExecutableMemory&& other) noexcept;
  ExecutableMemory& operator=(ExecutableMemory&&) = delete;
  ExecutableMemory(const ExecutableMemory&) = delete;
  ExecutableMemory& operator=(const ExecutableMemory&) = delete;
  ~ExecutableMemory();

  const void* start() const { return start_; }

 private:
  ExecutableMemory(void* start, std::size_t size) : start_(start), size_(size) {}

  void* start_;
  std::size_t size_;
};

}  // namespace plix
