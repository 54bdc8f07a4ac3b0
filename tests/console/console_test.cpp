#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted.h"

namespace zorval {
namespace {

// A console on a scripted front end, with the whole screen as its window.
struct ConsoleTest : ::testing::Test {
  ScriptedFrontEnd front;
  Console console{front};
  ConsoleTest() {
    console.setTextMode();
    console.setWindow();
  }
  std::string row(int r) const { return console.page(0).rowText(r); }
  std::string text(int r, int column, std::size_t length) const { return row(r).substr(column - 1, length); }
  // Writes a distinct label at the start of every row of the active page.
  void labelRows() {
    for (int r = 1; r <= 25; ++r) {
      console.moveCursor(r, 1);
      console.print("row" + std::to_string(r));
    }
  }
};

TEST_F(ConsoleTest, LineEndsScrollOnlyTheWindowAndKeepRow25Addressable) {
  struct Case {
    int top, bottom;  // the window
    int from;         // row of the line end
    int cursorAfter;  // row of the cursor afterwards
    bool scrolled;    // whether the window moved up
  };
  const std::vector<Case> cases = {
      {1, 25, 25, 25, true},   // bottom row of the whole screen: rows 1 to 25 scroll
      {1, 25, 24, 25, false},  // row 24 goes on to row 25
      {1, 24, 24, 24, true},   // bottom of the window after a mode change
      {1, 24, 25, 24, true},   // row 25 below the window: the window scrolls, row 25 stays
      {5, 23, 23, 23, true},   // the listing window
      {5, 23, 10, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.top) + "-" + std::to_string(c.bottom) + ", line end on row " +
                 std::to_string(c.from));
    console.setWindow();
    console.clearScreen();
    labelRows();
    console.setWindow(c.top, c.bottom);
    console.moveCursor(c.from, 1);
    console.endLine();
    EXPECT_EQ(console.cursorRow(), c.cursorAfter);
    EXPECT_EQ(console.cursorColumn(), 1);
    for (int r = 1; r <= 25; ++r) {
      const bool inWindow = r >= c.top && r <= c.bottom;
      std::string expected = "row" + std::to_string(r);
      if (c.scrolled && inWindow) expected = r == c.bottom ? "" : "row" + std::to_string(r + 1);
      EXPECT_EQ(text(r, 1, 5), (expected + "     ").substr(0, 5)) << "row " << r;
    }
  }
}

TEST_F(ConsoleTest, TextWrapsAtColumn80WithoutAddingBlankRows) {
  console.moveCursor(3, 1);
  console.print(std::string(85, 'a'));
  EXPECT_EQ(row(3), std::string(80, 'a'));
  EXPECT_EQ(text(4, 1, 6), "aaaaa ");
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorColumn(), 6);

  // A full row followed by a line end moves on by one row only.
  console.moveCursor(6, 1);
  console.printLine(std::string(80, 'b'));
  console.print("c");
  EXPECT_EQ(text(7, 1, 2), "c ");

  // The last cell of the screen can be written without scrolling; the next character scrolls.
  console.moveCursor(25, 71);
  console.print("0123456789");
  EXPECT_EQ(text(25, 71, 10), "0123456789");
  EXPECT_EQ(text(7, 1, 1), "c");
  console.print("z");
  EXPECT_EQ(text(24, 71, 10), "0123456789");
  EXPECT_EQ(text(25, 1, 2), "z ");
  EXPECT_EQ(text(6, 1, 1), "c");
}

TEST_F(ConsoleTest, PrintingInsideANarrowWindowLeavesOtherRowsAlone) {
  labelRows();
  console.setWindow(5, 23);
  EXPECT_EQ(console.cursorRow(), 5);
  for (int i = 0; i < 30; ++i) console.printLine("line" + std::to_string(i));
  EXPECT_EQ(text(4, 1, 4), "row4");
  EXPECT_EQ(text(24, 1, 5), "row24");
  EXPECT_EQ(text(25, 1, 5), "row25");
  EXPECT_EQ(text(22, 1, 6), "line29");
  EXPECT_EQ(text(5, 1, 6), "line12");
  EXPECT_EQ(text(23, 1, 6), std::string(6, ' '));
  console.clearWindow();
  EXPECT_EQ(text(5, 1, 6), std::string(6, ' '));
  EXPECT_EQ(text(4, 1, 4), "row4");
  EXPECT_EQ(text(24, 1, 5), "row24");
  EXPECT_EQ(console.cursorRow(), 5);
}

TEST_F(ConsoleTest, CursorMayLeaveTheWindowOnlyForRow25) {
  console.setWindow(5, 23);
  EXPECT_THROW(console.moveCursor(4, 1), std::out_of_range);
  EXPECT_THROW(console.moveCursor(24, 1), std::out_of_range);
  EXPECT_THROW(console.moveCursor(10, 81), std::out_of_range);
  console.moveCursor(25, 12);
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 12);
  console.setTextMode();
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 24);
}

TEST_F(ConsoleTest, TabAndSpaces) {
  struct Case {
    int startColumn, tabTo, rowAfter, columnAfter;
  };
  for (const Case c : {Case{1, 10, 2, 10}, Case{10, 10, 2, 10}, Case{15, 10, 3, 10}, Case{80, 1, 3, 1}}) {
    console.moveCursor(2, c.startColumn);
    console.tab(c.tabTo);
    EXPECT_EQ(console.cursorRow(), c.rowAfter) << c.startColumn << " to " << c.tabTo;
    EXPECT_EQ(console.cursorColumn(), c.columnAfter) << c.startColumn << " to " << c.tabTo;
  }
  // A full row stands beyond every column: tab ends the line first.
  console.moveCursor(5, 1);
  console.print(std::string(80, 'x'));
  console.tab(3);
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 3);

  console.moveCursor(8, 1);
  console.print("a");
  console.spaces(3);
  console.print("b");
  EXPECT_EQ(text(8, 1, 6), "a   b ");
}

TEST_F(ConsoleTest, ColoursPagesAndClearing) {
  console.setColour(7, 1);
  console.moveCursor(2, 3);
  console.print("Q");
  EXPECT_EQ(console.page(0).at(2, 3), (Cell{'Q', 7, 1}));
  EXPECT_EQ(console.page(0).at(2, 4), (Cell{' ', 15, 0}));
  console.clearScreen();
  EXPECT_EQ(console.page(0).at(2, 3), (Cell{' ', 7, 1}));
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_THROW(console.setColour(16, 0), std::out_of_range);
  EXPECT_THROW(console.setColour(15, 8), std::out_of_range);

  // Output goes to the active page; the display shows the visible one.
  console.setColour(15, 0);
  console.setTextMode(1, 0);
  console.print("on page one");
  EXPECT_EQ(console.page(1).rowText(1).substr(0, 11), "on page one");
  EXPECT_EQ(console.page(0).rowText(1).substr(0, 11), std::string(11, ' '));
  front.key("x");
  console.waitKey();
  EXPECT_EQ(front.last().text(1, 1, 11), std::string(11, ' '));
  console.setTextMode(1, 1);
  EXPECT_EQ(console.page(1).rowText(1).substr(0, 11), "on page one");  // pages keep their text
  front.key("x");
  console.waitKey();
  EXPECT_EQ(front.last().text(1, 1, 11), "on page one");
  EXPECT_THROW(console.setTextMode(kTextPages, 0), std::out_of_range);
}

TEST_F(ConsoleTest, PrintNumberAndPrintUsing) {
  console.print("(");
  console.printNumber(2);
  console.print(")");
  console.printUsing("##:##", {7, 5}, true);
  console.printNumber(-0.25f, true);
  EXPECT_EQ(text(1, 1, 10), "( 2 ) 7: 5");
  EXPECT_EQ(text(2, 1, 6), "-.25  ");
  EXPECT_EQ(console.cursorRow(), 3);
}

TEST_F(ConsoleTest, GraphicsModeNeedsRoomInTheFrontEnd) {
  front.setCells(25, 80);
  EXPECT_FALSE(console.setGraphicsMode(ScreenMode::graphicsHigh));
  EXPECT_EQ(console.mode(), ScreenMode::text);
  EXPECT_TRUE(console.setGraphicsMode(ScreenMode::graphicsLow));
  EXPECT_EQ(console.graphics().height, 200);

  front.setCells(30, 80);
  ASSERT_TRUE(console.setGraphicsMode(ScreenMode::graphicsHigh));
  EXPECT_EQ(console.lastRow(), 30);
  console.moveCursor(30, 3);
  console.print("help");
  EXPECT_EQ(console.graphics().textAt(30, 3), 'h');
  EXPECT_EQ(console.graphics().textAt(30, 6), 'p');
  console.graphics().setPixel(10, 20, 15);
  front.key("r");
  console.waitKey();
  EXPECT_EQ(front.last().mode, ScreenMode::graphicsHigh);
  EXPECT_EQ(front.last().graphics.pixel(10, 20), 15);

  // Back to text mode: the pages are blank again.
  console.setTextMode();
  EXPECT_EQ(console.mode(), ScreenMode::text);
  EXPECT_EQ(console.page(0).rowText(1), std::string(80, ' '));
}

TEST(GraphicsScreen, ModesAndBounds) {
  GraphicsScreen g;
  g.setMode(ScreenMode::graphicsHigh);
  EXPECT_EQ(g.width * g.height, 640 * 480);
  EXPECT_EQ(g.cellRows, 30);
  EXPECT_EQ(g.cellColumns, 80);
  g.setPixel(639, 479, 3);
  g.setPixel(640, 0, 3);
  g.setPixel(-1, 5, 3);
  EXPECT_EQ(g.pixel(639, 479), 3);
  EXPECT_EQ(g.pixel(640, 0), 0);
  g.putText(2, 78, "abcd");
  EXPECT_EQ(g.textAt(2, 80), 'c');
  EXPECT_EQ(g.textAt(3, 1), 0);
  g.clear();
  EXPECT_EQ(g.pixel(639, 479), 0);
  EXPECT_EQ(g.textAt(2, 80), 0);
  g.setMode(ScreenMode::graphicsLow);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 200);
  EXPECT_EQ(g.cellRows, 25);
}

// ---- Line input ----

TEST_F(ConsoleTest, RefusedAnswersAreAskedAgain) {
  front.line("1,15");
  front.line("40000,1,1");
  front.line("1,15,1995");
  console.moveCursor(10, 5);
  const auto items = console.inputLine("Date", PromptForm::questionMark,
                                       {ItemType::integer, ItemType::integer, ItemType::integer});
  EXPECT_EQ(items, (std::vector<InputItem>{std::int16_t{1}, std::int16_t{15}, std::int16_t{1995}}));
  EXPECT_EQ(text(10, 5, 10), "Date? 1,15");
  EXPECT_EQ(text(11, 1, 16), "Redo from start ");
  EXPECT_EQ(text(12, 1, 16), "Date? 40000,1,1 ");
  EXPECT_EQ(text(13, 1, 9), "Overflow ");
  EXPECT_EQ(text(14, 1, 16), "Redo from start ");
  EXPECT_EQ(text(15, 1, 16), "Date? 1,15,1995 ");
  EXPECT_EQ(console.cursorRow(), 16);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleTest, WholeNumbersRoundHalvesToEven) {
  for (const auto& [typed, expected] : {std::pair{"7.5", 8}, std::pair{"6.5", 6}, std::pair{"", 0}}) {
    front.line(typed);
    const auto items = console.inputLine("N: ", PromptForm::plain, {ItemType::integer});
    EXPECT_EQ(std::get<std::int16_t>(items.at(0)), expected) << typed;
  }
  EXPECT_EQ(text(1, 1, 8), "N: 7.5  ");
}

TEST_F(ConsoleTest, TypingEchoesEditsAndWraps) {
  console.setWindow(1, 24);
  console.moveCursor(25, 12);
  front.keys("Bx");
  front.key("\b");
  front.keys("ay");
  front.key(extendedKey(keycode::left));  // ignored
  front.line(" Harbor");
  const auto items = console.inputLine("Name: ", PromptForm::plain, {ItemType::text});
  EXPECT_EQ(std::get<std::string>(items.at(0)), "Bay Harbor");
  // Snapshots: after "B", after "Bx", after the Backspace ...
  const auto& shots = front.snapshots();
  ASSERT_GE(shots.size(), 4u);
  EXPECT_EQ(shots[0].text(25, 12, 8), "Name:   ");
  EXPECT_EQ(shots[0].cursorColumn, 18);
  EXPECT_EQ(shots[2].text(25, 18, 3), "Bx ");
  EXPECT_EQ(shots[3].text(25, 18, 3), "B  ");
  EXPECT_EQ(shots[3].cursorColumn, 19);
  // ENTER on row 25 below the window scrolled the window; row 25 keeps the answer.
  EXPECT_EQ(text(25, 12, 16), "Name: Bay Harbor");
  EXPECT_EQ(console.cursorRow(), 24);

  // A long answer wraps like printing, and Backspace goes back across the row end.
  console.setWindow();
  console.moveCursor(3, 75);
  front.keys("abcdefgh");
  front.key("\b");
  front.key("\b");
  front.key("\b");
  front.line("XY");
  const auto wrapped = console.inputLine("?", PromptForm::plain, {ItemType::text});
  EXPECT_EQ(std::get<std::string>(wrapped.at(0)), "abcdeXY");
  EXPECT_EQ(text(3, 75, 6), "?abcde");
  EXPECT_EQ(text(4, 1, 4), "XY  ");

  // Typed from row 25 below the window: the wrap scrolls the window and goes on at its
  // bottom row; Backspace finds its way back to row 25.
  console.setWindow(1, 24);
  console.moveCursor(25, 78);
  front.keys("pqrs");
  front.key("\b");
  front.key("\b");
  front.key("\b");
  front.line("Z");
  const auto back = console.inputLine("", PromptForm::plain, {ItemType::text});
  EXPECT_EQ(std::get<std::string>(back.at(0)), "pZ");
  EXPECT_EQ(front.last().text(25, 78, 3), "pZ ");
  EXPECT_EQ(front.last().text(24, 1, 2), "  ");
}

TEST_F(ConsoleTest, AFullLineRefusesMoreCharactersWithABeep) {
  front.keys(std::string(300, 'w'));
  front.line("");
  const auto items = console.inputLine("", PromptForm::plain, {ItemType::text});
  EXPECT_EQ(std::get<std::string>(items.at(0)), std::string(255, 'w'));
  EXPECT_EQ(front.beeps(), 45);
  EXPECT_THROW(console.inputLine("", PromptForm::plain, std::span<const ItemType>{}), std::invalid_argument);
}

TEST(ScriptedFrontEnd, KeysSnapshotsBeepsAndTheEnd) {
  ScriptedFrontEnd front({"a"});
  Console console(front);
  console.setTextMode();
  EXPECT_EQ(console.pollKey(), "a");
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(front.emptyPolls(), 2u);
  front.key(extendedKey(keycode::pageDown));
  EXPECT_EQ(console.pollKey(), std::string("\0\x51", 2));
  EXPECT_EQ(front.emptyPolls(), 0u);
  console.beep();
  console.beep();
  EXPECT_EQ(front.beeps(), 2);
  console.print("last screen");
  EXPECT_THROW(console.waitKey(), ScriptExhausted);
  ASSERT_EQ(front.snapshots().size(), 1u);
  EXPECT_EQ(front.last().text(1, 1, 11), "last screen");
  EXPECT_EQ(front.last().cursorColumn, 12);
  // A loop that only ever polls an empty script is ended instead of hanging the test.
  EXPECT_THROW(
      {
        while (console.pollKey().empty()) {
        }
      },
      ScriptExhausted);
}

}  // namespace
}  // namespace zorval
