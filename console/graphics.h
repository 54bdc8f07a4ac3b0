// The graphics screen: a framebuffer the tide curve draws into, with text at cell positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zorval {

enum class ScreenMode {
  text,          // 80 x 25 colour text with pages
  graphicsHigh,  // 640 x 480, 16 colours, text cells of 8 x 16 (80 x 30 cells)
  graphicsLow,   // 640 x 200, 2 colours, text cells of 8 x 8 (80 x 25 cells)
};

// Pixels and text cells of a graphics mode. Pixel (0, 0) is the top-left corner.
struct GraphicsScreen {
  ScreenMode mode = ScreenMode::text;
  int width = 0;         // pixels
  int height = 0;        // pixels
  int cellRows = 0;      // text rows of the mode
  int cellColumns = 0;   // text columns of the mode
  std::vector<std::uint8_t> pixels;    // width * height colour numbers, 0 is unlit
  std::vector<std::uint8_t> cellText;  // cellRows * cellColumns code page 437 characters, 0 is none

  // Sets up the framebuffer of a graphics mode, every pixel and cell cleared.
  void setMode(ScreenMode newMode);
  // Clears every pixel and cell.
  void clear();
  // Sets one pixel if it lies on the screen.
  void setPixel(int x, int y, std::uint8_t colour);
  std::uint8_t pixel(int x, int y) const;
  // Writes text from a cell position, rows and columns counted from 1; clipped at the edge.
  void putText(int row, int column, const std::string& text);
  char textAt(int row, int column) const;
};

}  // namespace zorval
