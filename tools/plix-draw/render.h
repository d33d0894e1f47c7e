#pragma once
// Turning a plan of lanes into the lines of a picture.

#include <string>
#include <vector>

#include "plan.h"

namespace plix::draw {

/// Rows from one lane's trunk to the next.
inline constexpr int LANE_PITCH = 2 * GLYPH_REACH + 2;

/// Columns of a lane that its glyphs cannot use: the turn down to the next lane and the
/// corner into the lane at each end.
inline constexpr int LANE_MARGIN = 4;

/// The character of the cell the path starts on; it is never read at the first step.
inline constexpr char START_CELL = '*';

/// The picture of `plan` at `width` columns (lane capacity width - LANE_MARGIN), one string
/// per line without line end or trailing blanks. The path starts at (0, 0), runs down to the
/// first lane's trunk and snakes from lane to lane; a plan without lanes gives just the
/// start cell, an empty path.
std::vector<std::string> render_picture(const Plan& plan, int width);

}  // namespace plix::draw
