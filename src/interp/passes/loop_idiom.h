#pragma once
// Loops whose whole effect can be worked out when they are reached: scans for a zero cell
// and copy/multiply loops (a clear being a multiply loop without targets).

#include <array>
#include <cstddef>
#include <cstdint>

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

/// Multiply loop bodies longer than this many commands are left alone: rare in practice, and
/// each command may change a cell of its own.
inline constexpr std::uint32_t LONGEST_MULTIPLY_BODY = 64;

struct LoopIdiom {
  IdiomKind kind = IdiomKind::None;
  /// Scan: the pointer move of one pass.
  std::int32_t scan_step = 0;
  /// Multiply: every cell that changes besides the loop cell, which ends at 0; the first
  /// `term_count` and `setting_count`. Held in place: every loop of a text is asked.
  std::size_t term_count = 0;
  std::size_t setting_count = 0;
  std::array<MultiplyTerm, LONGEST_MULTIPLY_BODY> terms{};
  std::array<CellSetting, LONGEST_MULTIPLY_BODY> settings{};
};

/// The x with odd * x = 1 (mod 256).
std::uint8_t inverse_modulo_256(std::uint8_t odd);

/// Recognises the loop opened at `commands[open]`. A loop body free of input, output and
/// inner loops (but clears) that returns to its start and changes its own cell by an odd
/// step always ends, after a pass count known from the cell: a multiply loop. A body of moves in one direction
/// is a scan. Anything else, a loop that could run forever included, is left alone.
/// Fills `idiom`, which the compiler keeps for every loop it asks about.
void recognise_idiom(const CommandList& list, std::uint32_t open, LoopIdiom& idiom);

}  // namespace plix
