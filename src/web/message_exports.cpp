// Messages the page shows on its own, in plix's words.

#include <string>

#include "common/messages.h"
#include "web/exports.h"
#include "web/text_span.h"

namespace {

const std::string& out_of_memory_line() {
  static const std::string line = std::string(plix::messages::OUT_OF_MEMORY) + '\n';
  return line;
}

}  // namespace

const char* plix_out_of_memory_message() { return out_of_memory_line().data(); }
std::uint32_t plix_out_of_memory_message_length() { return plix::web::length_of(out_of_memory_line()); }
