#include "interp/program_generator.h"

#include <cstdio>

namespace plix::testing {
namespace {

constexpr char COMMANDS[] = "+-<>[].,";

std::string escaped(const std::string& bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      text += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x\" \"", byte);
      text += code;
    }
  }
  return text + "\"";
}

}  // namespace

void ProgramGenerator::append_run(std::string& text) {
  const char command = "+-<>"[below(4)];
  text.append(static_cast<std::size_t>(1 + below(chance(10) ? 300 : 6)), command);
}

void ProgramGenerator::append_block(std::string& text, int depth) {
  const int items = 1 + below(6);
  for (int item = 0; item < items; ++item) {
    const int kind = below(10);
    if (kind < 4) {
      append_run(text);
    } else if (kind < 6) {
      text += COMMANDS[below(8)];
    } else if (kind < 9 && depth < 12) {
      text += '[';
      // Bodies that usually count their cell down, so that loops tend to end.
      if (chance(60)) text += '-';
      append_block(text, depth + 1);
      if (chance(95)) text += ']';
    } else {
      text += chance(50) ? '.' : ',';
    }
  }
}

GeneratedCase ProgramGenerator::next() {
  GeneratedCase generated;
  std::string& text = generated.commands;
  const int start = below(10);
  if (start == 0) text.append(static_cast<std::size_t>(29990 + below(15)), '>');
  if (start == 1) text += std::string(static_cast<std::size_t>(below(4)), '>') + "<";
  if (chance(30)) {
    // Soup: any commands, brackets unbalanced as often as not.
    const int length = below(40);
    for (int i = 0; i < length; ++i) text += COMMANDS[below(8)];
  } else {
    append_block(text, 0);
  }
  if (chance(5)) text += ']';
  const int input_length = below(4);
  for (int i = 0; i < input_length; ++i) generated.input += static_cast<char>(below(256));
  return generated;
}

std::string printable_case(const GeneratedCase& generated) {
  return "commands " + escaped(generated.commands) + ", input " + escaped(generated.input);
}

}  // namespace plix::testing
