#include <algorithm>
#include <vector>

#include "web/exports.h"

namespace {

std::vector<unsigned char> scratch;

}  // namespace

unsigned char* plix_buffer(std::uint32_t size) {
  // Never empty, so the address is never null, even for an empty text.
  scratch.assign(std::max<std::size_t>(size, 1), 0);
  return scratch.data();
}
