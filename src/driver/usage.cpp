/*
 * Joins the fixed message pieces, the version and the program name into one string, which run_plix
 * prints.
 */
#include "driver/usage.h"

#include "common/messages.h"

namespace plix {

std::string usage_text(std::string_view program_name) {
  namespace text = messages;
  std::string usage = "\n";
  usage += text::USAGE_FRAME;
  usage += '\n';
  usage += text::USAGE_TITLE;
  usage += PLIX_VERSION;
  usage += '\n';
  usage += text::USAGE_CREDIT;
  usage += '\n';
  usage += text::USAGE_FRAME;
  usage += "\n\n";
  usage += text::USAGE_EXPLANATION;
  usage += text::USAGE_SYNTAX;
  usage += '\n';
  // Empty when the process got no name; the arguments text then directly follows the line end.
  usage += program_name;
  usage += text::USAGE_ARGUMENTS;
  return usage;
}

}  // namespace plix
