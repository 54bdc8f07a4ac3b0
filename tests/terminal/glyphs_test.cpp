// Code page 437 as Unicode, and graphics cells as braille patterns.
#include "console/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace zorval {
namespace {

TEST(Cp437, SampleCodesDrawAsThePcDraws) {
  struct Case {
    int code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0, U' '},         {1, U'\u263A'},   {3, U'\u2665'},   {13, U'\u266A'},  {24, U'\u2191'},
      {27, U'\u2190'},   {31, U'\u25BC'},  {65, U'A'},       {126, U'~'},      {127, U'\u2302'},
      {128, U'\u00C7'},  {130, U'\u00E9'}, {155, U'\u00A2'}, {158, U'\u20A7'}, {171, U'\u00BD'},
      // shades, as in the moon marks and the progress bar
      {176, U'\u2591'},  {177, U'\u2592'}, {178, U'\u2593'},
      // the single-line frame of the progress box
      {179, U'\u2502'},  {191, U'\u2510'}, {192, U'\u2514'}, {196, U'\u2500'}, {217, U'\u2518'},
      {218, U'\u250C'},
      // the double-line frames of the dialogs
      {186, U'\u2551'},  {187, U'\u2557'}, {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'},
      {205, U'\u2550'},
      // mixed frames, blocks, Greek letters and signs
      {181, U'\u2561'},  {199, U'\u255F'}, {216, U'\u256A'}, {219, U'\u2588'}, {220, U'\u2584'},
      {221, U'\u258C'},  {222, U'\u2590'}, {223, U'\u2580'}, {224, U'\u03B1'}, {225, U'\u00DF'},
      {227, U'\u03C0'},  {230, U'\u00B5'}, {236, U'\u221E'}, {248, U'\u00B0'}, {249, U'\u2219'},
      {250, U'\u00B7'},  {253, U'\u00B2'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode(static_cast<std::uint8_t>(c.code))),
              static_cast<std::uint32_t>(c.unicode))
        << "code " << c.code;
  }
}

TEST(Cp437, EveryCodeIsOneDistinctCellWideCharacter) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t unicode = cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(unicode).second) << "code " << code << " repeats another code's character";
    // One terminal cell per console cell, or the columns after it would shift.
    EXPECT_EQ(::wcwidth(static_cast<wchar_t>(unicode)), 1) << "code " << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(unicode, static_cast<char32_t>(code)) << "ASCII code " << code;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, TypedCharactersMapBack) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << "code " << code;
  }
  // Below 32 and at 127 a typed character is its control code, not the glyph of that code.
  EXPECT_EQ(unicodeToCp437(U'\x01'), 1);
  EXPECT_EQ(unicodeToCp437(U'\x7F'), 127);
  EXPECT_EQ(unicodeToCp437(U'\u263A'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\u4E00'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\u00E9'), 130);
}

TEST(Utf8, EncodesEachLength) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'\u2554'), "\xE2\x95\x94");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

// A graphics screen of the given shape with nothing drawn.
GraphicsScreen blankScreen(ScreenMode mode, int width, int height, int rows, int columns) {
  GraphicsScreen screen;
  screen.mode = mode;
  screen.width = width;
  screen.height = height;
  screen.cellRows = rows;
  screen.cellColumns = columns;
  screen.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  screen.cellText.assign(static_cast<std::size_t>(rows) * columns, 0);
  return screen;
}

GraphicsScreen highScreen() { return blankScreen(ScreenMode::graphicsHigh, 640, 480, 30, 80); }
GraphicsScreen lowScreen() { return blankScreen(ScreenMode::graphicsLow, 640, 200, 25, 80); }

void light(GraphicsScreen& screen, int x, int y, std::uint8_t colour = 15) {
  screen.pixels[static_cast<std::size_t>(y) * screen.width + x] = colour;
}

TEST(Braille, OnePixelLightsTheDotOfItsPart) {
  struct Case {
    bool high;      // 8 x 16 cells, else 8 x 8
    int dx, dy;     // pixel inside the cell
    char32_t dots;  // bits of the lit dot
  };
  const Case cases[] = {
      // 8 x 16 cells: dots of 4 x 4 pixels
      {true, 0, 0, 0x01}, {true, 3, 3, 0x01}, {true, 0, 4, 0x02}, {true, 2, 9, 0x04},
      {true, 1, 12, 0x40}, {true, 4, 0, 0x08}, {true, 5, 5, 0x10}, {true, 7, 11, 0x20},
      {true, 7, 15, 0x80},
      // 8 x 8 cells: dots of 4 x 2 pixels
      {false, 0, 0, 0x01}, {false, 3, 1, 0x01}, {false, 0, 2, 0x02}, {false, 0, 5, 0x04},
      {false, 2, 6, 0x40}, {false, 4, 1, 0x08}, {false, 6, 3, 0x10}, {false, 5, 4, 0x20},
      {false, 7, 7, 0x80},
  };
  constexpr int row = 7, column = 11;  // a cell away from every edge
  for (const Case& c : cases) {
    GraphicsScreen screen = c.high ? highScreen() : lowScreen();
    const int cellHeight = c.high ? 16 : 8;
    light(screen, (column - 1) * 8 + c.dx, (row - 1) * cellHeight + c.dy, 1);
    const std::string where = (c.high ? "high " : "low ") + std::to_string(c.dx) + "," + std::to_string(c.dy);
    EXPECT_EQ(static_cast<std::uint32_t>(brailleCell(screen, row, column)), 0x2800u + c.dots) << where;
    for (const auto& [r, k] : {std::pair{row - 1, column}, {row + 1, column}, {row, column - 1}, {row, column + 1}}) {
      EXPECT_EQ(brailleCell(screen, r, k), kBrailleBlank) << where << " leaks into cell " << r << "," << k;
    }
  }
}

TEST(Braille, LinesAndFullCells) {
  GraphicsScreen screen = lowScreen();
  for (int x = 0; x < 640; ++x) light(screen, x, 0);      // top edge
  for (int y = 0; y < 200; ++y) light(screen, 639, y);    // right edge
  for (int y = 16; y < 24; ++y) {
    for (int x = 0; x < 8; ++x) light(screen, x, y);      // cell 3, 1 filled
  }
  EXPECT_EQ(brailleCell(screen, 1, 1), U'\u2809');   // dots 1 and 4
  EXPECT_EQ(brailleCell(screen, 1, 80), U'\u28B9');  // dots 1, 4, 5, 6, 8
  EXPECT_EQ(brailleCell(screen, 2, 80), U'\u28B8');  // dots 4, 5, 6, 8
  EXPECT_EQ(brailleCell(screen, 3, 1), U'\u28FF');
  EXPECT_EQ(brailleCell(screen, 2, 1), kBrailleBlank);
  EXPECT_EQ(brailleCell(screen, 25, 40), kBrailleBlank);
}

TEST(Braille, RowsShowTextOverTheirCells) {
  GraphicsScreen screen = highScreen();
  for (int x = 0; x < 640; ++x) light(screen, x, 16 * 29 + 15);  // bottom pixel row of row 30
  const std::string text = "Ab \xDB";
  for (std::size_t i = 0; i < text.size(); ++i) screen.cellText[29 * 80 + 2 + i] = static_cast<std::uint8_t>(text[i]);
  const std::u32string row = graphicsRow(screen, 30);
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 7), U"\u28C0\u28C0Ab \u2588\u28C0");
  EXPECT_EQ(row[79], U'\u28C0');
  EXPECT_EQ(graphicsRow(screen, 1), std::u32string(80, kBrailleBlank));
}

}  // namespace
}  // namespace zorval
