// plix-draw's drawing for the page.

#include <string>

#include "draw.h"
#include "messages.h"
#include "options.h"
#include "web/exports.h"
#include "web/text_span.h"

namespace {

using namespace plix;

// Holds the picture or the complaint of the latest plix_draw, whichever it returned, so its return
// value is needed to tell the two apart.
std::string result;

}  // namespace

int plix_draw(const unsigned char* source, std::uint32_t length, std::int32_t width) {
  // The complaints plix-draw makes about a width it is given, with its name before them.
  const std::string prefix = std::string(draw::messages::PROGRAM) + ": ";
  // Both limits are accepted widths; past either one the call returns before anything is drawn.
  if (width > draw::MAXIMUM_WIDTH) {
    result = prefix + std::string(draw::messages::WIDTH_TOO_LARGE) + ' ' + std::to_string(draw::MAXIMUM_WIDTH);
    return 1;
  }
  if (width < draw::minimum_width()) {
    result = prefix + std::string(draw::messages::WIDTH_TOO_SMALL) + ' ' + std::to_string(draw::minimum_width());
    return 1;
  }
  // The new picture is finished before the assignment drops the old result, so `source` may lie in
  // the text plix_draw_result() gave out.
  result = draw::picture_text(draw::draw_picture(draw::command_text(web::bytes_at(source, length)), width));
  return 0;
}

const char* plix_draw_result() { return result.data(); }
std::uint32_t plix_draw_result_length() { return web::length_of(result); }

std::int32_t plix_draw_minimum_width() { return draw::minimum_width(); }
std::int32_t plix_draw_maximum_width() { return draw::MAXIMUM_WIDTH; }
