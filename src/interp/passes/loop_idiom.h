#pragma once
// Loops whose whole effect can be worked out when they are reached: scans for a zero cell
// and copy/multiply loops (a clear being a multiply loop without targets).

#include <cstdint>
#include <vector>

#include "interp/command_list.h"

namespace plix {

enum class IdiomKind { None, Multiply, Scan };

/// Multiply loops add `factor` times the loop cell's start value to the cell at `offset`.
struct MultiplyTerm {
  std::int32_t offset;
  std::uint8_t factor;
};

/// Multiply loops whose body clears a cell leave it at `value` once they have run at all.
struct CellSetting {
  std::int32_t offset;
  std::uint8_t value;
};

struct LoopIdiom {
  IdiomKind kind = IdiomKind::None;
  /// Scan: the pointer move of one pass.
  std::int32_t scan_step = 0;
  /// Multiply: every cell that changes besides the loop cell, which ends at 0.
  std::vector<MultiplyTerm> terms;
  std::vector<CellSetting> settings;
};

/// The x with odd * x = 1 (mod 256).
std::uint8_t inverse_modulo_256(std::uint8_t odd);

/// Recognises the loop opened at `commands[open]`. A loop body free of input, output and
/// inner loops (but clears) that returns to its start and changes its own cell by an odd
/// step always ends, after a pass count known from the cell: a multiply loop. A body of moves in one direction
/// is a scan. Anything else, a loop that could run forever included, is left alone.
/// Fills `idiom`, reusing its vectors, since the compiler asks this of every loop.
void recognise_idiom(const CommandList& list, std::uint32_t open, LoopIdiom& idiom);

}  // namespace plix
