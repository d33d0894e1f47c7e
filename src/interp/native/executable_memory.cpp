#include "interp/native/executable_memory.h"

#include <cstring>
#include <sys/mman.h>

#include "interp/large_buffer.h"

namespace plix {

std::optional<ExecutableMemory> ExecutableMemory::holding(const std::vector<std::uint8_t>& code) {
  const std::size_t size = code.empty() ? 1 : code.size();
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return std::nullopt;
  advise_large(start, size);
  if (!code.empty()) std::memcpy(start, code.data(), code.size());
  if (::mprotect(start, size, PROT_READ | PROT_EXEC) != 0) {
    ::munmap(start, size);
    return std::nullopt;
  }
  return ExecutableMemory(start, size);
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept : start_(other.start_), size_(other.size_) {
  other.start_ = nullptr;
  other.size_ = 0;
}

ExecutableMemory::~ExecutableMemory() {
  if (start_ != nullptr) ::munmap(start_, size_);
}

}  // namespace plix
