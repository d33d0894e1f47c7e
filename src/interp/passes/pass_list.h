#pragma once
// The passes the compiler runs, chosen from one list: recognisers that pick a layout for a
// loop, passes that may end a loop's pass in another way than its LoopEnd, and passes over
// the finished program. Each is a plain function, so that a new idiom is a new function and
// a new entry here; taking one out leaves a compiler that makes plainer, still correct code.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "interp/command_list.h"
#include "interp/passes/decrement_chain.h"
#include "interp/passes/loop_idiom.h"
#include "interp/program.h"

namespace plix {

/// The layouts (layout.h) the compiler can give a loop instead of LoopStart ... LoopEnd.
enum class LoopLayout { MultiplyGroup, DecrementChain, Scan, UncheckedLoop, StaticLoop, MovingLoop };

/// The loop a recogniser looks at.
struct LoopContext {
  const CommandList& list;
  std::uint32_t open;      // the index of its '['
  const LoopShape& shape;  // list.loops for it
  const LoopIdiom& idiom;  // what recognise_idiom found it to be
  bool may_copy;           // false inside a copy of a loop: no further copies there
  /// The tape index of the data pointer at its '[', when the compiler knows it.
  std::optional<std::int64_t> pointer;
};

/// The layout chosen for a loop, with what the layout needs.
struct LoopPlan {
  LoopLayout layout;
  std::optional<DecrementChain> chain;  // DecrementChain: the chain found
};

/// A layout for the loop, or nothing to leave it to the next recogniser.
using LoopRecogniser = std::optional<LoopPlan> (*)(const LoopContext& loop);

/// The operations that end the loop whose one pass, without range tests, is `body`, to be
/// placed at program index `at`, instead of a LoopEnd; or nothing.
using LoopEndPass = std::optional<std::vector<Operation>> (*)(std::span<const Operation> body, std::uint32_t at);

/// Rewrites the finished program for a run that starts with the pointer at `start`.
using ProgramPass = void (*)(Program& program, std::int32_t start);

template <typename Pass>
struct NamedPass {
  const char* name;
  Pass run;
};

struct PassList {
  /// Tried in order on each loop; the first that gives a plan decides.
  std::vector<NamedPass<LoopRecogniser>> loop_recognisers;
  /// Tried in order on each loop that returns to its start; the first that gives
  /// operations decides.
  std::vector<NamedPass<LoopEndPass>> loop_end_passes;
  /// Run in order over the program compiled for a known start.
  std::vector<NamedPass<ProgramPass>> program_passes;
};

/// The passes compile_commands runs.
const PassList& standard_passes();

}  // namespace plix
