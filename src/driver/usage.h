#pragma once

#include <string>
#include <string_view>

namespace plix {

/// The usage text, twelve lines with no line end after the last, naming the program as
/// `program_name`.
std::string usage_text(std::string_view program_name);

}  // namespace plix
