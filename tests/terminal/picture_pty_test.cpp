// The graphics screen as a picture on a pseudo-terminal that plays a terminal answering the
// front end's questions: the sixel and kitty pictures decode to the framebuffer scaled to
// the cells, the texts stay text cells, the arrows send a new picture, R removes it, a
// resize sends it at the new cell size; and every terminal that does not answer, or answers
// wrongly, gets braille in time and no key from its answer.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/frontend.h"
#include "curve_fixture.h"
#include "picture_support.h"
#include "presentation/curve.h"
#include "pseudo_terminal.h"

namespace zorval::testing {
namespace {

const std::string kCurveDemo = ZORVAL_CURVE_DEMO;
const std::string kTerminalDemo = ZORVAL_TERMINAL_DEMO;
constexpr std::u32string_view kCurveHelp =
    U"Use cursor keys to scroll, SHIFT/PRTSCR to print screen. Press <R> to return.";
const std::string kSixelTerminal = "\x1b[?63;1;2;4;6;9;15;22c";
const std::string kPlainTerminal = "\x1b[?62;1;6;22c";

// The framebuffer of the fixture's curve, the window moved by `days`.
GraphicsScreen curveFramebuffer(int days = 0, CurveVariant variant = CurveVariant::high) {
  const PredictionRun run = curveFixture();
  CurveWindow window = startWindow(run.prediction);
  for (int k = 0; k < days; ++k) applyCurveKey(window, extendedKey(keycode::right), run.prediction.dayCount);
  GraphicsScreen screen;
  screen.setMode(curveLayout(variant).mode);
  drawCurve(screen, variant, run, window);
  return screen;
}

bool brailleOnScreen(const PseudoTerminal& terminal) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (const char32_t c : terminal.text(row, 1, terminal.columns())) {
      if (c > U'\u2800' && c <= U'\u28FF') return true;
    }
  }
  return false;
}

// The curve demo on an 80 x 30 terminal (or another height) that answers as given.
struct CurveRun {
  explicit CurveRun(const PseudoTerminal::Answers& answers, int rows = 30) : terminal(rows, 80) {
    terminal.answerWith(answers);
    terminal.start(kCurveDemo);
  }
  bool shows(std::u32string_view pictures) { return terminal.waitForText(2, 1, pictures); }
  // The sixel pictures sent so far (DCS strings).
  std::vector<std::string> sixels() const {
    std::vector<std::string> found;
    for (const std::string& text : terminal.controlStrings()) {
      if (text.rfind("\x1bP", 0) == 0) found.push_back(text);
    }
    return found;
  }
  // Waits for a sixel picture after the first `seen` ones.
  bool newSixel(std::size_t seen) {
    return terminal.waitUntil([&] { return sixels().size() > seen; });
  }
  PseudoTerminal terminal;
};

TEST(TerminalPictures, SixelPictureIsTheFramebufferScaledToTheCells) {
  struct Case {
    const char* what;
    PseudoTerminal::Answers answers;
    int cellWidth, cellHeight;
    int rows = 30;  // 25: the 640 x 200 variant, white on black
  };
  const Case cases[] = {
      {"cells of 8 x 16, as the mode's own", {kSixelTerminal, "\x1b[6;16;8t", "", ""}, 8, 16},
      {"cells of 10 x 20, from the text area alone", {kSixelTerminal, "", "\x1b[4;600;800t", ""}, 10, 20},
      {"cells of 12 x 25", {kSixelTerminal, "\x1b[6;25;12t", "\x1b[4;750;960t", ""}, 12, 25},
      {"640 x 200 in cells of 8 x 16", {kSixelTerminal, "\x1b[6;16;8t", "", ""}, 8, 16, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool high = c.rows == 30;
    CurveRun run(c.answers, c.rows);
    PseudoTerminal& terminal = run.terminal;
    ASSERT_TRUE(run.shows(U"Pictures: sixel")) << terminal.dump();
    terminal.send("g");
    ASSERT_TRUE(terminal.waitForText(c.rows, 3, kCurveHelp)) << terminal.dump();
    ASSERT_TRUE(run.newSixel(0));
    const auto picture = decodeSixel(run.sixels().back());
    ASSERT_TRUE(picture.has_value()) << "the picture does not decode";
    EXPECT_EQ(picture->width, 80 * c.cellWidth);
    EXPECT_EQ(picture->height, c.rows * c.cellHeight);
    const GraphicsScreen framebuffer = curveFramebuffer(0, high ? CurveVariant::high : CurveVariant::low);
    EXPECT_EQ(differingPixels(*picture, enlargedFramebuffer(framebuffer, picture->width, picture->height)), 0);
    // The texts are text cells at their rows and columns; no braille beside them.
    EXPECT_TRUE(terminal.waitForText(high ? 4 : 1, 30, U"HARBOUR TOWN")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(high ? 6 : 3, 2, U"March")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(high ? 6 : 3, 17, U"30")) << terminal.dump();
    EXPECT_FALSE(brailleOnScreen(terminal)) << terminal.dump();
    terminal.send("q");  // not a key of the curve: nothing is sent again
    terminal.settle(200ms);
    EXPECT_EQ(run.sixels().size(), 1u);
  }
}

TEST(TerminalPictures, ArrowsSendTheNextPictureAndRRemovesIt) {
  CurveRun run({kSixelTerminal, "\x1b[6;16;8t", "", ""});
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.shows(U"Pictures: sixel")) << terminal.dump();
  terminal.send("g");
  ASSERT_TRUE(run.newSixel(0)) << terminal.dump();
  const struct {
    const char* key;
    int days;
    std::u32string_view firstLabel;
  } steps[] = {{"\x1b[C", 1, U"31"}, {"\x1b[C", 2, U" 1"}, {"\x1bOD", 1, U"31"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.days);
    const std::size_t seen = run.sixels().size();
    terminal.send(step.key);
    ASSERT_TRUE(run.newSixel(seen)) << terminal.dump();
    ASSERT_TRUE(terminal.waitForText(6, 17, step.firstLabel)) << terminal.dump();
    const auto picture = decodeSixel(run.sixels().back());
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(differingPixels(*picture, enlargedFramebuffer(curveFramebuffer(step.days), 640, 480)), 0);
  }
  // R: back to the text screen; the whole screen is cleared after the last picture, which
  // takes the picture with it, and no picture follows.
  const int clears = terminal.screenClears();
  const std::size_t seen = run.sixels().size();
  terminal.send("r");
  ASSERT_TRUE(terminal.waitForText(3, 1, U"Curves shown: 1")) << terminal.dump();
  EXPECT_GT(terminal.screenClears(), clears);
  terminal.settle(200ms);
  EXPECT_EQ(run.sixels().size(), seen);
  terminal.send("q");
  const auto ended = terminal.waitForExit();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, 0);
}

TEST(TerminalPictures, ResizeSendsThePictureAtTheNewCellSize) {
  CurveRun run({kSixelTerminal, "\x1b[6;16;8t", "", ""});
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.shows(U"Pictures: sixel")) << terminal.dump();
  terminal.send("g");
  ASSERT_TRUE(run.newSixel(0)) << terminal.dump();
  // A larger font: the terminal now answers with cells of 9 x 18.
  terminal.answerWith({kSixelTerminal, "\x1b[6;18;9t", "", ""});
  terminal.resize(32, 90);
  ASSERT_TRUE(terminal.waitUntil([&] {
    const auto picture = decodeSixel(run.sixels().back());
    return picture && picture->width == 720;
  })) << run.sixels().size() << " pictures";
  const auto picture = decodeSixel(run.sixels().back());
  EXPECT_EQ(picture->height, 540);
  EXPECT_EQ(differingPixels(*picture, enlargedFramebuffer(curveFramebuffer(), 720, 540)), 0);
  EXPECT_TRUE(terminal.waitForText(30, 3, kCurveHelp)) << terminal.dump();
}

TEST(TerminalPictures, KittyPictureUnderTheTextAndItsRemoval) {
  CurveRun run({kPlainTerminal, "\x1b[6;20;10t", "", "\x1b_Gi=31;OK\x1b\\"});
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.shows(U"Pictures: kitty")) << terminal.dump();
  const std::size_t questions = terminal.controlStrings().size();  // the kitty question
  terminal.send("g");
  ASSERT_TRUE(terminal.waitForText(30, 3, kCurveHelp)) << terminal.dump();
  terminal.settle(200ms);
  std::vector<std::string> chunks;
  for (std::size_t k = questions; k < terminal.controlStrings().size(); ++k) {
    const std::string& command = terminal.controlStrings()[k];
    if (command.find("a=d") == std::string::npos) chunks.push_back(command);
  }
  ASSERT_FALSE(chunks.empty());
  EXPECT_NE(chunks.front().find("z=-1"), std::string::npos) << "the picture lies under the text";
  EXPECT_NE(chunks.front().find("C=1"), std::string::npos) << "the cursor stays";
  const auto picture = decodeKitty(chunks);
  ASSERT_TRUE(picture.has_value()) << "the picture does not decode";
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 600);
  EXPECT_EQ(differingPixels(*picture, enlargedFramebuffer(curveFramebuffer(), 800, 600), 0), 0);
  terminal.send("r");
  ASSERT_TRUE(terminal.waitForText(3, 1, U"Curves shown: 1")) << terminal.dump();
  const std::string& last = terminal.controlStrings().back();
  EXPECT_NE(last.find("a=d"), std::string::npos) << "the picture is not removed";
  EXPECT_NE(last.find("i=1"), std::string::npos);
}

TEST(TerminalPictures, BrailleWithoutAnswersWrongAnswersOrAMultiplexer) {
  struct Case {
    const char* what;
    PseudoTerminal::Answers answers;
    std::vector<std::string> environment;
  };
  const std::vector<std::string> plain = {"TERM=xterm-256color"};
  const Case cases[] = {
      {"no answer at all", {}, plain},
      {"device attributes cut short", {"\x1b[?63;1;4", "\x1b[6;16;8t", "", ""}, plain},
      {"device attributes that do not read", {"\x1b[?63;4;:c", "\x1b[6;16;8t", "", ""}, plain},
      {"a cell of no pixels", {kSixelTerminal, "\x1b[6;0;0t", "", ""}, plain},
      {"a cell beyond belief", {kSixelTerminal, "\x1b[6;9999;9999t", "", ""}, plain},
      {"a cell size without its width", {kSixelTerminal, "\x1b[6;16t", "", ""}, plain},
      {"a kitty answer without its message", {kSixelTerminal, "\x1b[6;16;8t", "", "\x1b_Gi=31\x1b\\"}, plain},
      {"no cell size", {kSixelTerminal, "", "", ""}, plain},
      {"no sixel", {kPlainTerminal, "\x1b[6;16;8t", "", ""}, plain},
      {"inside tmux", {kSixelTerminal, "\x1b[6;16;8t", "", ""}, {"TERM=xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"}},
      {"inside GNU screen", {kSixelTerminal, "\x1b[6;16;8t", "", ""}, {"TERM=xterm-256color", "STY=1.pts-0.host"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PseudoTerminal terminal(25, 80);
    terminal.answerWith(c.answers);
    const auto started = std::chrono::steady_clock::now();
    terminal.start(kTerminalDemo, {}, c.environment);
    terminal.send("b");  // typed while the terminal is asked: kept for the program
    ASSERT_TRUE(terminal.waitForText(5, 1, U"Pictures: braille")) << terminal.dump();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 2s) << "the question held the start for too long";
    // The key typed meanwhile, and nothing of the answers.
    ASSERT_TRUE(terminal.waitForText(4, 1, U"Key 1: 98 ")) << terminal.dump();
    terminal.settle(200ms);
    EXPECT_EQ(terminal.text(4, 1, 10), U"Key 1: 98 ") << terminal.dump();
    terminal.send("g");
    ASSERT_TRUE(terminal.waitForText(2, 10, U"Low")) << terminal.dump();
    EXPECT_TRUE(terminal.waitUntil([&] { return brailleOnScreen(terminal); })) << terminal.dump();
    terminal.send("q");
    terminal.send("q");
    const auto ended = terminal.waitForExit();
    ASSERT_TRUE(ended.has_value()) << terminal.dump();
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
  }
}

}  // namespace
}  // namespace zorval::testing
