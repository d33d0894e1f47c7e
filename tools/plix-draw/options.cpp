/*
 * Turns the argument list into options in one pass from left to right, and builds the help text
 * from the same width limits that it enforces. Parsing stops at the first mistake and returns its
 * message in the error field. The options then hold whatever was read so far, possibly a rejected
 * width, so a caller has to look at the error first.
 */
#include "options.h"

#include <charconv>
#include <iterator>

#include "messages.h"

namespace plix::draw {
namespace {

/// The width in `text`, or the reason it is no good.
std::string read_width(std::string_view text, int& width) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, width);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 with `stop` short of
  // the end and is refused here.
  if (text.empty() || error == std::errc::invalid_argument || stop != end) {
    return std::string(messages::BAD_WIDTH) + ": '" + std::string(text) + "'";
  }
  // On overflow from_chars leaves `width` as it was, perhaps the valid default, so the comparison
  // alone would let 99999999999 pass.
  if (error == std::errc::result_out_of_range || width > MAXIMUM_WIDTH) {
    return std::string(messages::WIDTH_TOO_LARGE) + ' ' + std::to_string(MAXIMUM_WIDTH);
  }
  if (width < minimum_width()) {
    return std::string(messages::WIDTH_TOO_SMALL) + ' ' + std::to_string(minimum_width());
  }
  return {};
}

// Reads the width that follows the option at `index` and moves `index` onto it; false, with
// the error set, when there is none or it is no width.
bool take_width_argument(std::span<const std::string_view> arguments, std::size_t& index, ParsedOptions& parsed) {
  if (index + 1 == arguments.size()) {
    parsed.error = messages::MISSING_WIDTH;
    return false;
  }
  // Stepping onto the value keeps the caller's loop from reading it again as a file. Whatever
  // follows is taken as the value, so "--width --help" reports a bad width.
  parsed.error = read_width(arguments[++index], parsed.options.width);
  return parsed.error.empty();
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
  ParsedOptions parsed;
  bool options_ended = false;
  bool have_file = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    // The size test lets a lone "-" through as a file name.
    const bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
    if (is_option && argument == "--") {
      options_ended = true;
    } else if (is_option && (argument == "--help" || argument == "-h")) {
      parsed.options.help = true;
    } else if (is_option && argument == "--version") {
      parsed.options.version = true;
    } else if (is_option && (argument == "--width" || argument == "-w")) {
      if (!take_width_argument(arguments, index, parsed)) return parsed;
    } else if (is_option && argument.starts_with("--width=")) {
      // 8 is the length of "--width="; with nothing after it, read_width() gets an empty text and
      // refuses it.
      parsed.error = read_width(argument.substr(8), parsed.options.width);
      if (!parsed.error.empty()) return parsed;
    } else if (is_option) {
      parsed.error = std::string(messages::UNKNOWN_OPTION) + " '" + std::string(argument) + "'";
      return parsed;
    } else if (have_file) {
      parsed.error = messages::EXTRA_ARGUMENT;
      return parsed;
    } else {
      // A separate flag records the file, since an empty argument also counts as one but leaves
      // the path empty.
      parsed.options.input_path = argument;
      have_file = true;
    }
  }
  return parsed;
}

std::string usage_text() {
  const std::string limits[] = {std::to_string(minimum_width()), std::to_string(MAXIMUM_WIDTH)};
  std::string text;
  std::size_t next_limit = 0;
  for (const char character : messages::USAGE) {
    if (character == '@' && next_limit < std::size(limits)) {
      text += limits[next_limit++];
    } else {
      text += character;
    }
  }
  return text;
}

}  // namespace plix::draw
