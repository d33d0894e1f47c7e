#pragma once
// A compiled program as text, for tests and for reading what the compiler made.

#include <string>

#include "interp/program.h"

namespace plix {

/// One operation per line: its opcode's name, then the fields it uses, as
///   Add 1 255            offset and value
///   LoopEnd -2 ->2       offset and target
///   StaticLoop ->9 else ->5 [-1,1]
/// with "[low,high]" wherever the range is not 0.
std::string listing(const Program& program);

}  // namespace plix
