/*
 * Defines message texts as compile-time views of string literals, so using one allocates nothing
 * and it stays valid for the whole run. Some are complete messages, others fragments to be joined
 * around values. Only the usage explanation carries its own line ends; for the rest the caller
 * adds one, as report_output_failure does.
 */
#pragma once
// Every text the program prints, kept once so that the code and the tests agree on it.

#include <string_view>

namespace plix::messages {

inline constexpr std::string_view FILE_NOT_FOUND = "file not found";
inline constexpr std::string_view FILE_UNREADABLE = "file could not be read";
// The size is spelled out by hand, so it must change together with SOURCE_SIZE_LIMIT (256 * 1024 *
// 1024 bytes).
inline constexpr std::string_view SOURCE_TOO_LARGE = "Plix Error: source file is larger than 256 MiB";
inline constexpr std::string_view OUTPUT_FAILED = "Plix Error: standard output could not be written";
inline constexpr std::string_view OUT_OF_MEMORY = "Plix Error: not enough memory for this program";

inline constexpr std::string_view LAYOUT_ERROR_START = "Plix Layout Error at [";
// The pieces enclose two values, and one of two endings closes them: 3 and 7 give "Plix Layout
// Error at [3][7]... (endless path)".
inline constexpr std::string_view LAYOUT_ERROR_BETWEEN = "][";
inline constexpr std::string_view LAYOUT_ERROR_FORK_END = "]... (Line|Letter)";
inline constexpr std::string_view LAYOUT_ERROR_ENDLESS_END = "]... (endless path)";
inline constexpr std::string_view DEBUG_GOTBACK = "Debug Information:  gotback = ";
// The leading spaces separate this label from a value printed before it.
inline constexpr std::string_view DEBUG_GOTDIR = "  gotdir = ";
inline constexpr std::string_view DEBUG_GOTCOUNT = "  gotcount = ";
inline constexpr std::string_view DEBUG_PREVIOUS = "  pre-direction = ";

inline constexpr std::string_view UNBALANCED_BRACKETS = "Plix Syntax Error: Unbalanced brackets []";
inline constexpr std::string_view TAPE_OVERFLOW = "Plix Syntax Error: Array-Over/Underflow";

inline constexpr std::string_view USAGE_FRAME = "\t----------------------------------------------------";
inline constexpr std::string_view USAGE_TITLE = "\tPlix interpreter ";
inline constexpr std::string_view USAGE_CREDIT = "\ta two-dimensional brainfuck dialect";
inline constexpr std::string_view USAGE_EXPLANATION =
    "This program must be started with at least one parameter, the \n"
    "name of the file which is to interpret. If you give a second \n"
    "parameter like --debug, your source is converted and then \n"
    "shown in brainfuck for debugging purposes.\n";
inline constexpr std::string_view USAGE_SYNTAX = "Syntax: ";
inline constexpr std::string_view USAGE_ARGUMENTS = " filename [--debug]";

}  // namespace plix::messages
