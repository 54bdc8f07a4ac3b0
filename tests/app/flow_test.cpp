#include "app/app.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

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
  EXPECT_EQ(keys.snapshots()[0].rows(1, 25), R"(


                       ZORVAL

                            Version: 2.4

                                 Written by

                             the ZORVAL authors




    ***********************************************************************
    *  Tidal data from public sources: NOAA (public domain), TICON-4 and  *
    *  Kartverket (CC BY 4.0), converted for this program by its authors; *
    *  see data/README.md for the full attributions and licences.         *
    *  The predictions are estimates. They are NOT FOR NAVIGATION, and    *
    *  they come with no warranty of any kind.                            *
    ***********************************************************************



                        Press <ENTER> to continue......
)");
  EXPECT_EQ(keys.beeps(), 1);

  const Snapshot& menu = keys.snapshots()[2];
  EXPECT_EQ(menu.rows(1, 25), R"(



         Do you want to:    (1) Put predictions on a diskfile
                         or (2) Display a diskfile

              Enter your choice,
              press <ENTER> to continue,
              or press <X> to exit:
)");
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
  EXPECT_EQ(shots[1].text(4, 10, 15), "Do you want to:");
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(shots[i].page, shots[1].page) << "key " << i << " changed nothing";
  EXPECT_EQ(shots[5].rows(1, 25), R"(









                 Do you want to do another prediction (y/n)?
)");
  EXPECT_EQ(shots[7].text(3, 24, 6), "ZORVAL") << "y starts again at the title screen";
  EXPECT_EQ(keys.beeps(), 2);
}

TEST_F(ProgramTest, FileNamePromptForKeyOne) {
  ScriptedFrontEnd keys;
  keys.keys("\r1");
  EXPECT_EQ(runWith(keys), -1);
  EXPECT_EQ(keys.last().rows(1, 25), R"(



         Do you want to:    (1) Put predictions on a diskfile
                         or (2) Display a diskfile

              Enter your choice,
              press <ENTER> to continue,
              or press <X> to exit:

         Please enter a filename
              (including path & extension):
)");
}

TEST(Program, WithoutHistoryOnlyEnterEndsIt) {
  WorkDirectory dir;
  ScriptedFrontEnd keys;
  keys.keys("x \r");
  EXPECT_NE(runWith(keys), 0);
  ASSERT_EQ(keys.snapshots().size(), 3u);
  EXPECT_EQ(keys.snapshots()[0].rows(8, 15), R"(
                ╔═════════════════════════════════════════════╗
                ║      Can't find the file HISTORY.DAT.       ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)");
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
  EXPECT_EQ(shots[afterFirst].rows(1, 25), R"(






               Enter the start date for
                         the prediction  (mm,dd,yyyy):

                 PLEASE ENTER THE FOUR-DIGIT YEAR!
)");
  const std::size_t afterSecond = afterFirst + std::string("13,1,1995\r").size();
  ASSERT_GT(shots.size(), afterSecond);
  EXPECT_EQ(shots[afterSecond].rows(1, 25), R"(






               Enter the start date for
                         the prediction  (mm,dd,yyyy):

                        PLEASE REENTER THE DATE!
)");
  // A line of one number is refused by the line input, which asks again below.
  EXPECT_EQ(keys.last().rows(9, 10, 1, 30), R"(
Redo from start
the prediction  (mm,dd,yyyy):
)");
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
  EXPECT_EQ(keys.snapshots()[keys.snapshots().size() - 2].rows(1, 25), R"(






               Enter the start date for
                         the prediction  (mm,dd,yyyy): 2,29,1995

               For how many days   (Not more than 31)? 2.5

               Do you want the display in feet (press <f>)
                                  or in meters (press <m>)?
)");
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
  EXPECT_EQ(again.rows(1, 25), R"(






               Enter the start date for
                         the prediction  (mm,dd,yyyy):

                        PLEASE REENTER THE DATE!
)");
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
