#pragma once
// The command line of plix-draw.

#include <span>
#include <string>
#include <string_view>

#include "draw.h"

namespace plix::draw {

/// The widest picture accepted; far beyond any screen, it only bounds the arithmetic.
inline constexpr int MAXIMUM_WIDTH = 1000000;

struct Options {
  int width = DEFAULT_WIDTH;
  /// Empty, or "-", for standard input.
  std::string input_path;
  bool help = false;
  bool version = false;
};

/// Options, or the reason the command line is wrong (empty when it is right).
struct ParsedOptions {
  Options options;
  std::string error;
};

/// Reads `arguments` (without the program name): --width N, --width=N, -w N, --help, -h,
/// --version, "--" to end the options, and at most one file name ("-" for standard input).
ParsedOptions parse_options(std::span<const std::string_view> arguments);

/// The --help text, with the width limits that parse_options applies.
std::string usage_text();

}  // namespace plix::draw
