#pragma once
// Walking a drawn picture with the translator, as plix would in debug mode.

#include <string>
#include <vector>

#include "draw.h"
#include "translate/walk.h"
#include "translate/walk_text.h"

namespace plix::testing {

struct WalkedPicture {
  WalkEnding ending = WalkEnding::PathEnd;
  std::string commands;
};

inline WalkedPicture walk_picture(const std::vector<std::string>& lines) {
  WalkedPicture walked;
  walked.ending = walk_to_string(SourceGrid(draw::picture_text(lines)), walked.commands).ending;
  return walked;
}

}  // namespace plix::testing
