/*
 * Supplies the program's fixed wording as compile-time string views. Some are whole messages,
 * while others are only the front part, to which the option parser adds the offending argument in
 * quotes or a numeric limit. The help text is a template as well: usage_text() replaces its @
 * marks by position, the least width first and the greatest second, so another @ placed before
 * them would shift the numbers.
 */
#pragma once
// Every text plix-draw prints, kept once so that the code and the tests agree on it.

#include <string_view>

namespace plix::draw::messages {

inline constexpr std::string_view PROGRAM = "plix-draw";
/// The help text; usage_text() fills in the width limits where the @ marks stand.
inline constexpr std::string_view USAGE =
    "Usage: plix-draw [--width N] [FILE]\n"
    "Draws the brainfuck program in FILE (or standard input) as a Plix picture whose path\n"
    "translates to exactly its commands, and writes the picture to standard output.\n"
    "Every byte other than the eight commands + - > < [ ] . , is a comment and ignored.\n"
    "\n"
    "  -w, --width N  columns of the picture, @ to @ (default 200, the classic grid's\n"
    "                 width); also --width=N\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "  --             end of the options: a FILE after it may begin with '-'\n"
    "  FILE           the brainfuck program; '-' or none for standard input\n"
    "\n"
    "Exit status: 0 when the picture is written, 1 when the input cannot be read or the\n"
    "picture cannot be written, 2 when the command line is wrong.\n";
inline constexpr std::string_view TRY_HELP = "Try 'plix-draw --help' for more information.";
// parse_options() appends the argument in quotes, so --foo reads "unknown option '--foo'".
inline constexpr std::string_view UNKNOWN_OPTION = "unknown option";
inline constexpr std::string_view MISSING_WIDTH = "option '--width' needs a number";
// read_width() appends a colon and the quoted text, so 12x ends in ": '12x'".
inline constexpr std::string_view BAD_WIDTH = "width is not a whole number";
// Stops at "is" because read_width() adds a space and minimum_width().
inline constexpr std::string_view WIDTH_TOO_SMALL = "width too small for the lane layout; the least is";
inline constexpr std::string_view WIDTH_TOO_LARGE = "width too large; the most is";
inline constexpr std::string_view EXTRA_ARGUMENT = "only one input file may be given";
inline constexpr std::string_view CANNOT_READ = "cannot read";
inline constexpr std::string_view CANNOT_WRITE = "cannot write the picture to standard output";
inline constexpr std::string_view LONG_PICTURE = "warning: the picture is longer than the classic grid's 10000 lines:";

}  // namespace plix::draw::messages
