/*
 * Maps a zeroed block in low memory, copies the tape's cells into its middle and copies them back
 * on request; the object owns the mapping until it is destroyed.
 */
#include "interp/native/low_tape.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace plix {

std::optional<LowTape> LowTape::copy_of(const Tape& tape) {
#if defined(MAP_32BIT)
  // Generated loops may step up to GUARD bytes past either end and stop on the zero found there.
  const std::size_t size = GUARD + TAPE_SIZE + GUARD;
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (start == MAP_FAILED) return std::nullopt;
  auto* bytes = static_cast<std::uint8_t*>(start);
  // Fresh anonymous memory is zero, so only the cells need copying.
  std::memcpy(bytes + GUARD, tape.cells.data(), TAPE_SIZE);
  return LowTape(bytes, size);
#else
  (void)tape;
  return std::nullopt;
#endif
}

// True promises nothing for copy_of, whose larger mapping can still fail.
bool LowTape::granted() {
#if defined(MAP_32BIT)
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* start = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (start == MAP_FAILED) return false;
  ::munmap(start, page);
  return true;
#else
  return false;
#endif
}

LowTape::LowTape(LowTape&& other) noexcept : start_(other.start_), size_(other.size_) {
  // With a null start the moved-from object's destructor skips munmap, so the block isn't unmapped
  // twice.
  other.start_ = nullptr;
  other.size_ = 0;
}

LowTape::~LowTape() {
  if (start_ != nullptr) ::munmap(start_, size_);
}

void LowTape::copy_back(Tape& tape) const { std::memcpy(tape.cells.data(), cells(), TAPE_SIZE); }

}  // namespace plix
