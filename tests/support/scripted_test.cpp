// The pictures the screen tests compare: what screenRows makes of a page's cells.
#include <gtest/gtest.h>

#include "tests/support/scripted.h"

namespace zorval {
namespace {

TEST(ScreenRows, CellsAsTheirGlyphsWithoutTrailingBlanks) {
  TextPage page;
  page.at(2, 1).character = 0xC9;   // a frame corner
  page.at(2, 3).character = 'A';    // a blank between keeps its place
  page.at(2, 80).character = 0xB0;  // the last column
  page.at(3, 2).character = 0;      // code 0 is no blank
  page.at(3, 3).character = 0xFF;   // the no-break space is no blank either
  // Blank rows before the first that shows something keep their lines; those at the end go.
  EXPECT_EQ(screenRows(page, 1, 25), "\n\n\u2554 A" + std::string(76, ' ') + "\u2591\n \u2400\u00A0\n");
  EXPECT_EQ(screenRows(page, 2, 3, 3, 79), "\nA\n\u00A0\n");
  EXPECT_EQ(screenRows(page, 4, 25), "\n");
  EXPECT_EQ(screenRows(page, 1, 1), "\n");
}

TEST(ScreenRows, TextCellsOfAGraphicsScreen) {
  GraphicsScreen screen;
  screen.setMode(ScreenMode::graphicsLow);
  screen.putText(25, 79, "\xDB");
  screen.putText(1, 2, "ft");
  EXPECT_EQ(screenRows(screen, 1, 1), "\n ft\n");
  EXPECT_EQ(screenRows(screen, 24, 25), "\n\n" + std::string(78, ' ') + "\u2588\n");
  EXPECT_EQ(screenRows(screen, 2, 24), "\n");
}

}  // namespace
}  // namespace zorval
