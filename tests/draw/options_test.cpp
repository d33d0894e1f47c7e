/*
 * Feeds command lines to parse_options and compares the outcome with a table. A row describes
 * either a right command line, whose four option values are compared, or a wrong one, of which
 * only the start of the error message counts.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_names.h"

namespace plix::draw {
namespace {

// The arguments are views and own no text, so they must point at literals or at strings that live
// as long as the tests. In rows with an error_start the other values are not compared; their width
// of 0 means nothing.
struct OptionsCase {
  std::vector<std::string_view> arguments;
  int width;
  std::string input_path;
  bool help;
  std::string error_start;  // empty when the command line is right
  bool version = false;
};

// GoogleTest finds this by its name and argument type and uses it to show a failed case as the
// command line it stands for.
void PrintTo(const OptionsCase& options_case, std::ostream* out) {
  *out << "plix-draw";
  for (const std::string_view argument : options_case.arguments) *out << ' ' << argument;
}

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, ParseAsExpected) {
  const OptionsCase& expected = GetParam();
  const ParsedOptions parsed = parse_options(expected.arguments);
  if (expected.error_start.empty()) {
    EXPECT_EQ(parsed.error, "");
  } else {
    // Only the start is compared, so a message may go on with details. The return matters: after
    // an error the options are not looked at.
    EXPECT_TRUE(parsed.error.starts_with(expected.error_start)) << parsed.error;
    return;
  }
  EXPECT_EQ(parsed.options.width, expected.width);
  EXPECT_EQ(parsed.options.input_path, expected.input_path);
  EXPECT_EQ(parsed.options.help, expected.help);
  EXPECT_EQ(parsed.options.version, expected.version);
}

// Named strings at namespace scope, since the table keeps views of them; a temporary from
// to_string written in a row would be gone before the test reads it. They lie on either side of
// the limit, the smallest width accepted and the largest refused.
const std::string SMALL = std::to_string(minimum_width());
const std::string BELOW_SMALL = std::to_string(minimum_width() - 1);

// After "--" a word is an input path even if it looks like an option, so "--width" ends up in
// input_path. The value "-5" is read as a number that is too small, not as an unknown option, and
// 99999999999, beyond a 32-bit int, must be called too large and not malformed.
INSTANTIATE_TEST_SUITE_P(Table, Options,
                         ::testing::Values(OptionsCase{{}, 200, "", false, ""},
                                           OptionsCase{{"prog.b"}, 200, "prog.b", false, ""},
                                           OptionsCase{{"-"}, 200, "-", false, ""},
                                           OptionsCase{{"--width", "80", "prog.b"}, 80, "prog.b", false, ""},
                                           OptionsCase{{"prog.b", "--width=81"}, 81, "prog.b", false, ""},
                                           OptionsCase{{"-w", SMALL}, minimum_width(), "", false, ""},
                                           OptionsCase{{"--help"}, 200, "", true, ""},
                                           OptionsCase{{"-h", "x.b"}, 200, "x.b", true, ""},
                                           OptionsCase{{"--version"}, 200, "", false, "", true},
                                           OptionsCase{{"--", "--version"}, 200, "--version", false, ""},
                                           OptionsCase{{"--", "--width"}, 200, "--width", false, ""},
                                           OptionsCase{{"--wide"}, 0, "", false, "unknown option '--wide'"},
                                           OptionsCase{{"-x"}, 0, "", false, "unknown option '-x'"},
                                           OptionsCase{{"--width"}, 0, "", false, "option '--width' needs a number"},
                                           OptionsCase{{"--width", "abc"}, 0, "", false, "width is not a whole number"},
                                           OptionsCase{{"--width=12x"}, 0, "", false, "width is not a whole number"},
                                           OptionsCase{{"--width="}, 0, "", false, "width is not a whole number"},
                                           OptionsCase{{"--width", "-5"}, 0, "", false, "width too small"},
                                           OptionsCase{{"--width", BELOW_SMALL}, 0, "", false, "width too small"},
                                           OptionsCase{{"--width", "99999999999"}, 0, "", false, "width too large"},
                                           OptionsCase{{"a.b", "b.b"}, 0, "", false, "only one input file"}),
                         [](const ::testing::TestParamInfo<OptionsCase>& param_info) {
                           // The index comes first because GoogleTest needs unique names; it also
                           // gives the row without arguments a name, "0". The second row becomes
                           // "1_prog.b", and since only letters, digits and underscores are
                           // accepted, the text then passes through case_name.
                           std::string name = std::to_string(param_info.index);
                           for (const std::string_view argument : param_info.param.arguments) {
                             name += "_" + std::string(argument);
                           }
                           return plix::testing::case_name(name);
                         });

}  // namespace
}  // namespace plix::draw
