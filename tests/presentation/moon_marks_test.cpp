#include "presentation/moon_marks.h"

#include <gtest/gtest.h>

#include <string>

namespace zorval {
namespace {

TEST(MoonMarks, MarksAreShadeBlocks) {
  const MoonMarks marks = makeMoonMarks();
  const std::string expected[] = {"", "\xB2\xB2", "\xB2\xB0", "\xB0\xB0", "\xB0\xB2"};
  for (int phase = 1; phase <= kPhases; ++phase) EXPECT_EQ(marks[phase], expected[phase]) << phase;
}

}  // namespace
}  // namespace zorval
