// plix-draw: draws a brainfuck program as a Plix picture. A thin shell over the library.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/confinement.h"
#include "common/output.h"
#include "draw.h"
#include "messages.h"
#include "options.h"

namespace {

using namespace plix::draw;

constexpr int EXIT_USAGE = 2;

void complain(std::string_view text) { std::cerr << messages::PROGRAM << ": " << text << '\n'; }

/// The whole of `path` ("" or "-" for standard input), or false with the reason in `error`.
bool read_input(const std::string& path, std::string& text, std::string& error) {
  const bool from_stdin = path.empty() || path == "-";
  std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
  const std::string name = from_stdin ? "standard input" : "'" + path + "'";
  if (file == nullptr) {
    error = std::string(messages::CANNOT_READ) + ' ' + name + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int saved_errno = errno;
  if (!from_stdin) std::fclose(file);
  if (failed) {
    error = std::string(messages::CANNOT_READ) + ' ' + name + ": " + std::strerror(saved_errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argument_count, char** arguments) {
  std::vector<std::string_view> words;
  for (int index = 1; index < argument_count; ++index) words.emplace_back(arguments[index]);
  const ParsedOptions parsed = parse_options(words);
  if (!parsed.error.empty()) {
    complain(parsed.error);
    std::cerr << messages::TRY_HELP << '\n';
    return EXIT_USAGE;
  }
  if (parsed.options.help || parsed.options.version) {
    if (parsed.options.help) {
      std::cout << usage_text();
    } else {
      std::cout << messages::PROGRAM << ' ' << PLIX_VERSION << '\n';
    }
    std::cout << std::flush;
    return std::cout ? 0 : 1;
  }

  std::string source;
  std::string error;
  if (!read_input(parsed.options.input_path, source, error)) {
    complain(error);
    return 1;
  }
  // The input is in memory and closed: from here on only the drawing runs, and it needs
  // nothing but memory and the standard streams.
  plix::confine_to_standard_streams(plix::MemoryUse::GrowAndRelease);
  const std::vector<std::string> lines = draw_picture(command_text(source), parsed.options.width);
  // Straight to the descriptor: a stream's first write would ask what its descriptor is,
  // a call the confinement forbids.
  if (!plix::write_standard_output(picture_text(lines))) {
    complain(messages::CANNOT_WRITE);
    return 1;
  }
  if (lines.size() > CLASSIC_LINES) {
    complain(std::string(messages::LONG_PICTURE) + ' ' + std::to_string(lines.size()));
  }
  return 0;
}
