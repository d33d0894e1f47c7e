#pragma once
// The compiled form of a command text, shared by both engines: runs folded, pointer moves
// folded into the offsets of the operations that follow, idiom loops replaced, and the tape
// bounds tested once per stretch instead of once per character.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plix {

/// Operations may touch cells this far off either end of the tape before the range test
/// that ends their stretch fails; engines keep that many spare bytes around the cells.
inline constexpr std::size_t SPARE_TAPE_BYTES = 4096;

// "p" is the data pointer and "cell(k)" the cell at p + k; offsets and ranges are relative
// to p, targets are indices of operations. "Tested" operations first end the run with
// TapeOverflow unless p + low and p + high are both on the tape (0 needs no test).
enum class Opcode : std::uint8_t {
  Add,              // cell(offset) += value
  Set,              // cell(offset) = value
  Move,             // tested; p += offset
  Check,            // tested
  Output,           // tested; write cell(offset); OutputFailed when the write fails
  Input,            // tested; cell(offset) = the next input byte, 0xFF at the end of the input
  LoopStart,        // tested; p += offset; if cell(0) == 0 go to target
  LoopEnd,          // tested; p += offset; if cell(0) != 0 go to target
  StaticLoop,       // if cell(0) == 0 go to target; else if p + low and p + high are on the
                    // tape go on (the unchecked copy), else go to alternative (the checked one)
  Jump,             // go to target
  JumpIfAbove,      // tested; p += offset; if cell(0) > value go to target
  Multiply,         // a multiply group: factor = cell(offset); if it is 0 go to target, the
                    // Set that ends the group; low and high are the reach of the loop body
  MultiplyChecked,  // as Multiply, then tested
  MultiplyAdd,      // in a multiply group: cell(offset) += factor * value
  Scan,             // while cell(0) != 0: p += offset, TapeOverflow when p leaves the tape
  Unbalanced,       // tested; the run ends here with UnbalancedBrackets
  Halt,             // tested; p += offset; the run ends here with Finished
};

/// Every opcode in the order of its declaration, for dispatch tables.
#define PLIX_OPCODES(X)                                                                      \
  X(Add) X(Set) X(Move) X(Check) X(Output) X(Input) X(LoopStart) X(LoopEnd) X(StaticLoop) \
  X(Jump) X(JumpIfAbove) X(Multiply) X(MultiplyChecked) X(MultiplyAdd) X(Scan) X(Unbalanced) X(Halt)

/// One operation; the fields an opcode does not name are 0.
struct Operation {
  Opcode code = Opcode::Halt;
  std::uint8_t value = 0;
  std::int32_t offset = 0;
  std::int32_t low = 0;
  std::int32_t high = 0;
  std::uint32_t target = 0;
  std::uint32_t alternative = 0;
};

/// The last operation is Halt or Unbalanced, and every target lies inside the program.
using Program = std::vector<Operation>;

}  // namespace plix
