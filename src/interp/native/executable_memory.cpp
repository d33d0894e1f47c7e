#include "interp/native/executable_memory.h"

#include <cstdint>
#include <cstring>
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

// A fresh mapping of `size` bytes that starts on a huge page: the code is written from its
// start, and only the whole huge pages in a mapping can be huge.
void* map_on_huge_page(std::size_t size) {
  if (size > SIZE_MAX - HUGE_PAGE) throw std::bad_alloc();
  void* mapped = ::mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* const first = static_cast<std::uint8_t*>(mapped);
  const std::size_t head = (HUGE_PAGE - reinterpret_cast<std::uintptr_t>(first) % HUGE_PAGE) % HUGE_PAGE;
  if (head != 0) ::munmap(first, head);
  ::munmap(first + head + size, HUGE_PAGE - head);
  return first + head;
}

std::size_t page_size() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Pages of `size` bytes from the region the compile's blocks share, on a page boundary
// inside a block of their own: the region's pages are mostly filled already, where a fresh
// mapping faults in every page the code fills. nullptr when the region has no room.
std::uint8_t* shared_pages(std::size_t size, void*& block) {
  block = take_shared_block(size + page_size());
  if (block == nullptr) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const std::size_t lead = (page_size() - address % page_size()) % page_size();
  return static_cast<std::uint8_t*>(block) + lead;
}

}  // namespace

CodeBuffer::CodeBuffer(std::size_t capacity) {
  const std::size_t size = whole_pages(capacity);
  if (std::uint8_t* const shared = shared_pages(size, shared_block_); shared != nullptr) {
    start_ = shared;
    capacity_ = size;
    return;
  }
  // Code of less than a huge page is better off in small pages, each filled at once.
  void* start = nullptr;
  if (size >= HUGE_PAGE) {
    start = map_on_huge_page(size);
  } else {
    start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
  }
  advise_large(start, size);
  start_ = static_cast<std::uint8_t*>(start);
  capacity_ = size;
}

CodeBuffer::CodeBuffer(CodeBuffer&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      shared_block_(std::exchange(other.shared_block_, nullptr)) {}

CodeBuffer::~CodeBuffer() {
  if (shared_block_ != nullptr) {
    give_back_block(shared_block_);
  } else if (start_ != nullptr) {
    ::munmap(start_, capacity_);
  }
}

void CodeBuffer::grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (shared_block_ != nullptr) {
    // Code that outgrows its block moves to a larger buffer: another block of the region while
    // it has room, else a mapping of its own.
    CodeBuffer larger(capacity);
    std::memcpy(larger.start_, start_, capacity_);
    std::swap(start_, larger.start_);
    std::swap(capacity_, larger.capacity_);
    std::swap(shared_block_, larger.shared_block_);
    return;
  }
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
  return ExecutableMemory(std::exchange(taken.start_, nullptr), std::exchange(taken.capacity_, 0),
                          std::exchange(taken.shared_block_, nullptr));
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      shared_block_(std::exchange(other.shared_block_, nullptr)) {}

ExecutableMemory::~ExecutableMemory() {
  if (shared_block_ == nullptr) {
    if (start_ != nullptr) ::munmap(start_, size_);
    return;
  }
  // A confined run may no longer change the pages back, only unmap them; the region never
  // hands out their block again.
  ::munmap(start_, size_);
  give_back_unmapped_block(shared_block_);
}

}  // namespace plix
