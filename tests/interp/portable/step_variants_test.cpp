// The table of step variants: each row is the one variant of its prefix and ending, and
// the lowering makes each of them from the programs the differential test runs.

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string_view>

#include "interp/compile.h"
#include "interp/portable/portable_program.h"
#include "interp/program_generator.h"

namespace plix {
namespace {

TEST(StepVariants, EachRowIsTheVariantOfItsPrefixAndEnding) {
  std::set<std::string_view> names;
  for (const StepVariant& variant : STEP_VARIANTS) {
    EXPECT_EQ(step_kind(variant.prefix, variant.ending), variant.kind) << variant.name;
    EXPECT_TRUE(names.insert(variant.name).second) << variant.name;
  }
}

// Variants that neither the generated programs nor the texts below make: a moving loop's
// pass returns from its inner loops, so it never ends in a scan, and its pass is the
// unchecked copy, so it holds no tested multiply group; the Jumps of static loops, decrement
// chains and split joins follow none of these prefixes (a scan's Jump, out of a loop whose
// end the scan's zero decides, is made below). Naming them keeps the
// test exact both ways: a compiler change that starts to make one shows here.
constexpr StepKind NOT_MADE[] = {
    StepKind::ChangeMultiply_Jump,
    StepKind::CheckedChangeMultiply_Jump,
    StepKind::Scan_MovingLoop,
    StepKind::Scan_MovingSelf,
    StepKind::StrideScan_MovingLoop,
    StepKind::StrideScan_MovingSelf,
    StepKind::CheckedMultiply1_MovingLoop,
    StepKind::CheckedMultiply1_MovingSelf,
    StepKind::CheckedMultiply2_MovingLoop,
    StepKind::CheckedMultiply2_MovingSelf,
    StepKind::CheckedChangeMultiply_MovingLoop,
    StepKind::CheckedChangeMultiply_MovingSelf,
};

TEST(StepVariants, LoweringMakesEveryVariantButTheUnmadeOnes) {
  std::set<StepKind> made;
  const auto lower = [&made](const Program& program) {
    const PortableProgram lowered = lower_for_portable(program);
    for (const PortableStep& step : lowered.steps()) made.insert(step.kind);
  };
  // A scan that loops in place, then the plain loop end after it; the same after a tested
  // move; a scan after a tested move that ends a loop; a loop over ten-cell digits whose
  // pass starts with a decrement chain, each level adding to two cells; one whose pass
  // clears a cell, then moves one cell on and another into the cleared one, or into it
  // and the next; one whose pass moves one cell on, then another into two; one whose pass
  // starts with a loop that its skip leads past to the pass end, a move of one cell into
  // another; one whose chain's innermost loop fills its cell and moves it on; a scan after
  // a tested move and a range test of moves that come back; a scan, then a range test with
  // no move.
  for (const std::string_view text :
       {",[,[[>]<]>]", ",[,[[>>]<]>]", ",[,[<<<<<<[>>]<]>]", ",[,[[,<<<<<<[>>]<]]>]",
        ",[>>>>>>>>>>[>>>>>>>>[->+>+<<[->+>+<<[->+>+<<[->--------->>>>>>>>>+<<<<<<<<<<[->+<]]]]]>>],]",
        ",[>>>>>>>>[-]<<[->+<]<[->>>+<<<]>>>>>]", ",[>>>>>>>>[-]<<[->+<]<[->>>+>+<<<<]>>>>>]",
        ",[>>>>>>>>[->+<]<[->>>+>+<<<<]>>>>>>]",
        ",[+>>>>>>>[<<<<<<<+>>>>>>>-[<<<<<<<->+>>>>>>-[<<<<<<<+>>>>>>>-]]]<<<<<<<[->>>>>>>+<<<<<<<]>>>>>>>>>>]",
        ",[>>>>>>>[->+<[->+<[->+<[++++++++++[->+<]>>>>>>>>>>-<<<<<<<<<<]]]]>>>]", ",[<<<[>>]>>>>><<<<<]",
        "+[>]<>[<]"}) {
    lower(compile_commands(text));
  }
  // From the middle of the tape, a walk whose pass ends in two changes after a plain loop.
  lower(compile_commands("[<[--]>>>[-]<<-<]", TAPE_LAST_CELL / 2));
  // From the first cell, a copy into two cells right before a decrement chain.
  lower(compile_commands(">>[->+>+<<][->+<[->+<[->>+<<]]]", 0));
  // From the middle of the tape, scans that decide their outer loop's end, which jumps out.
  lower(compile_commands("[[[>]]<>]", TAPE_LAST_CELL / 2));
  lower(compile_commands("[[[>>]]<>]", TAPE_LAST_CELL / 2));
  // A change before a tested multiply group that ends a loop, and before one whose loop
  // returns to itself; two changes before a loop start whose skip lands on its pass end.
  for (const std::string_view text :
       {"[[[]+[+<>]-]<]", "[[-[+<<<<>>>>]<]<]", "[+>+[[>>[]<<]>>[>[]<]<<<>][>>><<<<<>>>>><<<-]<<]"}) {
    lower(compile_commands(text));
  }
  testing::ProgramGenerator generator(1);
  for (int index = 0; index < 40000; ++index) {
    const testing::GeneratedCase generated = generator.next();
    // Whole, and for a run from the middle of the tape, where fewer range tests are left.
    lower(compile_commands(generated.commands));
    lower(compile_commands(generated.commands, TAPE_LAST_CELL / 2));
  }
  const std::set<StepKind> not_made(std::begin(NOT_MADE), std::end(NOT_MADE));
  for (const StepVariant& variant : STEP_VARIANTS) {
    EXPECT_NE(made.count(variant.kind), not_made.count(variant.kind)) << variant.name;
  }
}

}  // namespace
}  // namespace plix
