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
  // Most runs in written programs are short.
  if (at == text.size() || static_cast<unsigned char>(text[at]) != symbol) return at;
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

// A loop still open while the text is read: where its '[' is, what it does so far, and
// where the pointer is relative to where the loop began. Its reach is kept unclamped until
// it closes.
struct OpenLoop {
  std::uint32_t open = 0;
  std::uint32_t loop = 0;  // the index of its LoopShape
  LoopShape shape;         // the flags so far
  std::int64_t position = 0;
  std::int64_t low = 0;
  std::int64_t high = 0;
};

std::int32_t clamped(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp(offset, -OFFSET_LIMIT, OFFSET_LIMIT));
}

// Closes the innermost open loop and returns its final shape; what it does folds into the
// loop around it, whose reach grows only by a loop that comes back to where it started.
LoopShape close_loop(std::vector<OpenLoop>& open) {
  const OpenLoop& inner = open.back();
  LoopShape shape = inner.shape;
  shape.pass_move = clamped(inner.position);
  shape.low = clamped(inner.low);
  shape.high = clamped(inner.high);
  shape.returns_to_start = shape.inner_loops_return && inner.position == 0;
  OpenLoop& outer = open[open.size() - 2];
  outer.shape.has_io = outer.shape.has_io || shape.has_io;
  if (!shape.returns_to_start) {
    outer.shape.inner_loops_return = false;
  } else {
    outer.low = std::min(outer.low, outer.position + inner.low);
    outer.high = std::max(outer.high, outer.position + inner.high);
  }
  open.pop_back();
  return shape;
}

// Folds runs, matches brackets and describes each loop, in one pass over the text; stops
// at the first bracket without a partner.
class Lister {
 public:
  explicit Lister(std::string_view text) : text_(text) {
    reserve_large(list_.commands, text.size() < COUNTED_FROM ? text.size() + 1 : most_commands(text));
    // A loop takes two bytes at least.
    const std::size_t most_loops = text.size() < COUNTED_FROM
                                       ? text.size() / 2
                                       : static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
    reserve_large(list_.loops, most_loops);
    open_.emplace_back();  // the top level is the bottom frame
  }

  CommandList run() {
    for (std::size_t at = 0; at < text_.size();) {
      const char symbol = text_[at];
      switch (symbol) {
        case '>':
        case '<':
        case '+':
        case '-': {
          const std::size_t end = end_of_run(text_, at);
          add_run(symbol, end - at);
          at = end;
          continue;
        }
        case '[': open(); break;
        case ']':
          if (open_.size() == 1) {
            list_.commands.push_back({'!', 0});
            return std::move(list_);
          }
          close();
          break;
        case '.':
        case ',':
          open_.back().shape.has_io = true;
          list_.commands.push_back({symbol, 0});
          break;
        default: break;
      }
      ++at;
    }
    if (open_.size() > 1) {
      // A loop enclosing the outermost open bracket would have matched it, so that bracket
      // lies at the top level and the run ends there; loops from it on are gone with it.
      list_.loops.resize(open_[1].loop);
      list_.commands.resize(open_[1].open);
      list_.commands.push_back({'!', 0});
    }
    return std::move(list_);
  }

 private:
  // Adds `length` more of a run command, merged with the run before it across ignored
  // bytes, and follows the pointer's reach.
  void add_run(char symbol, std::size_t length) {
    if (symbol == '>' || symbol == '<') {
      OpenLoop& current = open_.back();
      current.position += symbol == '>' ? static_cast<std::int64_t>(length) : -static_cast<std::int64_t>(length);
      current.low = std::min(current.low, current.position);
      current.high = std::max(current.high, current.position);
    }
    StageVector<Command>& commands = list_.commands;
    while (length > 0) {
      if (!commands.empty() && commands.back().symbol == symbol && commands.back().value < LONGEST_RUN) {
        const auto taken =
            static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN - commands.back().value));
        commands.back().value += taken;
        length -= taken;
      } else {
        const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN));
        commands.push_back({symbol, taken});
        length -= taken;
      }
    }
  }

  void open() {
    const auto index = static_cast<std::uint32_t>(list_.commands.size());
    open_.back().shape.innermost = false;
    const auto loop = static_cast<std::uint32_t>(list_.loops.size());
    list_.commands.push_back({'[', 0});
    list_.loops.emplace_back();
    open_.push_back(OpenLoop{index, loop, LoopShape{}, 0, 0, 0});
  }

  void close() {
    const auto index = static_cast<std::uint32_t>(list_.commands.size());
    const OpenLoop& innermost = open_.back();
    list_.commands[innermost.open].value = index;
    list_.commands.push_back({']', innermost.loop});
    list_.loops[innermost.loop] = close_loop(open_);
  }

  std::string_view text_;
  CommandList list_;
  std::vector<OpenLoop> open_;
};

}  // namespace

CommandList list_commands(std::string_view text) { return Lister(text).run(); }

}  // namespace plix
