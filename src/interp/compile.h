#pragma once
// The compiler from command text to the compiled form.

#include <cstdint>
#include <string_view>

#include "interp/program.h"

namespace plix {

struct PassList;

/// Compiles `commands`; bytes other than the eight commands are ignored. Brackets are
/// matched exactly at any depth; the first bracket without a partner becomes Unbalanced at
/// its place, so the error comes only when the run reaches it. Linear in the text.
Program compile_commands(std::string_view commands);

/// As compile_commands, for a run that starts with the data pointer at `start`: range tests
/// that pass wherever the pointer can be from there are left out.
Program compile_commands(std::string_view commands, std::int32_t start);

/// As the two above, with `passes` instead of the standard ones.
Program compile_commands(std::string_view commands, const PassList& passes);
Program compile_commands(std::string_view commands, std::int32_t start, const PassList& passes);

}  // namespace plix
