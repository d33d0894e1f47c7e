#pragma once
// The drawing as a whole: brainfuck text in, the lines of a Plix picture out.

#include <string>
#include <string_view>
#include <vector>

namespace plix::draw {

/// The width the picture gets unless asked otherwise: the classic grid's.
inline constexpr int DEFAULT_WIDTH = 200;

/// Lines of the classic grid; a longer picture only runs where sources are unbounded.
inline constexpr std::size_t CLASSIC_LINES = 10000;

/// The narrowest picture the lane layout fits in.
int minimum_width();

/// The eight command characters of `source`, in order; every other byte is a comment.
std::string command_text(std::string_view source);

/// The picture whose path translates to exactly `commands` (command characters only), at
/// most `width` columns wide; width must be at least minimum_width(). Lines are listed
/// without line ends and carry no trailing blanks.
std::vector<std::string> draw_picture(std::string_view commands, int width);

/// The lines joined into a source text, each ended by LF.
std::string picture_text(const std::vector<std::string>& lines);

}  // namespace plix::draw
