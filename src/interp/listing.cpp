/*
 * Builds the text in one pass over the program, letting the opcode's own field flags decide which
 * numbers are shown, so unused fields stay out of it.
 */
#include "interp/listing.h"

namespace plix {

namespace {

void append_number(std::string& text, const char* prefix, long long number) {
  text += prefix;
  text += std::to_string(number);
}

}  // namespace

std::string listing(const Program& program) {
  std::string text;
  for (const Operation& operation : program) {
    const Opcode code = operation.code;
    text += info_of(code).name;
    // Appended piece by piece: gcc 12 warns falsely on a literal prepended to a number's text.
    if (uses(code, OFFSET)) append_number(text, " ", operation.offset);
    if (uses(code, VALUE)) append_number(text, " ", operation.value);
    if (uses(code, TARGET)) append_number(text, " ->", operation.target);
    if (uses(code, ALTERNATIVE)) append_number(text, " else ->", operation.alternative);
    // The range depends on its values, not on the opcode: low 0 with high 3 still prints " [0,3]".
    if (operation.low != 0 || operation.high != 0) {
      append_number(text, " [", operation.low);
      append_number(text, ",", operation.high);
      text += "]";
    }
    text += "\n";
  }
  return text;
}

}  // namespace plix
