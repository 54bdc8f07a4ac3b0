// The decision between sixel, kitty and braille from the terminal's answers, and the
// picture's size, scaling and colours.
#include "console/terminal/images.h"

#include <gtest/gtest.h>

namespace zorval {
namespace {

TerminalReply reply(TerminalReply::Kind kind, bool flag = false, int height = 0, int width = 0) {
  TerminalReply r;
  r.kind = kind;
  r.sixel = r.ok = flag;
  r.height = height;
  r.width = width;
  return r;
}

TEST(ImageDetection, TheAnswersDecide) {
  using Kind = TerminalReply::Kind;
  const TerminalReply sixel = reply(Kind::deviceAttributes, true);
  const TerminalReply plain = reply(Kind::deviceAttributes, false);
  const TerminalReply kitty = reply(Kind::kittyGraphics, true);
  const TerminalReply cell = reply(Kind::cellPixels, false, 16, 8);
  const TerminalReply area = reply(Kind::textAreaPixels, false, 600, 800);  // 30 x 80 cells: 10 x 20
  struct Case {
    const char* what;
    std::vector<TerminalReply> answers;
    CellPixels window;  // from the kernel
    ImageProtocol protocol;
    CellPixels cell;
  };
  const Case cases[] = {
      {"sixel and its cell", {cell, sixel}, {}, ImageProtocol::sixel, {8, 16}},
      {"the text area stands in", {area, sixel}, {}, ImageProtocol::sixel, {10, 20}},
      {"the cell question counts first", {area, cell, sixel}, {}, ImageProtocol::sixel, {8, 16}},
      {"the kernel's size last", {sixel}, {9, 18}, ImageProtocol::sixel, {9, 18}},
      {"kitty before sixel", {kitty, cell, sixel}, {}, ImageProtocol::kitty, {8, 16}},
      {"kitty without sixel", {kitty, cell, plain}, {}, ImageProtocol::kitty, {8, 16}},
      {"no sixel, no kitty", {cell, plain}, {}, ImageProtocol::none, {8, 16}},
      {"no cell size", {sixel}, {}, ImageProtocol::none, {}},
      {"no device attributes", {cell, kitty}, {}, ImageProtocol::none, {8, 16}},
      {"a malformed answer", {reply(Kind::malformed), cell, sixel}, {}, ImageProtocol::none, {8, 16}},
      {"a cell beyond belief", {reply(Kind::cellPixels, false, 500, 8), sixel}, {}, ImageProtocol::none, {}},
      {"answers after the attributes", {sixel, cell}, {}, ImageProtocol::none, {}},
  };
  for (const Case& c : cases) {
    ImageDetection detection;
    for (const TerminalReply& answer : c.answers) detection.take(answer, 30, 80);
    detection.takeWindowCell(c.window);
    EXPECT_EQ(detection.protocol(), c.protocol) << c.what;
    EXPECT_EQ(detection.cell(), c.cell) << c.what;
  }
}

TEST(ImageDetection, NotAskedInADumbTerminalOrAMultiplexer) {
  EXPECT_TRUE(mayAskForImages("xterm-256color", nullptr, nullptr));
  EXPECT_TRUE(mayAskForImages("xterm", "", ""));
  EXPECT_FALSE(mayAskForImages("dumb", nullptr, nullptr));
  EXPECT_FALSE(mayAskForImages(nullptr, nullptr, nullptr));
  EXPECT_FALSE(mayAskForImages("screen-256color", "/tmp/tmux-0/default,12,0", nullptr));
  EXPECT_FALSE(mayAskForImages("screen", nullptr, "1234.pts-0.host"));
  // The device attributes go last: their answer closes the others.
  const std::string questions = imageQuestions();
  EXPECT_EQ(questions.substr(questions.size() - 3), "\x1b[c");
  EXPECT_NE(questions.find("\x1b[16t"), std::string::npos);
  EXPECT_NE(questions.find("\x1b[14t"), std::string::npos);
  EXPECT_NE(questions.find("\x1b_Gi=31,"), std::string::npos);
}

TEST(Picture, LinesOnePixelWideStayWhenThePictureIsSmaller) {
  GraphicsScreen screen;
  screen.setMode(ScreenMode::graphicsHigh);
  for (int x = 0; x < screen.width; ++x) screen.setPixel(x, 241, 15);  // one row
  for (int y = 0; y < screen.height; ++y) screen.setPixel(333, y, 4);  // one column
  screen.setPixel(333, 241, 15);
  for (const CellPixels cell : {CellPixels{6, 13}, CellPixels{5, 10}, CellPixels{2, 4}}) {
    const PictureSize size = pictureSize(screen, cell);
    const std::vector<std::uint8_t> pixels = scaledPixels(screen, size.width, size.height);
    int fullRows = 0, fullColumns = 0;
    for (int y = 0; y < size.height; ++y) {
      int lit = 0;
      for (int x = 0; x < size.width; ++x) lit += pixels[static_cast<std::size_t>(y * size.width + x)] != 0;
      fullRows += lit == size.width;
    }
    for (int x = 0; x < size.width; ++x) {
      int lit = 0;
      for (int y = 0; y < size.height; ++y) lit += pixels[static_cast<std::size_t>(y * size.width + x)] != 0;
      fullColumns += lit == size.height;
    }
    EXPECT_EQ(fullRows, 1) << cell.width << " x " << cell.height;
    EXPECT_EQ(fullColumns, 1) << cell.width << " x " << cell.height;
  }
}

TEST(Picture, ColoursOfTheModes) {
  EXPECT_EQ(modeColour(ScreenMode::graphicsHigh, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(modeColour(ScreenMode::graphicsHigh, 1), (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(modeColour(ScreenMode::graphicsHigh, 6), (Rgb{0xAA, 0x55, 0}));
  EXPECT_EQ(modeColour(ScreenMode::graphicsHigh, 15), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(modeColour(ScreenMode::graphicsLow, 1), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(modeColour(ScreenMode::graphicsLow, 0), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace zorval
