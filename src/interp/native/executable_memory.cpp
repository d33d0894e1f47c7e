#include "interp/native/executable_memory.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "interp/large_buffer.h"

namespace plix {
namespace {

std::size_t whole_pages(std::size_t bytes) {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t wanted = bytes == 0 ? 1 : bytes;
  if (wanted > SIZE_MAX - page) throw std::bad_alloc();
  return (wanted + page - 1) / page * page;
}

}  // namespace

CodeBuffer::CodeBuffer(std::size_t capacity) {
  const std::size_t size = whole_pages(capacity);
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  advise_large(start, size);
  start_ = static_cast<std::uint8_t*>(start);
  capacity_ = size;
}

CodeBuffer::CodeBuffer(CodeBuffer&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

CodeBuffer::~CodeBuffer() {
  if (start_ != nullptr) ::munmap(start_, capacity_);
}

void CodeBuffer::grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t size = whole_pages(capacity);
  // The kernel moves the pages rather than their contents.
  void* start = ::mremap(start_, capacity_, size, MREMAP_MAYMOVE);
  if (start == MAP_FAILED) throw std::bad_alloc();
  advise_large(start, size);
  start_ = static_cast<std::uint8_t*>(start);
  capacity_ = size;
}

std::optional<ExecutableMemory> ExecutableMemory::from(CodeBuffer&& code) {
  CodeBuffer taken(std::move(code));
  if (::mprotect(taken.start_, taken.capacity_, PROT_READ | PROT_EXEC) != 0) return std::nullopt;
  return ExecutableMemory(std::exchange(taken.start_, nullptr), std::exchange(taken.capacity_, 0));
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept : start_(other.start_), size_(other.size_) {
  other.start_ = nullptr;
  other.size_ = 0;
}

ExecutableMemory::~ExecutableMemory() {
  if (start_ != nullptr) ::munmap(start_, size_);
}

}  // namespace plix
