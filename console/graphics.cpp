#include "console/graphics.h"

#include <algorithm>

namespace zorval {

void GraphicsScreen::setMode(ScreenMode newMode) {
  mode = newMode;
  switch (newMode) {
    case ScreenMode::text:
      width = height = cellRows = cellColumns = 0;
      break;
    case ScreenMode::graphicsHigh:  // cells of 8 x 16 pixels
      width = 640;
      height = 480;
      cellRows = 30;
      cellColumns = 80;
      break;
    case ScreenMode::graphicsLow:  // cells of 8 x 8 pixels
      width = 640;
      height = 200;
      cellRows = 25;
      cellColumns = 80;
      break;
  }
  pixels.assign(static_cast<std::size_t>(width * height), 0);
  cellText.assign(static_cast<std::size_t>(cellRows * cellColumns), 0);
}

void GraphicsScreen::clear() {
  std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
  std::fill(cellText.begin(), cellText.end(), std::uint8_t{0});
}

void GraphicsScreen::setPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  pixels[static_cast<std::size_t>(y * width + x)] = colour;
}

std::uint8_t GraphicsScreen::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y * width + x)];
}

void GraphicsScreen::putText(int row, int column, const std::string& text) {
  if (row < 1 || row > cellRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    if (at < 1) continue;
    if (at > cellColumns) break;
    cellText[static_cast<std::size_t>((row - 1) * cellColumns + (at - 1))] = static_cast<std::uint8_t>(text[i]);
  }
}

char GraphicsScreen::textAt(int row, int column) const {
  if (row < 1 || row > cellRows || column < 1 || column > cellColumns) return 0;
  return static_cast<char>(cellText[static_cast<std::size_t>((row - 1) * cellColumns + (column - 1))]);
}

}  // namespace zorval
