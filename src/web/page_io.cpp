/*
 * Serves a run's input byte by byte and gathers its output until a line end or a full chunk sends
 * it to the page.
 */
#include "web/page_io.h"

#include "web/exports.h"

namespace plix::web {

int PageIo::read_byte() {
  if (input_next_ == input_.size()) return -1;
  // Unsigned, so a 0xFF byte reads as 255 and not as the -1 of the end.
  return static_cast<unsigned char>(input_[input_next_++]);
}

bool PageIo::write_byte(unsigned char byte) {
  chunk_[chunk_size_++] = byte;
  if (byte == '\n' || chunk_size_ == chunk_.size()) flush();
  return true;
}

void PageIo::flush() {
  if (chunk_size_ == 0) return;
  plix_output(chunk_.data(), static_cast<std::uint32_t>(chunk_size_));
  chunk_size_ = 0;
}

}  // namespace plix::web
