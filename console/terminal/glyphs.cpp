#include "console/terminal/glyphs.h"

#include <array>

namespace zorval {
namespace {

// Bits of the braille dots by position in the 2 x 4 grid (column, row): dots 1, 2, 3 and 7
// down the left column, 4, 5, 6 and 8 down the right.
constexpr std::array<std::array<char32_t, 4>, 2> kBrailleDot = {{
    {0x01, 0x02, 0x04, 0x40},
    {0x08, 0x10, 0x20, 0x80},
}};

}  // namespace

char32_t brailleCell(const GraphicsScreen& screen, int cellRow, int cellColumn) {
  if (screen.cellRows <= 0 || screen.cellColumns <= 0) return kBrailleBlank;
  const int cellWidth = screen.width / screen.cellColumns;
  const int cellHeight = screen.height / screen.cellRows;
  const int left = (cellColumn - 1) * cellWidth;
  const int top = (cellRow - 1) * cellHeight;
  const auto lit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return false;
    const std::size_t index = static_cast<std::size_t>(y) * screen.width + x;
    return index < screen.pixels.size() && screen.pixels[index] != 0;
  };
  char32_t pattern = 0;
  for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
    for (int dotRow = 0; dotRow < 4; ++dotRow) {
      // The part of the cell this dot stands for: columns [x0, x1), rows [y0, y1).
      const int x0 = left + dotColumn * cellWidth / 2, x1 = left + (dotColumn + 1) * cellWidth / 2;
      const int y0 = top + dotRow * cellHeight / 4, y1 = top + (dotRow + 1) * cellHeight / 4;
      bool any = false;
      for (int y = y0; y < y1 && !any; ++y) {
        for (int x = x0; x < x1 && !any; ++x) any = lit(x, y);
      }
      if (any) pattern |= kBrailleDot[dotColumn][dotRow];
    }
  }
  return kBrailleBlank + pattern;
}

std::u32string graphicsRow(const GraphicsScreen& screen, int cellRow) {
  std::u32string row;
  row.reserve(screen.cellColumns);
  for (int column = 1; column <= screen.cellColumns; ++column) {
    const std::size_t index = static_cast<std::size_t>(cellRow - 1) * screen.cellColumns + (column - 1);
    const std::uint8_t text = index < screen.cellText.size() ? screen.cellText[index] : 0;
    row += text != 0 ? cp437ToUnicode(text) : brailleCell(screen, cellRow, column);
  }
  return row;
}

}  // namespace zorval
