#include "interp/command_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/commands.h"
#include "interp/large_buffer.h"

namespace plix {
namespace {

bool is_run_command(char symbol) { return symbol == '+' || symbol == '-' || symbol == '>' || symbol == '<'; }

// Longer runs are split, so that sums of counts stay far from overflowing.
constexpr std::uint32_t LONGEST_RUN = 1u << 30;

// The index past the bytes equal to text[from] that start there, eight at a time: pictures
// draw long runs of one command.
std::size_t end_of_run(std::string_view text, std::size_t from) {
  const auto symbol = static_cast<unsigned char>(text[from]);
  const std::uint64_t pattern = 0x0101010101010101ull * symbol;
  std::size_t at = from + 1;
  while (at + 8 <= text.size()) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, 8);
    const std::uint64_t differing = bytes ^ pattern;
    if (differing != 0) {
      // The first differing byte is the lowest one in memory order.
      if constexpr (std::endian::native == std::endian::little) {
        return at + static_cast<std::size_t>(std::countr_zero(differing)) / 8;
      } else {
        return at + static_cast<std::size_t>(std::countl_zero(differing)) / 8;
      }
    }
    at += 8;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) == symbol) ++at;
  return at;
}

// Adds `length` more of a run command, merged with the run before it across ignored bytes.
void add_run(std::vector<Command>& commands, char symbol, std::size_t length) {
  while (length > 0) {
    if (!commands.empty() && commands.back().symbol == symbol && commands.back().count < LONGEST_RUN) {
      const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN - commands.back().count));
      commands.back().count += taken;
      length -= taken;
    } else {
      const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN));
      commands.push_back({symbol, taken, 0, 0});
      length -= taken;
    }
  }
}

// At least the number of commands `text` folds into, runs longer than LONGEST_RUN aside:
// each starts where the byte before it differs, or is a bracket or I/O. Reserving that much
// spares copying the list as it grows, which on a large text costs more than this pass.
std::size_t most_commands(std::string_view text) {
  std::size_t count = 0;
  char previous = '\0';
  for (const char symbol : text) {
    count += static_cast<std::size_t>(is_command(symbol) && (symbol != previous || !is_run_command(symbol)));
    previous = symbol;
  }
  return count + 1;  // a bracket without a partner may become '!'
}

// Texts up to this many bytes reserve a command for each byte (and a bracket without a
// partner that becomes '!') without counting: a command takes at least one byte, and only
// runs far longer than this are split. Larger texts count first rather than reserve
// sixteen bytes for each of theirs.
constexpr std::size_t COUNTED_FROM = std::size_t{1} << 22;

// Folds runs and matches brackets; stops at the first bracket without a partner.
std::vector<Command> fold_and_match(std::string_view text, std::size_t& loop_count) {
  std::vector<Command> commands;
  reserve_large(commands, text.size() < COUNTED_FROM ? text.size() + 1 : most_commands(text));
  std::vector<std::uint32_t> open_loops;
  for (std::size_t at = 0; at < text.size();) {
    const char symbol = text[at];
    if (!is_command(symbol)) {
      ++at;
      continue;
    }
    if (is_run_command(symbol)) {
      const std::size_t end = end_of_run(text, at);
      add_run(commands, symbol, end - at);
      at = end;
      continue;
    }
    ++at;
    const auto index = static_cast<std::uint32_t>(commands.size());
    if (symbol == ']') {
      if (open_loops.empty()) {
        commands.push_back({'!', 0, 0, 0});
        return commands;
      }
      commands[open_loops.back()].partner = index;
      commands.push_back({']', 0, open_loops.back(), 0});
      open_loops.pop_back();
      continue;
    }
    if (symbol == '[') {
      open_loops.push_back(index);
      ++loop_count;
    }
    commands.push_back({symbol, 1, 0, 0});
  }
  if (!open_loops.empty()) {
    // A loop enclosing the outermost open bracket would have matched it, so that bracket
    // lies at the top level and the run ends there.
    commands.resize(open_loops.front());
    commands.push_back({'!', 0, 0, 0});
  }
  return commands;
}

struct OpenShape {
  LoopShape shape;
  std::int64_t position = 0;
};

// Closes the innermost open loop and returns its final shape; what it does folds into the
// loop around it, whose reach grows only by a loop that comes back to where it started.
LoopShape close_loop(std::vector<OpenShape>& open) {
  OpenShape inner = open.back();
  open.pop_back();
  inner.shape.pass_move = inner.position;
  inner.shape.returns_to_start = inner.shape.inner_loops_return && inner.position == 0;
  OpenShape& outer = open.back();
  outer.shape.has_io = outer.shape.has_io || inner.shape.has_io;
  if (!inner.shape.returns_to_start) {
    outer.shape.inner_loops_return = false;
  } else {
    outer.shape.low = std::min(outer.shape.low, outer.position + inner.shape.low);
    outer.shape.high = std::max(outer.shape.high, outer.position + inner.shape.high);
  }
  return inner.shape;
}

std::vector<LoopShape> describe_loops(std::vector<Command>& commands, std::size_t loop_count) {
  std::vector<LoopShape> loops;
  reserve_large(loops, loop_count);
  std::vector<OpenShape> open{OpenShape{}};  // the top level is the bottom frame
  for (Command& command : commands) {
    OpenShape& current = open.back();
    switch (command.symbol) {
      case '>':
      case '<':
        current.position += command.symbol == '>' ? command.count : -std::int64_t{command.count};
        current.shape.low = std::min(current.shape.low, current.position);
        current.shape.high = std::max(current.shape.high, current.position);
        break;
      case '.':
      case ',': current.shape.has_io = true; break;
      case '[':
        current.shape.innermost = false;
        command.loop = static_cast<std::uint32_t>(loops.size());
        loops.emplace_back();
        open.emplace_back();
        break;
      case ']': loops[commands[command.partner].loop] = close_loop(open); break;
      default: break;
    }
  }
  return loops;
}

}  // namespace

CommandList list_commands(std::string_view text) {
  CommandList list;
  std::size_t loop_count = 0;  // at least: brackets after an unmatched one are counted too
  list.commands = fold_and_match(text, loop_count);
  list.loops = describe_loops(list.commands, loop_count);
  return list;
}

}  // namespace plix
