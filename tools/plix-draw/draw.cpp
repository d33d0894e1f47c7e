/*
 * The caller chains the steps: command_text filters a source, draw_picture plans lanes and renders
 * them, picture_text joins the lines.
 */
#include "draw.h"

#include "common/commands.h"

#include "plan.h"
#include "render.h"

namespace plix::draw {

int minimum_width() { return LANE_MARGIN + widest_glyph(); }

std::string command_text(std::string_view source) {
  std::string commands;
  for (const char character : source) {
    if (is_command(character)) commands.push_back(character);
  }
  return commands;
}

// The lanes get width less LANE_MARGIN, so the widest glyph still fits at minimum_width().
std::vector<std::string> draw_picture(std::string_view commands, int width) {
  return render_picture(plan_lanes(commands, width - LANE_MARGIN), width);
}

std::string picture_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace plix::draw
