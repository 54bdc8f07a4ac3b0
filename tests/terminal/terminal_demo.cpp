// A small program on the terminal front end for the pseudo-terminal tests. It shows known
// cells, glyphs and colours, reports each key it reads, and ends in the ways the tests ask
// for with single keys:
//   q  end normally (status 0)          e  throw an exception (status 3)
//   x  call std::exit(4)                a  abort()              s  raise SIGSEGV
//   p  poll for a key and report it     b  beep
//   g  show the graphics screen (640 x 480 where it fits, else 640 x 200) until the next key
// Row 5 says how the front end shows the graphics screen ("Pictures: braille").
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/terminal/terminal.h"

namespace {

using zorval::Console;

// Code page 437 characters shown on row 2: frames, shades, blocks, control-code glyphs,
// letters of the upper half.
constexpr unsigned char kGlyphs[] = {201, 205, 187, 186, 200, 188, 176, 177, 178, 219,
                                     1,   3,   13,  24,  127, 130, 225, 227, 248, 254};

void putCell(Console& console, int row, int column, unsigned char character, int foreground, int background) {
  zorval::Cell& cell = console.page(0).at(row, column);
  cell.character = character;
  cell.foreground = static_cast<std::uint8_t>(foreground);
  cell.background = static_cast<std::uint8_t>(background);
}

void printAt(Console& console, int row, int column, const std::string& text) {
  console.moveCursor(row, column);
  console.print(text);
}

std::string pictures;  // how the front end shows the graphics screen

void drawTextScreen(Console& console, int keyCount, const std::string& lastKey, const std::string& pollResult) {
  console.setTextMode();
  console.setWindow();
  console.setColour(15, 0);
  console.clearScreen();
  printAt(console, 1, 1, "Terminal check");
  for (std::size_t k = 0; k < std::size(kGlyphs); ++k) putCell(console, 2, 1 + static_cast<int>(k), kGlyphs[k], 15, 0);
  // Row 3: the 16 foreground colours on black, then the 8 backgrounds under white.
  for (int foreground = 0; foreground < 16; ++foreground) putCell(console, 3, 1 + foreground, '#', foreground, 0);
  for (int background = 0; background < 8; ++background) putCell(console, 3, 21 + background, 'o', 15, background);
  std::string line = "Key " + std::to_string(keyCount) + ":";
  for (const char c : lastKey) line += " " + std::to_string(static_cast<unsigned char>(c));
  printAt(console, 4, 1, line);
  printAt(console, 5, 1, "Pictures: " + pictures);
  if (!pollResult.empty()) printAt(console, 7, 1, "Poll: " + pollResult);
  printAt(console, 25, 1, "Row 25");
  putCell(console, 25, 80, 'Z', 15, 0);
  console.moveCursor(6, 10);
}

void showGraphics(Console& console) {
  const bool high = console.setGraphicsMode(zorval::ScreenMode::graphicsHigh);
  if (!high && !console.setGraphicsMode(zorval::ScreenMode::graphicsLow)) throw std::runtime_error("no graphics mode");
  zorval::GraphicsScreen& screen = console.graphics();
  for (int x = 0; x < screen.width; ++x) screen.setPixel(x, 0, 15);
  for (int y = 0; y < screen.height; ++y) screen.setPixel(0, y, 15);
  screen.putText(2, 10, high ? "High" : "Low");
  console.waitKey();
}

int run() {
  zorval::TerminalSession session;
  zorval::TerminalFrontEnd frontEnd;
  Console console(frontEnd);
  switch (frontEnd.imageProtocol()) {
    case zorval::ImageProtocol::sixel: pictures = "sixel"; break;
    case zorval::ImageProtocol::kitty: pictures = "kitty"; break;
    case zorval::ImageProtocol::none: pictures = "braille"; break;
  }
  int keyCount = 0;
  std::string lastKey;
  std::string pollResult;
  for (;;) {
    drawTextScreen(console, keyCount, lastKey, pollResult);
    const std::string key = console.waitKey();
    ++keyCount;
    lastKey = key;
    pollResult.clear();
    if (key == "q") return 0;
    if (key == "e") throw std::runtime_error("requested failure");
    if (key == "x") std::exit(4);
    if (key == "a") std::abort();
    if (key == "s") std::raise(SIGSEGV);
    if (key == "b") console.beep();
    if (key == "p") {
      const std::string polled = console.pollKey();
      pollResult = polled.empty() ? "empty" : "key " + std::to_string(static_cast<unsigned char>(polled[0]));
    }
    if (key == "g") showGraphics(console);
  }
}

}  // namespace

int main() {
  if (!zorval::terminalAvailable()) {
    std::cerr << "terminal_demo: " << zorval::terminalProblem() << '\n';
    return 2;
  }
  try {
    return run();
  } catch (const std::exception& error) {
    std::cerr << "terminal_demo: " << error.what() << '\n';
    return 3;
  }
}
