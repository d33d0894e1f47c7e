#include "interp/listing.h"

namespace plix {

std::string listing(const Program& program) {
  std::string text;
  for (const Operation& operation : program) {
    const Opcode code = operation.code;
    text += info_of(code).name;
    if (uses(code, OFFSET)) text += " " + std::to_string(operation.offset);
    if (uses(code, VALUE)) text += " " + std::to_string(operation.value);
    if (uses(code, TARGET)) text += " ->" + std::to_string(operation.target);
    if (uses(code, ALTERNATIVE)) text += " else ->" + std::to_string(operation.alternative);
    if (operation.low != 0 || operation.high != 0) {
      text += " [" + std::to_string(operation.low) + "," + std::to_string(operation.high) + "]";
    }
    text += "\n";
  }
  return text;
}

}  // namespace plix
