#pragma once
// The compiled form of a command text, shared by both engines: runs folded, pointer moves
// folded into the offsets of the operations that follow, idiom loops replaced, and the tape
// bounds tested once per stretch instead of once per character.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "interp/large_buffer.h"

namespace plix {

/// Operations may touch cells this far off either end of the tape before the range test
/// that ends their stretch fails; engines keep that many spare bytes around the cells.
inline constexpr std::size_t SPARE_TAPE_BYTES = 4096;

/// No offset, low or high lies further from 0 than this. Any offset beyond it puts the
/// pointer off the tape, so the compiler clamps to it: the verdict of a range test stays,
/// and every stored offset and its sums stay inside 32 bits.
inline constexpr std::int64_t OFFSET_LIMIT = std::int64_t{1} << 30;

// "p" is the data pointer and "cell(k)" the cell at p + k; offsets and ranges are relative
// to p, targets are indices of operations. "Tested" operations first end the run with
// TapeOverflow unless p + low and p + high are both on the tape (0 needs no test).
//
// The table of opcodes: X(name, the fields it uses, its traits), in the order of the enum.
//   Add              cell(offset) += value
//   Set              cell(offset) = value
//   Move             tested; p += offset
//   Check            tested
//   Output           tested; write cell(offset); OutputFailed when the write fails
//   Input            tested; cell(offset) = the next input byte, 0xFF at the end of the input
//   LoopStart        tested; p += offset; if cell(0) == 0 go to target
//   LoopEnd          tested; p += offset; if cell(0) != 0 go to target
//   StaticLoop       if cell(0) == 0 go to target; else if p + low and p + high are on the
//                    tape go on (the unchecked copy), else go to alternative (the checked one)
//   Jump             go to target
//   JumpIfAbove      tested; p += offset; if cell(0) > value go to target
//   Multiply         the head of a multiply group: factor = cell(offset); if it is 0 go to
//                    target, the Set that ends the group; low and high are the reach of the
//                    loop body
//   MultiplyChecked  as Multiply, then tested
//   MultiplyAdd      in a multiply group: cell(offset) += factor * value
//   Scan             while cell(0) != 0: p += offset, TapeOverflow when p leaves the tape
//   Unbalanced       tested; the run ends here with UnbalancedBrackets
//   Halt             tested; p += offset; the run ends here with Finished
// How operations combine into larger shapes (multiply groups, static and moving loops,
// decrement chains) is in layout.h.
#define PLIX_OPCODES(X)                                                   \
  X(Add, OFFSET | VALUE, CHANGES_CELL)                                    \
  X(Set, OFFSET | VALUE, CHANGES_CELL)                                    \
  X(Move, OFFSET | RANGE, TESTED | MOVES_POINTER)                         \
  X(Check, RANGE, TESTED)                                                 \
  X(Output, OFFSET | RANGE, TESTED)                                       \
  X(Input, OFFSET | RANGE, TESTED)                                        \
  X(LoopStart, OFFSET | TARGET | RANGE, TESTED | MOVES_POINTER)           \
  X(LoopEnd, OFFSET | TARGET | RANGE, TESTED | MOVES_POINTER)             \
  X(StaticLoop, TARGET | ALTERNATIVE | RANGE, PICKS_BY_REACH)             \
  X(Jump, TARGET, NO_FALL_THROUGH)                                        \
  X(JumpIfAbove, OFFSET | VALUE | TARGET | RANGE, TESTED | MOVES_POINTER) \
  X(Multiply, OFFSET | TARGET | RANGE, MULTIPLY_HEAD)                     \
  X(MultiplyChecked, OFFSET | TARGET | RANGE, MULTIPLY_HEAD | TESTED)     \
  X(MultiplyAdd, OFFSET | VALUE, IN_MULTIPLY_GROUP)                       \
  X(Scan, OFFSET, 0)                                                      \
  X(Unbalanced, RANGE, TESTED | ENDS_RUN | NO_FALL_THROUGH)               \
  X(Halt, OFFSET | RANGE, TESTED | MOVES_POINTER | ENDS_RUN | NO_FALL_THROUGH)

#define PLIX_OPCODE_NAME(name, fields, traits) name,
enum class Opcode : std::uint8_t { PLIX_OPCODES(PLIX_OPCODE_NAME) };
#undef PLIX_OPCODE_NAME

/// The fields of an Operation that an opcode uses; the others are 0.
enum OperationField : unsigned {
  OFFSET = 1U << 0,
  VALUE = 1U << 1,
  TARGET = 1U << 2,  // where control may go instead of the next operation
  ALTERNATIVE = 1U << 3,
  RANGE = 1U << 4,  // low and high: a range test, or the reach of a multiply group
};

/// What an opcode does, as far as passes and engines need to know without its own case.
enum OpcodeTrait : unsigned {
  TESTED = 1U << 0,          // ends the run with TapeOverflow unless its range is on the tape
  PICKS_BY_REACH = 1U << 1,  // its range picks a copy of a loop instead of ending the run
  CHANGES_CELL = 1U << 2,    // a plain change of cell(offset) and nothing else
  MOVES_POINTER = 1U << 3,   // p += offset after its test
  MULTIPLY_HEAD = 1U << 4,
  IN_MULTIPLY_GROUP = 1U << 5,  // only ever between a multiply group's head and its clear
  ENDS_RUN = 1U << 6,
  NO_FALL_THROUGH = 1U << 7,  // never goes on to the next operation
};

struct OpcodeInfo {
  const char* name;
  unsigned fields;
  unsigned traits;
};

#define PLIX_OPCODE_INFO(name, fields, traits) OpcodeInfo{#name, fields, traits},
inline constexpr OpcodeInfo OPCODE_INFO[] = {PLIX_OPCODES(PLIX_OPCODE_INFO)};
#undef PLIX_OPCODE_INFO

inline constexpr std::size_t OPCODE_COUNT = std::size(OPCODE_INFO);

constexpr const OpcodeInfo& info_of(Opcode code) { return OPCODE_INFO[static_cast<std::size_t>(code)]; }
constexpr bool uses(Opcode code, OperationField field) { return (info_of(code).fields & field) != 0; }
constexpr bool has(Opcode code, OpcodeTrait trait) { return (info_of(code).traits & trait) != 0; }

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

/// The last operation is Halt or Unbalanced, and every target lies inside the program. As
/// large as the command text, so its storage is a large block (large_buffer.h).
using Program = StageVector<Operation>;

}  // namespace plix
