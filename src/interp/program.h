#pragma once
// The compiled form of a command text: runs folded, loops matched once.

#include <cstdint>
#include <string_view>
#include <vector>

namespace plix {

enum class Operation : std::uint8_t {
  Add,         // add `argument` (mod 256) to the current cell
  Move,        // add `argument` to the data pointer, then test it against the tape
  Output,      // write the current cell
  Input,       // read one byte into the current cell; 0xFF at the end of the input
  LoopStart,   // if the current cell is 0, go on after the matching LoopEnd at `argument`
  LoopEnd,     // if the current cell is not 0, go back to after the LoopStart at `argument`
  Unbalanced,  // a bracket without a partner: the run ends here when this is reached
  Halt,        // the end of the text
};

struct Instruction {
  Operation operation;
  std::int32_t argument;
};

/// A program ends with exactly one Halt; every LoopStart and LoopEnd names its partner.
using Program = std::vector<Instruction>;

/// Compiles `commands`; bytes other than the eight commands are ignored. Brackets are
/// matched exactly at any depth. A bracket without a partner becomes Unbalanced at its
/// place, so the error still comes only when the run reaches it.
Program compile_commands(std::string_view commands);

}  // namespace plix
