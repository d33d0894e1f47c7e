#include "translate/walk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "translate/neighbourhood.h"
#include "translate/step.h"
#include "translate/straight_run.h"

// Endless paths. The step decision depends only on the grid, the position and the previous
// direction, so a walk that stands on a (cell, previous direction) pair twice repeats
// itself forever. It can only ever come back to the pair after its second step, and only
// when that step went straight on; so that is the one pair to look out for, and no cell
// needs a mark.
//
// Why: take the first pair stood on twice, a cell C reached in direction d. Both steps onto
// it leave the cell X behind C, from visits of X with different previous directions (were
// they the same, the repeat would have come a step earlier), so from two different cells.
// Every cell stood on after the start is a path cell. So the cell one visit came from, if
// it is not the start cell, is a path cell next to X that on the other visit is neither
// the cell just left nor C (a visit that came from C cannot step back to it); together with
// C it gives that other visit two ways on, and it can reach C only by going straight on.
// Not both visits can go straight on, their previous directions differ; so one of them came
// from the start cell, and that cell is blank (a path cell there would count like any
// other): the pair is the one after the second step, which went straight on, and the walk
// comes back to it by a turn.

namespace plix {
namespace {

/// A cell together with the direction of the step onto it.
struct Stance {
  Position position;
  Direction direction = Direction::None;
};

/// Neighbours with a path cell, `path_character`, in each direction of `path_cells` and
/// blanks elsewhere.
constexpr Neighbours neighbours_with(unsigned path_cells, unsigned char path_character) {
  std::array<unsigned char, DIRECTION_COUNT> cells{};
  for (std::size_t index = 0; index < cells.size(); ++index) {
    cells[index] = (path_cells >> index & 1u) != 0 ? path_character : BLANK_CELL;
  }
  return neighbours_of(cells);
}

/// next_step as a table of its direction: by the code of the previous direction and the
/// set of neighbours that are path cells, the direction code of the step, or the direction
/// part of STEP_LAYOUT_ERROR or STEP_END (the characters do not change it).
constexpr auto STEP_CHOICES = [] {
  std::array<std::array<std::uint8_t, 1u << DIRECTION_COUNT>, DIRECTION_COUNT + 1> choices{};
  for (int previous = 0; previous <= DIRECTION_COUNT; ++previous) {
    for (unsigned path_cells = 0; path_cells < choices[0].size(); ++path_cells) {
      const StepCode code = next_step(direction_from_code(previous), neighbours_with(path_cells, '#'));
      choices[static_cast<std::size_t>(previous)][path_cells] = static_cast<std::uint8_t>(step_direction_code(code));
    }
  }
  return choices;
}();

/// next_step as a table of its count: by [straight][character], how many times a step onto
/// `character` emits its command (the other neighbours do not change it). A blank is never
/// stepped onto; its entries are 0.
constexpr auto STEP_COUNTS = [] {
  std::array<std::array<std::uint8_t, 256>, 2> counts{};
  for (unsigned character = 0; character < 256; ++character) {
    const Neighbours ahead = neighbours_with(direction_bit(Direction::Right), static_cast<unsigned char>(character));
    const StepCode turn = next_step(Direction::None, ahead);
    const StepCode straight = next_step(Direction::Right, ahead);
    counts[0][character] = static_cast<std::uint8_t>(step_count(turn));
    counts[1][character] = static_cast<std::uint8_t>(step_count(straight));
  }
  return counts;
}();

/// Commands gathered on the stack and handed on to a CommandText in blocks. Stores into an
/// array of the walk's own cannot touch the grid or the text's fields, so the walk keeps
/// those in registers; and each step writes its run with one store of fixed size, with no
/// branch on its count.
class PendingCommands {
 public:
  explicit PendingCommands(CommandText& text) : text_(text) {}

  /// Appends `count` (0 to 9) copies of `command`.
  void append_short(char command, std::size_t count) {
    std::memset(buffer_.data() + size_, command, RUN_ROOM);
    size_ += count;
    if (size_ > buffer_.size() - RUN_ROOM) hand_on();
  }

  /// Hands what was gathered on to the text, which then holds every command so far.
  CommandText& hand_on() {
    text_.append(std::string_view(buffer_.data(), size_));
    size_ = 0;
    return text_;
  }

 private:
  /// The bytes one run's store writes: more than the longest run, nine.
  static constexpr std::size_t RUN_ROOM = 16;

  CommandText& text_;
  std::array<char, 4096> buffer_;
  std::size_t size_ = 0;
};

/// Moves `around` one step in `direction` and returns that direction.
template <Direction direction>
Direction step(Neighbourhood& around) {
  around.move<direction>();
  return direction;
}

/// Takes the step of `choice` (from STEP_CHOICES) and returns its direction; None, and no
/// step, for a fork or the end of the path. A branch per direction, not a table: the steps
/// of a drawn picture follow patterns that the processor learns, and once it has guessed
/// the way on it reads the next cells before this step's are in.
Direction take_step(int choice, Neighbourhood& around) {
  switch (direction_from_code(choice)) {
    case Direction::Right: return step<Direction::Right>(around);
    case Direction::Left: return step<Direction::Left>(around);
    case Direction::DownRight: return step<Direction::DownRight>(around);
    case Direction::DownLeft: return step<Direction::DownLeft>(around);
    case Direction::Down: return step<Direction::Down>(around);
    case Direction::Up: return step<Direction::Up>(around);
    case Direction::UpRight: return step<Direction::UpRight>(around);
    case Direction::UpLeft: return step<Direction::UpLeft>(around);
    default: return Direction::None;
  }
}

/// The walk of walk_path, its commands gathered in `pending`.
WalkResult walk_steps(const SourceGrid& grid, PendingCommands& pending) {
  Neighbourhood around(grid, {0, 0});
  Direction previous = Direction::None;
  bool went_straight = false;
  std::optional<Stance> second_step;
  // Counted up to 2 only: what matters is which step is the second.
  for (int steps_taken = 0;; steps_taken = std::min(steps_taken + 1, 2)) {
    const Neighbours neighbours = around.read();
    const int choice = STEP_CHOICES[static_cast<std::size_t>(direction_code(previous))][neighbours.path_cells];
    const Direction direction = take_step(choice, around);
    if (direction == Direction::None) {
      const bool fork = choice == step_direction_code(STEP_LAYOUT_ERROR);
      return {fork ? WalkEnding::LayoutError : WalkEnding::PathEnd, around.position(), previous};
    }
    const bool straight = direction == previous;
    pending.append_short(direction_info(direction).command,
                         STEP_COUNTS[straight ? 1 : 0][neighbours.character(direction)]);
    previous = direction;

    // Looked for after every step: only a turn can come back to the pair, but telling the
    // steps apart would cost as much as the comparison.
    if (second_step && second_step->direction == direction && second_step->position == around.position()) {
      return {WalkEnding::EndlessPath, around.position(), previous};
    }
    if (straight && steps_taken == 1) second_step = Stance{around.position(), direction};

    // The rest of a run is taken without a step decision each from its second straight
    // step on: long runs cost little per cell, and the many single straight steps of a
    // drawn picture take no detour. The run ends before a blank, so the next step turns.
    if (straight && went_straight) {
      around = Neighbourhood(grid, walk_straight_on(grid, direction, around.position(), pending.hand_on()));
      went_straight = false;
    } else {
      went_straight = straight;
    }
  }
}

}  // namespace

WalkResult walk_path(const SourceGrid& grid, CommandText& commands) {
  PendingCommands pending(commands);
  const WalkResult walk = walk_steps(grid, pending);
  pending.hand_on();
  return walk;
}

}  // namespace plix
