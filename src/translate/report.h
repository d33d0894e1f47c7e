#pragma once
// The text printed when a walk ends in a layout error.

#include <string>

#include "translate/walk.h"

namespace plix {

/// The report for a walk that ended in LayoutError or EndlessPath, from its opening line
/// end to its closing one; empty for a walk that reached the end of its path.
std::string layout_error_report(const WalkResult& walk);

}  // namespace plix
