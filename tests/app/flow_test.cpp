#include "app/app.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Runs the whole program on the keys given; returns the exit status, or -1 when the keys ran
// out first.
int runWith(ScriptedFrontEnd& keys) {
  Console console(keys);
  try {
    return runProgram(console);
  } catch (const ScriptExhausted&) {
    return -1;
  }
}

struct ProgramTest : ::testing::Test {
  WorkDirectory dir;
  ProgramTest() { dir.write("HISTORY.DAT", "2,\"5\",\"PORT A\",14\r\n"); }
};

TEST_F(ProgramTest, TitleScreenThenMainMenu) {
  ScriptedFrontEnd keys;
  keys.keys("q\r");
  EXPECT_EQ(runWith(keys), -1);
  ASSERT_EQ(keys.snapshots().size(), 3u) << "a stray key at the title is discarded";
  const Snapshot& title = keys.snapshots()[0];
  EXPECT_EQ(title.text(3, 24, 6), "ZORVAL");
  EXPECT_EQ(title.text(5, 29, 12), "Version: 2.4");
  EXPECT_NE(title.text(7, 34, 10), std::string(10, ' '));
  EXPECT_EQ(title.text(9, 30, 18), "the ZORVAL authors");
  for (int row = 14; row <= 20; ++row) {
    EXPECT_EQ(title.text(row, 1, 5), "    *") << row;
    EXPECT_EQ(title.text(row, 75, 6), "*     ") << row;
  }
  EXPECT_NE(title.row(18).find("NOT FOR NAVIGATION"), std::string::npos);
  EXPECT_EQ(title.row(24), padded(std::string(24, ' ') + "Press <ENTER> to continue...... "));
  EXPECT_EQ(keys.beeps(), 1);

  const Snapshot& menu = keys.snapshots()[2];
  EXPECT_EQ(menu.row(4), padded("         Do you want to:    (1) Put predictions on a diskfile"));
  EXPECT_EQ(menu.row(5), padded(std::string(25, ' ') + "or (2) Display a diskfile"));
  EXPECT_EQ(menu.row(6), padded(""));
  EXPECT_EQ(menu.row(7), padded(std::string(14, ' ') + "Enter your choice,"));
  EXPECT_EQ(menu.row(8), padded(std::string(14, ' ') + "press <ENTER> to continue,"));
  EXPECT_EQ(menu.row(9), padded(std::string(14, ' ') + "or press <X> to exit:     "));
  EXPECT_EQ(menu.cursorRow, 10);
  EXPECT_EQ(menu.cursorColumn, 1);
}

TEST_F(ProgramTest, MainMenuIgnoresOtherKeysAndXAsksFirst) {
  ScriptedFrontEnd keys;
  keys.keys("\r03");
  keys.key(extendedKey(keycode::pageDown));
  keys.keys("xqy");  // X asks; q is ignored; y restarts at the title screen
  keys.keys("\rXn");
  EXPECT_EQ(runWith(keys), 0);
  const auto& shots = keys.snapshots();
  ASSERT_EQ(shots.size(), 10u);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(shots[i].text(4, 10, 15), "Do you want to:") << i;
  EXPECT_EQ(shots[5].row(10), padded(std::string(17, ' ') + "Do you want to do another prediction (y/n)?"));
  EXPECT_EQ(shots[7].text(3, 24, 6), "ZORVAL") << "y starts again at the title screen";
  EXPECT_EQ(keys.beeps(), 2);
}

TEST_F(ProgramTest, FileNamePromptForKeyOne) {
  ScriptedFrontEnd keys;
  keys.keys("\r1");
  EXPECT_EQ(runWith(keys), -1);
  const Snapshot& shown = keys.last();
  EXPECT_EQ(shown.row(11), padded("         Please enter a filename"));
  EXPECT_EQ(shown.row(12), padded(std::string(14, ' ') + "(including path & extension): "));
}

TEST(Program, WithoutHistoryOnlyEnterEndsIt) {
  WorkDirectory dir;
  ScriptedFrontEnd keys;
  keys.keys("x \r");
  EXPECT_NE(runWith(keys), 0);
  ASSERT_EQ(keys.snapshots().size(), 3u);
  EXPECT_EQ(keys.snapshots()[0].text(9, 17, 39), "\xBA      Can't find the file HISTORY.DAT.");
  EXPECT_EQ(keys.keysLeft(), 0u);
}

// The request screens on their own.
struct RequestTest : ::testing::Test {
  ScriptedFrontEnd keys;
  Console console{keys};
  PredictionRequest request;
  bool run() {
    try {
      flow::askRequest(console, request);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
};

TEST_F(RequestTest, DateChecksAndMessages) {
  keys.line("12,31,95");
  keys.line("13,1,1995");
  keys.line("1,0,1995");
  keys.line("1,15");
  EXPECT_FALSE(run());
  const auto& shots = keys.snapshots();
  // The wait before the second answer shows the four-digit message, with the answer cleared.
  const std::size_t afterFirst = std::string("12,31,95\r").size();
  ASSERT_GT(shots.size(), afterFirst);
  EXPECT_EQ(shots[afterFirst].text(10, 18, 33), "PLEASE ENTER THE FOUR-DIGIT YEAR!");
  EXPECT_EQ(shots[afterFirst].text(8, 26, 42), "the prediction  (mm,dd,yyyy): " + std::string(12, ' '));
  const std::size_t afterSecond = afterFirst + std::string("13,1,1995\r").size();
  EXPECT_EQ(shots[afterSecond].text(10, 18, 52), "       PLEASE REENTER THE DATE!                     ");
  const Snapshot& last = keys.last();
  EXPECT_EQ(last.text(9, 1, 15), "Redo from start");
  EXPECT_EQ(last.text(10, 1, 30), "the prediction  (mm,dd,yyyy): ");
}

TEST_F(RequestTest, DaysAreRefusedOutsideOneToThirtyOneAndRounded) {
  keys.line("2,29,1995");
  for (const char* refused : {"0", "32", "0.6", "", "31.4"}) keys.line(refused);
  keys.line("2.5");
  keys.keys("qM");
  ASSERT_TRUE(run());
  EXPECT_EQ(request.startMonth, 2);
  EXPECT_EQ(request.startDay, 29);
  EXPECT_EQ(request.startYearText, "1995");
  EXPECT_EQ(request.startYear, 1995);
  EXPECT_EQ(request.dayCount, 2);
  EXPECT_EQ(request.unit, HeightUnit::metres);
  EXPECT_EQ(request.unitText, "mtr");
  EXPECT_FLOAT_EQ(metresFactor(request.unit), 0.3048f);
  // The unit question as it stood while waiting for its key.
  const Snapshot& unit = keys.snapshots()[keys.snapshots().size() - 2];
  EXPECT_EQ(unit.row(10).substr(15, 40), "For how many days   (Not more than 31)? ");
  EXPECT_EQ(unit.text(10, 56, 4), "2.5 ");
  EXPECT_EQ(unit.text(12, 16, 43), "Do you want the display in feet (press <f>)");
  EXPECT_EQ(unit.text(13, 35, 26), "or in meters (press <m>)? ");
}

TEST_F(RequestTest, YearOfFourCharactersAndFeet) {
  keys.line("7,4,0095");
  keys.line("30.6");
  keys.keys("f");
  ASSERT_TRUE(run());
  EXPECT_EQ(request.startYear, 95);
  EXPECT_EQ(request.dayCount, 31);
  EXPECT_EQ(request.unitText, "ft");
}

TEST_F(RequestTest, DaysThatRunPastTheLastYearAreRefusedWithTheDate) {
  keys.line("12,31,32767");
  keys.line("2");  // 1 January of the year after 32767
  const std::size_t refusal = keys.snapshots().size() + std::string("12,31,32767\r2\r").size();
  keys.line("12,30,32767");
  keys.line("2");  // ends on 31 December 32767
  keys.keys("f");
  ASSERT_TRUE(run());
  EXPECT_EQ(request.startDay, 30);
  EXPECT_EQ(request.startYear, 32767);
  EXPECT_EQ(request.dayCount, 2);
  // The date was asked again with the reenter message in place of the days row.
  const Snapshot& again = keys.snapshots().at(refusal);
  EXPECT_EQ(again.text(8, 26, 42), "the prediction  (mm,dd,yyyy): " + std::string(12, ' '));
  EXPECT_EQ(again.row(10), std::string(17, ' ') + "       PLEASE REENTER THE DATE!" + std::string(32, ' '));
  EXPECT_EQ(again.cursorRow, 8);
  EXPECT_EQ(again.cursorColumn, 56);
}

TEST(RequestYears, LastRequestedDayStaysInTheLastYear) {
  struct Case { std::int16_t month, day, year; std::int16_t days; bool accepted; };
  const Case cases[] = {
      {12, 31, 32767, 1, true},  {12, 31, 32767, 2, false}, {12, 1, 32767, 31, true},
      {12, 2, 32767, 31, false}, {11, 30, 32767, 31, true}, {12, 31, 32766, 31, true},
      {2, 30, 32767, 31, true},  // a day past the month's end just begins the next month
  };
  for (const Case& c : cases) {
    ScriptedFrontEnd keys;
    Console console{keys};
    keys.line(std::to_string(c.month) + "," + std::to_string(c.day) + "," + std::to_string(c.year));
    keys.line(std::to_string(c.days));
    keys.keys("f");
    PredictionRequest request;
    bool accepted = true;
    try {
      flow::askRequest(console, request);
    } catch (const ScriptExhausted&) {
      accepted = false;  // asked for the date again
    }
    EXPECT_EQ(accepted, c.accepted) << c.month << "," << c.day << "," << c.year << " for " << c.days;
  }
}

}  // namespace
}  // namespace zorval
