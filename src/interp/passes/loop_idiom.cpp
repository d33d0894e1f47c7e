#include "interp/passes/loop_idiom.h"

#include <algorithm>
#include <array>

#include "common/limits.h"

namespace plix {
namespace {

struct CellChange {
  std::int64_t offset;
  bool cleared;        // a clear inside the body: `delta` counts from it
  std::uint8_t delta;  // per pass
};

// `[-]`, `[+]` or any odd run: ends after at most 255 passes with the cell at 0.
bool is_clear(const CommandList& list, std::uint32_t open) {
  if (list.commands[open].partner() != open + 2) return false;
  const Command& body = list.commands[open + 1];
  return (body.symbol == '+' || body.symbol == '-') && body.count() % 2 == 1;
}

// At most one cell per command of the body, plus the loop's own.
using ChangeList = std::array<CellChange, LONGEST_MULTIPLY_BODY + 1>;

// The entry for the cell at `offset` among the first `changed`, added when there is none.
CellChange& change_at(ChangeList& changes, std::size_t& changed, std::int64_t offset) {
  for (std::size_t at = 0; at < changed; ++at) {
    if (changes[at].offset == offset) return changes[at];
  }
  changes[changed] = {offset, false, 0};
  return changes[changed++];
}

// Adds `delta` to the change of the cell at `offset` among the first `changed`, or adds its
// entry with it. A new entry is written whole, not written and then read back for the sum.
void add_change(ChangeList& changes, std::size_t& changed, std::int64_t offset, std::uint8_t delta) {
  for (std::size_t at = 0; at < changed; ++at) {
    if (changes[at].offset == offset) {
      changes[at].delta = static_cast<std::uint8_t>(changes[at].delta + delta);
      return;
    }
  }
  changes[changed++] = {offset, false, delta};
}

// Fills `changes` with what one pass of the body [first, end) does to each cell, the
// loop's own first, and returns how many it filled: 0 when the body holds a loop other
// than a clear.
std::size_t collect_changes(const CommandList& list, std::uint32_t first, std::uint32_t end, ChangeList& changes) {
  changes[0] = {0, false, 0};
  std::size_t changed = 1;
  std::int64_t position = 0;
  for (std::uint32_t index = first; index < end; ++index) {
    const Command& command = list.commands[index];
    switch (command.symbol) {
      case '>': position += command.count(); break;
      case '<': position -= command.count(); break;
      case '+':
      case '-': {
        const auto step = static_cast<std::uint8_t>(command.count() % 256);
        add_change(changes, changed, position, command.symbol == '+' ? step : static_cast<std::uint8_t>(256 - step));
        break;
      }
      case '[': {
        if (!is_clear(list, index)) return 0;
        CellChange& change = change_at(changes, changed, position);
        change.cleared = true;
        change.delta = 0;
        index = command.partner();
        break;
      }
      default: break;
    }
  }
  return changed;
}

}  // namespace

namespace {

// Newton's iteration: odd * odd = 1 (mod 8), and each step doubles the bits that are right.
// Made once for every odd byte, since every multiply loop asks for one.
constexpr std::array<std::uint8_t, 128> INVERSES_MODULO_256 = [] {
  std::array<std::uint8_t, 128> inverses{};
  for (unsigned odd = 1; odd < 256; odd += 2) {
    unsigned inverse = odd;
    for (int step = 0; step < 2; ++step) inverse = inverse * (2 - odd * inverse);
    inverses[odd / 2] = static_cast<std::uint8_t>(inverse);
  }
  return inverses;
}();

}  // namespace

std::uint8_t inverse_modulo_256(std::uint8_t odd) { return INVERSES_MODULO_256[odd / 2]; }

void recognise_idiom(const CommandList& list, std::uint32_t open, LoopIdiom& idiom) {
  idiom.kind = IdiomKind::None;
  idiom.scan_step = 0;
  idiom.term_count = 0;
  idiom.setting_count = 0;
  const Command& start = list.commands[open];
  const LoopShape& shape = list.shape_of(open);
  if (shape.has_io) return;
  const std::uint32_t first = open + 1;
  const std::uint32_t end = start.partner();

  if (end - first == 1 && (list.commands[first].symbol == '>' || list.commands[first].symbol == '<')) {
    const auto count = static_cast<std::int32_t>(list.commands[first].count());
    idiom.kind = IdiomKind::Scan;
    idiom.scan_step = list.commands[first].symbol == '>' ? count : -count;
    return;
  }
  if (!shape.returns_to_start || end - first > LONGEST_MULTIPLY_BODY) return;
  // A body wider than the tape cannot run a pass; the plain loop reports that exactly.
  if (std::int64_t{shape.high} - shape.low > TAPE_LAST_CELL) return;

  ChangeList changes;
  const std::size_t changed = collect_changes(list, first, end, changes);
  if (changed == 0) return;
  const std::uint8_t own_step = changes.front().delta;
  if (changes.front().cleared || own_step % 2 == 0) return;

  // With v the cell's value, the loop runs n passes where v + n * step = 0 (mod 256), so
  // n = -v / step and a cell changed by `delta` per pass gains v * (-delta / step). A
  // cleared cell keeps what the last pass left in it.
  const auto scale = static_cast<std::uint8_t>(256 - inverse_modulo_256(own_step));
  idiom.kind = IdiomKind::Multiply;
  for (auto change = changes.begin() + 1; change != changes.begin() + static_cast<std::ptrdiff_t>(changed); ++change) {
    const auto offset = static_cast<std::int32_t>(change->offset);
    if (change->cleared) {
      idiom.settings[idiom.setting_count++] = {offset, change->delta};
    } else if (change->delta != 0) {
      idiom.terms[idiom.term_count++] = {offset, static_cast<std::uint8_t>(change->delta * scale)};
    }
  }
}

}  // namespace plix
