#include "interp/command_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/commands.h"
#include "interp/large_buffer.h"

namespace plix {
namespace {

bool is_run_command(char symbol) { return symbol == '+' || symbol == '-' || symbol == '>' || symbol == '<'; }

// Longer runs are split, so that sums of counts stay far from overflowing.
constexpr std::uint32_t LONGEST_RUN = 1u << 30;

// The end of the bytes equal to *from that start there, eight at a time: pictures draw long
// runs of one command.
const char* end_of_run(const char* from, const char* end) {
  const auto symbol = static_cast<unsigned char>(*from);
  const char* at = from + 1;
  // Most runs in written programs are short.
  if (at == end || static_cast<unsigned char>(*at) != symbol) return at;
  const std::uint64_t pattern = 0x0101010101010101ull * symbol;
  while (end - at >= 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const std::uint64_t differing = bytes ^ pattern;
    if (differing != 0) {
      // The first differing byte is the lowest one in memory order.
      if constexpr (std::endian::native == std::endian::little) {
        return at + std::countr_zero(differing) / 8;
      } else {
        return at + std::countl_zero(differing) / 8;
      }
    }
    at += 8;
  }
  while (at != end && static_cast<unsigned char>(*at) == symbol) ++at;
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

// How many bytes of `text` are '['. Counted in runs of 255 bytes into one byte, which the
// compiler turns into a compare and a subtract for each sixteen bytes.
std::size_t count_opening_brackets(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min<std::size_t>(text.size(), at + 255);
    std::uint8_t in_run = 0;
    for (; at < end; ++at) in_run = static_cast<std::uint8_t>(in_run + static_cast<std::uint8_t>(text[at] == '['));
    count += in_run;
  }
  return count;
}

// Texts up to this many bytes reserve a command for each byte (and a bracket without a
// partner that becomes '!') without counting: a command takes at least one byte, and only
// runs far longer than this are split. Larger texts count first rather than reserve
// sixteen bytes for each of theirs.
constexpr std::size_t COUNTED_FROM = std::size_t{1} << 22;

// Where the pointer is relative to where a loop began, and how far it reached so far; kept
// unclamped until the loop closes.
struct Reach {
  std::int64_t position = 0;
  std::int64_t low = 0;
  std::int64_t high = 0;

  // A move by `delta` (modulo 2^64).
  void move(std::size_t delta) {
    position += static_cast<std::int64_t>(delta);
    low = std::min(low, position);
    high = std::max(high, position);
  }
};

// What a byte is as a run command, in one byte that one load and one test take: 0 for a
// byte that is none of + - > <, else the pointer move of each of its bytes plus 2.
struct RunKind {
  std::uint8_t code = 0;

  bool is_run() const { return code != 0; }
  std::int64_t move() const { return std::int64_t{code} - 2; }
};

constexpr std::array<RunKind, 256> RUN_KINDS = [] {
  std::array<RunKind, 256> kinds{};
  kinds['+'] = {2};
  kinds['-'] = {2};
  kinds['>'] = {3};
  kinds['<'] = {1};
  return kinds;
}();

// A loop still open while the text is read: where its '[' is and what it does so far.
struct OpenLoop {
  std::uint32_t open = 0;
  std::uint32_t loops_before = 0;  // how many loops had closed when it opened
  LoopShape shape;                 // the flags so far
  Reach reach;
};

std::int32_t clamped(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp(offset, -OFFSET_LIMIT, OFFSET_LIMIT));
}

// Completes `shape`, which holds the flags of a loop whose reach is `reach` and which closes
// inside `outer`; what it does folds into `outer`, whose reach grows only by a loop that comes
// back to where it started. Returns the reach of `outer`, the innermost open loop then.
Reach close_loop(LoopShape& shape, const Reach& reach, OpenLoop& outer) {
  // The pointer never leaves the reach, which holds the loop's start: when the reach needs
  // no clamping, neither does the move.
  if (reach.low >= -OFFSET_LIMIT && reach.high <= OFFSET_LIMIT) [[likely]] {
    shape.pass_move = static_cast<std::int32_t>(reach.position);
    shape.low = static_cast<std::int32_t>(reach.low);
    shape.high = static_cast<std::int32_t>(reach.high);
  } else {
    shape.pass_move = clamped(reach.position);
    shape.low = clamped(reach.low);
    shape.high = clamped(reach.high);
  }
  shape.returns_to_start = shape.inner_loops_return && reach.position == 0;
  outer.shape.has_io = outer.shape.has_io || shape.has_io;
  Reach outer_reach = outer.reach;
  if (!shape.returns_to_start) {
    outer.shape.inner_loops_return = false;
  } else {
    outer_reach.low = std::min(outer_reach.low, outer_reach.position + reach.low);
    outer_reach.high = std::max(outer_reach.high, outer_reach.position + reach.high);
  }
  return outer_reach;
}

// Where the listing is: the next byte, the next command and the innermost open loop's
// reach, which the bytes read since its last bracket changed.
struct Cursor {
  const char* at;
  Command* next;
  Reach reach;
};

// Folds runs, matches brackets and describes each loop, in one pass over the text; stops
// at the first bracket without a partner. The lists are sized for the most the text can
// give and the commands filled through local pointers, which their stores cannot alias. Loop
// shapes are numbered in the order the loops close, so each is written once, when known.
class Lister {
 public:
  explicit Lister(std::string_view text) : text_(text) {
    // A loop takes two bytes at least. Texts whose buffers share huge pages count their
    // loops instead: room reserved and never filled would push the next buffers, the
    // compiled program's among them, onto a huge page more. The commands' room comes last,
    // so that what the listing leaves of it goes back to the top (see compile_from).
    const std::size_t most_loops = text.size() < SHARED_PAGES_FROM ? text.size() / 2 : count_opening_brackets(text);
    reserve_large(list_.loops, most_loops);
    const std::size_t most = text.size() < COUNTED_FROM ? text.size() + 1 : most_commands(text);
    reserve_large(list_.commands, most);
    list_.commands.resize(most);
    open_.emplace_back();  // the top level is the bottom frame
  }

  CommandList run() {
    // The start of the commands, which moves when a long run outgrows the list.
    Command* first = list_.commands.data();
    const char* at = text_.data();
    const char* const end = at + text_.size();
    Command* next = first;
    Reach reach;
    OpenLoop* innermost = open_.data();
    while (at != end) {
      const char symbol = *at;
      const RunKind kind = RUN_KINDS[static_cast<unsigned char>(symbol)];
      if (kind.is_run()) {
        // Runs of + - > < are most of a text. The command before is another one: a run
        // continuing it across ignored bytes is taken where those bytes are.
        const char* run_end = end_of_run(at, end);
        const auto length = static_cast<std::size_t>(run_end - at);
        at = run_end;
        // Without a branch on the symbol, which a mixed text would often mispredict.
        reach.move(static_cast<std::size_t>(kind.move()) * length);
        if (length <= LONGEST_RUN) {
          *next++ = {symbol, static_cast<std::uint32_t>(length)};
        } else {
          next = add_long_run(next, symbol, length);
          first = list_.commands.data();
        }
      } else if (symbol == '[') {
        // Brackets stay here, where the cursor is in registers.
        innermost = open(innermost, reach, static_cast<std::uint32_t>(next - first));
        reach = Reach{};
        *next++ = {'[', 0};
        ++at;
      } else if (symbol == ']') {
        if (innermost == open_.data()) {
          *next++ = {'!', 0};
          return finish(next);
        }
        first[innermost->open].value = static_cast<std::uint32_t>(next - first);
        *next++ = {']', static_cast<std::uint32_t>(list_.loops.size())};
        ++at;
        reach = close_loop(add_shape(innermost->shape), reach, innermost[-1]);
        --innermost;
      } else {
        Cursor cursor{at, next, reach};
        take_other(cursor, *innermost, end);
        at = cursor.at;
        next = cursor.next;
        reach = cursor.reach;
        first = list_.commands.data();
      }
    }
    if (innermost != open_.data()) {
      // A loop enclosing the outermost open bracket would have matched it, so that bracket
      // lies at the top level and the run ends there; the loops that closed since it opened
      // lie inside it and are gone with it.
      next = first + open_[1].open;
      list_.loops.resize(open_[1].loops_before);
      *next++ = {'!', 0};
    }
    return finish(next);
  }

 private:
  // Adds a run that does not fit the command before it or one of its own after `next`, and
  // returns the end of the commands then. Only a run longer than any that most_commands
  // counts as one makes more than one command, so the list may grow here.
  // Rare, so kept out of line, away from the loop over the text.
  [[gnu::cold]] Command* add_long_run(Command* next, char symbol, std::size_t length) {
    FilledVector<Command>& commands = list_.commands;
    auto size = static_cast<std::size_t>(next - commands.data());
    std::size_t added = 0;  // commands of its own the run has taken
    while (length > 0) {
      if (size > 0 && commands[size - 1].symbol == symbol && commands[size - 1].value < LONGEST_RUN) {
        const auto taken =
            static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN - commands[size - 1].value));
        commands[size - 1].value += taken;
        length -= taken;
      } else {
        const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(length, LONGEST_RUN));
        // The list has room for one command of this run, the rest of the text and a bracket
        // without a partner: each further command of the run takes a place more.
        if (added++ > 0) commands.resize(commands.size() + 1);
        commands[size++] = {symbol, taken};
        length -= taken;
      }
    }
    return commands.data() + size;
  }

  // Takes the byte at `cursor.at`, which is no run command and no bracket: I/O, or an
  // ignored byte, with the run after it when that run merges with the command before it.
  void take_other(Cursor& cursor, OpenLoop& innermost, const char* end) {
    const char symbol = *cursor.at++;
    if (symbol == '.' || symbol == ',') {
      innermost.shape.has_io = true;
      *cursor.next++ = {symbol, 0};
      return;
    }
    // The run after an ignored byte merges with the one before it.
    if (cursor.at == end || cursor.next == list_.commands.data()) return;
    const char following = *cursor.at;
    const RunKind kind = RUN_KINDS[static_cast<unsigned char>(following)];
    Command& before = cursor.next[-1];
    if (before.symbol != following || !kind.is_run()) return;
    const char* run_end = end_of_run(cursor.at, end);
    const auto length = static_cast<std::size_t>(run_end - cursor.at);
    cursor.at = run_end;
    cursor.reach.move(static_cast<std::size_t>(kind.move()) * length);
    if (length <= LONGEST_RUN - before.value) {
      before.value += static_cast<std::uint32_t>(length);
    } else {
      cursor.next = add_long_run(cursor.next, following, length);
    }
  }

  // Opens a loop at command `index` inside `innermost`, whose reach is `reach` so far, and
  // returns its frame. The frames of open loops are kept when their loops close and reused
  // by the next ones.
  OpenLoop* open(OpenLoop* innermost, const Reach& reach, std::uint32_t index) {
    innermost->shape.innermost = false;
    innermost->reach = reach;
    if (innermost + 1 == open_.data() + open_.size()) innermost = add_frame(innermost);
    // Its reach is the cursor's until it closes.
    OpenLoop& frame = *++innermost;
    frame.open = index;
    frame.loops_before = static_cast<std::uint32_t>(list_.loops.size());
    frame.shape = LoopShape{};
    return &frame;
  }

  // A new shape with the flags of `flags`, for close_loop to complete. The flags are copied
  // one by one: they were just stored one by one, and a read of the whole shape at once
  // would wait until those stores reach memory.
  LoopShape& add_shape(const LoopShape& flags) {
    LoopShape& shape = list_.loops.emplace_back();
    shape.inner_loops_return = flags.inner_loops_return;
    shape.innermost = flags.innermost;
    shape.has_io = flags.has_io;
    return shape;
  }

  // Makes room for a frame after `innermost`, and returns where `innermost` is then.
  [[gnu::noinline]] OpenLoop* add_frame(const OpenLoop* innermost) {
    const auto depth = static_cast<std::size_t>(innermost - open_.data());
    open_.emplace_back();
    return open_.data() + depth;
  }

  CommandList finish(const Command* next) {
    list_.commands.resize(static_cast<std::size_t>(next - list_.commands.data()));
    return std::move(list_);
  }

  std::string_view text_;
  CommandList list_;
  std::vector<OpenLoop> open_;  // open_[0] is the top level
};

}  // namespace

CommandList list_commands(std::string_view text) { return Lister(text).run(); }

}  // namespace plix
