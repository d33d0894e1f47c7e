// Each pass of the standard list does something on a program made for it, and taking it
// out of the list leaves a compiler whose programs still keep the rules and run right.

#include "interp/passes/pass_list.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "interp/compile.h"
#include "interp/listing.h"
#include "interp/literal_model.h"
#include "interp/native/native_engine.h"
#include "interp/portable/portable_engine.h"
#include "interp/program_generator.h"
#include "interp/string_io.h"
#include "interp/verify.h"
#include "test_names.h"

namespace plix {
namespace {

template <typename Pass>
std::vector<NamedPass<Pass>> without(const std::vector<NamedPass<Pass>>& passes, const std::string& name) {
  std::vector<NamedPass<Pass>> kept;
  for (const NamedPass<Pass>& pass : passes) {
    if (name != pass.name) kept.push_back(pass);
  }
  return kept;
}

PassList standard_without(const std::string& name) {
  const PassList& all = standard_passes();
  return PassList{without(all.loop_recognisers, name), without(all.loop_end_passes, name),
                  without(all.program_passes, name)};
}

std::size_t pass_count(const PassList& passes) {
  return passes.loop_recognisers.size() + passes.loop_end_passes.size() + passes.program_passes.size();
}

// A pass and a program on which it changes the compiled form.
struct PassCase {
  const char* pass;
  const char* commands;
};

const PassCase PASS_CASES[] = {
    {"multiply loop", "+[->+<]"},
    {"decrement chain", "+++++[->+<[->+<[->+<[->>+<<]]]]"},
    {"scan", "+>+>+<<[>]"},
    {"unchecked loop", "+[>.<-]"},
    {"static loop", ">+[<]>[>.<-]"},
    {"moving loop", "+[<+>>+]"},
    {"later passes at once", "+++[>[-]<[->+>+<<]>>[-<<+>>]<<->++<]"},
    {"split joins", "+[>>>[>>]<[-<]>+<<[-<<]<]"},
    {"drop passing tests", ">>>>><<<."},
    {"remove idle checks", "+++++[->+<[->+<[->+<[->>+<<]]]]"},
    {"zero cell adds", "+[>]+."},
};

void PrintTo(const PassCase& test_case, std::ostream* out) { *out << test_case.pass; }

class PassTable : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassTable, ChangesItsProgramAndCanBeLeftOut) {
  const PassList reduced = standard_without(GetParam().pass);
  ASSERT_EQ(pass_count(reduced) + 1, pass_count(standard_passes())) << "no pass of that name";
  const Program with_pass = compile_commands(GetParam().commands, 0);
  const Program without_pass = compile_commands(GetParam().commands, 0, reduced);
  EXPECT_NE(listing(with_pass), listing(without_pass));
  EXPECT_EQ(verify(without_pass), std::nullopt) << listing(without_pass);

  // Generated programs compiled without the pass keep the rules and run as the model does.
  testing::ProgramGenerator generator(41);
  for (int index = 0; index < 1500; ++index) {
    const testing::GeneratedCase generated = generator.next();
    const testing::ModelRun model = testing::run_literal_model(generated.commands, generated.input, 100'000);
    if (!model.finished_within_budget) continue;
    const Program program = compile_commands(generated.commands, 0, reduced);
    ASSERT_EQ(verify(program), std::nullopt) << testing::printable_case(generated);
    for (const bool native : {false, true}) {
      Tape tape;
      testing::StringIo io(generated.input);
      std::optional<RunEnding> ending = native ? run_native(program, tape, io) : run_portable(program, tape, io);
      if (!ending) continue;  // no native engine here
      ASSERT_TRUE(*ending == model.ending && io.output() == model.output)
          << (native ? "native: " : "portable: ") << testing::printable_case(generated);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, PassTable, ::testing::ValuesIn(PASS_CASES),
                         [](const auto& param_info) { return testing::case_name(param_info.param.pass); });

TEST(PassList, NamesEveryPassOnce) {
  // The table above covers every pass in the list.
  std::size_t covered = 0;
  for (const PassCase& test_case : PASS_CASES) {
    if (pass_count(standard_without(test_case.pass)) + 1 == pass_count(standard_passes())) ++covered;
  }
  EXPECT_EQ(covered, pass_count(standard_passes()));
}

}  // namespace
}  // namespace plix
