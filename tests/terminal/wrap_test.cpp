// Wrapping a message to the width of a small terminal.
#include "console/terminal/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorval {
namespace {

TEST(WrapToWidth, WordsFillEachLineAndLongWordsAreSplit) {
  const std::string request = "Please enlarge the terminal to at least 80 x 25 (it is 60 x 20 now).";
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {request, 80, {request}},
      {request, 60, {"Please enlarge the terminal to at least 80 x 25 (it is 60 x", "20 now)."}},
      {request, 20, {"Please enlarge the", "terminal to at least", "80 x 25 (it is 60 x", "20 now)."}},
      {"a  b   c", 3, {"a b", "c"}},            // runs of blanks count as one
      {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},  // a word longer than the width
      {"", 10, {}},
      {"xy", 0, {"x", "y"}},                    // a width below 1 counts as 1
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = wrapToWidth(c.text, c.width);
    EXPECT_EQ(lines, c.lines) << c.text << " at " << c.width;
    for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), std::max(c.width, 1));
  }
}

}  // namespace
}  // namespace zorval
