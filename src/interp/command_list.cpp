#include "interp/command_list.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace plix {
namespace {

bool is_run_command(char symbol) {
  return symbol == '+' || symbol == '-' || symbol == '>' || symbol == '<';
}

constexpr std::array<bool, 256> COMMAND_BYTES = [] {
  std::array<bool, 256> table{};
  for (const char symbol : std::string_view("+-<>.,[]")) table[static_cast<unsigned char>(symbol)] = true;
  return table;
}();

bool is_command(char symbol) { return COMMAND_BYTES[static_cast<unsigned char>(symbol)]; }

// Folds runs and matches brackets; stops at the first bracket without a partner.
std::vector<Command> fold_and_match(std::string_view text) {
  std::vector<Command> commands;
  commands.reserve(text.size() / 2 + 16);
  std::vector<std::uint32_t> open_loops;
  for (const char symbol : text) {
    if (!is_command(symbol)) continue;
    if (is_run_command(symbol) && !commands.empty() && commands.back().symbol == symbol &&
        commands.back().count < (1u << 30)) {
      ++commands.back().count;
      continue;
    }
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
    if (symbol == '[') open_loops.push_back(index);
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

std::vector<LoopShape> describe_loops(std::vector<Command>& commands) {
  std::vector<LoopShape> loops;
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
      case ']': {
        OpenShape inner = open.back();
        open.pop_back();
        inner.shape.pass_move = inner.position;
        inner.shape.returns_to_start = inner.shape.inner_loops_return && inner.position == 0;
        loops[commands[command.partner].loop] = inner.shape;
        LoopShape& outer = open.back().shape;
        outer.has_io = outer.has_io || inner.shape.has_io;
        if (!inner.shape.returns_to_start) {
          outer.inner_loops_return = false;
        } else {
          outer.low = std::min(outer.low, open.back().position + inner.shape.low);
          outer.high = std::max(outer.high, open.back().position + inner.shape.high);
        }
        break;
      }
      default: break;
    }
  }
  return loops;
}

}  // namespace

CommandList list_commands(std::string_view text) {
  CommandList list;
  list.commands = fold_and_match(text);
  list.loops = describe_loops(list.commands);
  return list;
}

}  // namespace plix
