#include "translate/command_text.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace plix {
namespace {

constexpr std::size_t FIRST_CAPACITY = std::size_t{1} << 16;

}  // namespace

CommandText::~CommandText() { std::free(data_); }

void CommandText::grow(std::size_t count) {
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  if (count > most - size_) throw std::bad_alloc();
  const std::size_t needed = size_ + count;
  std::size_t capacity = capacity_ < FIRST_CAPACITY ? FIRST_CAPACITY : capacity_;
  while (capacity < needed) capacity = capacity > most / 2 ? needed : 2 * capacity;
  // realloc rather than new and copy: the C library remaps large blocks in place of
  // copying them, and touches none of the new room.
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

}  // namespace plix
