#include "interp/passes/decrement_chain.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "common/limits.h"

namespace plix {
namespace {

// Level bodies are short in practice; the limit keeps the comparison of levels cheap.
constexpr std::uint32_t LONGEST_LEVEL_BODY = 32;

bool is_change_or_move(char symbol) { return symbol == '+' || symbol == '-' || symbol == '>' || symbol == '<'; }

// The end of the straight run of changes and moves that begins at `first`.
std::uint32_t end_of_run(const CommandList& list, std::uint32_t first) {
  std::uint32_t index = first;
  const auto size = static_cast<std::uint32_t>(list.commands.size());
  while (index < size && index - first <= LONGEST_LEVEL_BODY && is_change_or_move(list.commands[index].symbol)) ++index;
  return index;
}

bool same_commands(const CommandList& list, std::uint32_t first, std::uint32_t other, std::uint32_t length) {
  for (std::uint32_t index = 0; index < length; ++index) {
    const Command& one = list.commands[first + index];
    const Command& two = list.commands[other + index];
    if (one.symbol != two.symbol || one.count() != two.count()) return false;
  }
  return true;
}

// Whether the loop opened at `open` holds nothing but the body [open + 1, next_open) and
// the loop opened at `next_open`, closed right before its own close.
bool holds_only(const CommandList& list, std::uint32_t open, std::uint32_t next_open) {
  return next_open < list.commands.size() && list.commands[next_open].symbol == '[' &&
         list.commands[next_open].partner() + 1 == list.commands[open].partner();
}

}  // namespace

std::optional<DecrementChain> recognise_decrement_chain(const CommandList& list, std::uint32_t open) {
  const std::uint32_t first = open + 1;
  const std::uint32_t body_end = end_of_run(list, first);
  const std::uint32_t length = body_end - first;
  if (length == 0 || length > LONGEST_LEVEL_BODY || !holds_only(list, open, body_end)) return std::nullopt;

  DecrementChain chain;
  std::map<std::int64_t, std::uint8_t> changes;
  std::int64_t position = 0;
  for (std::uint32_t index = first; index < body_end; ++index) {
    const Command& command = list.commands[index];
    const auto step = static_cast<std::uint8_t>(command.count() % 256);
    switch (command.symbol) {
      case '>': position += command.count(); break;
      case '<': position -= command.count(); break;
      case '+': changes[position] = static_cast<std::uint8_t>(changes[position] + step); break;
      default: changes[position] = static_cast<std::uint8_t>(changes[position] - step); break;
    }
    chain.low = std::min(chain.low, position);
    chain.high = std::max(chain.high, position);
  }
  if (position != 0 || changes[0] != 255) return std::nullopt;
  // A body wider than the tape cannot run; the plain loops report that exactly.
  if (chain.high - chain.low > TAPE_LAST_CELL) return std::nullopt;
  for (const auto& [offset, delta] : changes) {
    if (offset != 0 && delta != 0) chain.terms.push_back({static_cast<std::int32_t>(offset), delta});
  }

  chain.levels = 1;
  std::uint32_t next = body_end;
  for (;;) {
    const std::uint32_t next_body_end = next + 1 + length;
    if (next_body_end > list.commands.size() || !same_commands(list, first, next + 1, length) ||
        !holds_only(list, next, next_body_end)) {
      break;
    }
    ++chain.levels;
    next = next_body_end;
  }
  if (chain.levels < 2) return std::nullopt;
  chain.inner_open = next;
  return chain;
}

}  // namespace plix
