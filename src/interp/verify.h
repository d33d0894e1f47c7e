#pragma once
// The check of a compiled program against everything the engines rely on.

#include <optional>
#include <string>

#include "interp/program.h"

namespace plix {

/// The first way in which `program` breaks the rules of the compiled form (program.h and
/// layout.h), or nothing when it keeps them all: it ends in Halt or Unbalanced and only
/// there, every opcode is known and leaves the fields it does not use at 0, targets lie
/// inside the program and loops jump the way they should, offsets stay within
/// OFFSET_LIMIT, every multiply group, static loop, moving loop and decrement chain is well
/// formed, nothing jumps into a multiply group, and a range test made after the operations
/// it covers reaches no further than the spare bytes. Linear in the program.
std::optional<std::string> verify(const Program& program);

}  // namespace plix
