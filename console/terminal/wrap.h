// Word wrapping of a short message to a terminal's width. A pure function, so it is tested
// without a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorval {

// The lines of a text of words separated by blanks, each at most `width` characters
// (`width` of at least 1): as many words a line as fit, one blank between them; a word
// longer than the width is split over lines of its own.
std::vector<std::string> wrapToWidth(std::string_view text, int width);

}  // namespace zorval
