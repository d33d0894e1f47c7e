#pragma once
// Readable names for table-driven test cases.

#include <cctype>
#include <string>

namespace plix::testing {

/// `description` with every character that gtest does not allow in a name made '_'.
inline std::string case_name(std::string description) {
  for (char& c : description) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return description;
}

}  // namespace plix::testing
