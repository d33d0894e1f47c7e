#include "interp/native/executable_memory.h"

#include <cstring>
#include <sys/mman.h>

#include "interp/large_buffer.h"

namespace plix {
namespace {

constexpr std::size_t SMALL_PAGE = std::size_t{4} << 10;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Code from this size gets a mapping of whole huge pages, which the kernel then fills a huge
// page per fault rather than a small page per fault.
constexpr std::size_t ALIGNED_FROM = HUGE_PAGE / 2;

std::size_t rounded_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

// A writable mapping of at least `size` bytes, starting on a huge page where it is that large;
// `size` becomes the mapping's size.
void* map_writable(std::size_t& size) {
  if (size < ALIGNED_FROM) {
    size = rounded_up(size, SMALL_PAGE);
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return start == MAP_FAILED ? nullptr : start;
  }
  size = rounded_up(size, HUGE_PAGE);
  // Map a huge page more than needed, then hand back what lies before and after the aligned part.
  const std::size_t padded = size + HUGE_PAGE;
  void* mapped = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* const bytes = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(mapped);
  const std::size_t before = rounded_up(address, HUGE_PAGE) - address;
  if (before > 0) ::munmap(bytes, before);
  if (HUGE_PAGE - before > 0) ::munmap(bytes + before + size, HUGE_PAGE - before);
  return bytes + before;
}

}  // namespace

std::optional<ExecutableMemory> ExecutableMemory::holding(const std::vector<std::uint8_t>& code) {
  std::size_t size = code.empty() ? 1 : code.size();
  void* start = map_writable(size);
  if (start == nullptr) return std::nullopt;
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
