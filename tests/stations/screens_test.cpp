// The selection screens on a small made-up catalogue (tests/stations/fixtures): every screen as
// a picture of its rows, and the ways from the region question to the details screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/stored_files.h"
#include "stations/selection.h"
#include "tests/support/scripted.h"
#include "tests/support/workdir.h"
#include "traps/control.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

// A screen row: `text` from `column`, blanks around it, 80 characters.
std::string at(int column, const std::string& text) {
  std::string row = std::string(column - 1, ' ') + text;
  row.resize(80, ' ');
  return row;
}
enum class Ending { returned, keysRanOut, programEnded };

struct SelectionTest : ::testing::Test {
  WorkDirectory dir;
  ScriptedFrontEnd keys;
  Console console{keys};
  flow::StationFileDialogs dialogs{console};  // what the program's flow does with a file problem
  HeightUnit unit = HeightUnit::feet;
  std::string stationName;  // the station chosen last, as the request holds it
  HistoryRecord history{2, "3", "PORT ALPHA", 2};
  std::optional<StationChoice> choice;
  std::string historyBefore;

  SelectionTest() {
    setUpSubregionNames();
    dir.copyFrom(ZORVAL_SOURCE_DIR "/tests/stations/fixtures");
    historyBefore = dir.read("HISTORY.DAT");
    stationName = history.stationName;
  }

  void useHistory(std::int16_t region, std::string subregion, std::string name, std::int16_t position) {
    history = HistoryRecord{region, std::move(subregion), std::move(name), position};
    stationName = history.stationName;
  }

  void useMetres() {
    unit = HeightUnit::metres;
  }

  Ending run() {
    try {
      choice = selectStation(console, unit, stationName, history, dialogs);
      return Ending::returned;
    } catch (const ScriptExhausted&) {
      return Ending::keysRanOut;
    } catch (const EndProgram&) {
      return Ending::programEnded;
    }
  }

  // The last snapshot for which `test` holds.
  const Snapshot* lastWhere(const std::function<bool(const Snapshot&)>& test) const {
    const auto& shots = keys.snapshots();
    for (auto it = shots.rbegin(); it != shots.rend(); ++it)
      if (test(*it)) return &*it;
    return nullptr;
  }
  // The last snapshot showing `text` at a row and column.
  const Snapshot* showing(int row, int column, const std::string& text) const {
    return lastWhere([&](const Snapshot& s) { return s.text(row, column, text.size()) == text; });
  }
};

// --- Region, subregion and method menus ---

TEST_F(SelectionTest, YesYesGoesStraightToTheMethodMenu) {
  keys.keys("q");
  keys.key(extendedKey(keycode::pageDown));
  keys.keys("Yzy04a");  // z, 0, 4 and a are ignored
  EXPECT_EQ(run(), Ending::keysRanOut);

  // The region question alone, then the subregion question and the method menu below it.
  EXPECT_EQ(keys.snapshots().front().rows(1, 25), R"(

         You have five major regions to choose from:

       (1) Europe and West Cost of Africa (incl Mediterranean)
       (2) East Coast, North America (Exc. Florida)
       (3) Florida, Caribbean, East Coast of South America
       (4) West Coast, North and South America (incl coastal Isl. and Hawaii)
       (5) Central and Western Pacific and Indian Ocean

         The last prediction was in Region ( 2 ).
         Is this the one to use? (y/n)
)");
  const Snapshot& menu = keys.last();
  EXPECT_EQ(menu.rows(1, 25), R"(

         You have five major regions to choose from:

       (1) Europe and West Cost of Africa (incl Mediterranean)
       (2) East Coast, North America (Exc. Florida)
       (3) Florida, Caribbean, East Coast of South America
       (4) West Coast, North and South America (incl coastal Isl. and Hawaii)
       (5) Central and Western Pacific and Indian Ocean

         The last prediction was in Region ( 2 ).
         Is this the one to use? (y/n)

         Specifically, (3) Maine - New Hampshire
         Is this still valid? (y/n)

  How do you want to select the station?

       (1) The station last used: PORT ALPHA
       (2) From a listing
       (3) Find a station in the vicinity

         Your choice?
)");
  EXPECT_EQ(menu.cursorRow, 23);
  EXPECT_EQ(menu.cursorColumn, 1);
  EXPECT_EQ(keys.snapshots().size(), 9u) << "one wait per key: none of the ignored keys moved on";
}

TEST_F(SelectionTest, KeysTypedAheadDoNotAnswerTheSubregionQuestion) {
  keys.burst("yy1");  // in one burst at the region question
  keys.keys("n");     // typed once "Is this still valid?" stands
  EXPECT_EQ(run(), Ending::keysRanOut);
  EXPECT_EQ(keys.keysDiscarded(), 2u);
  const Snapshot* question = showing(14, 10, "Is this still valid? (y/n)");
  ASSERT_NE(question, nullptr) << "the question waited for a key of its own";
  EXPECT_EQ(keys.last().row(3), at(8, "These are the various subregions:")) << "n answered it, not the y typed ahead";
}

TEST_F(SelectionTest, YesThenNoShowsTheSubregionsOfTheStoredRegion) {
  keys.keys("yN");
  EXPECT_EQ(run(), Ending::keysRanOut);
  const Snapshot& screen = keys.last();
  EXPECT_EQ(screen.rows(1, 25), R"(


       These are the various subregions:


           (1) Greenland - Newfoundland
           (2) Canada
           (3) Maine - New Hampshire
           (4) Massachussets-Connecticut
           (5) New York
           (6) New Jersey-Delaware
           (7) Chesapeake Bay
           (8) North Carolina
           (9) South Carolina-Georgia

     Your Choice?
)");
  EXPECT_EQ(screen.cursorRow, 16);
  EXPECT_EQ(screen.cursorColumn, 19);
}

TEST_F(SelectionTest, NoAsksForTheRegionRefusingAnswersOutsideOneToFive) {
  keys.key("n");
  keys.line("7");
  keys.line("0");
  keys.line("3");
  keys.line("1");
  EXPECT_EQ(run(), Ending::keysRanOut);

  // The prompt follows a blank row below the question; 7 and 0 were refused and asked again.
  const Snapshot* answered = showing(15, 1, "               Your Choice? 3");
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->rows(11, 16), R"(
         Is this the one to use? (y/n)

               Your Choice? 7
               Your Choice? 0
               Your Choice? 3
)");
  // The subregions of region 3 on a cleared screen, the method menu below them.
  EXPECT_EQ(keys.last().rows(1, 25), R"(


       These are the various subregions:


           (1) Florida
           (2) Gulf Coast (Alabama - Texas)
           (3) Mexico to Venezuela
           (4) Caribbean Islands
           (5) East Coast, South America





     Your Choice? 1

  How do you want to select the station?

       (1) The station last used: PORT ALPHA
       (2) From a listing
       (3) Find a station in the vicinity

         Your choice?
)");
}

// --- Substation list file ---

TEST_F(SelectionTest, MissingOrUnsafeListFileShowsTheDialogAndEnds) {
  // A list that an answer with "/" and ".." would reach if it were followed.
  dir.write("SUBSTA/SUBREG.2x/keep", "");
  dir.write("LIST", "1,\"ESCAPED\"\r\n\"R\",1,2,3,4,5\r\n6,7,8,9,10\r\n11,12,13,14\r\n0,\"\"\r\n");
  dir.makeFifo("SUBSTA/SUBREG.20");  // a list that is no regular file is refused unread
  struct Case {
    std::string answer;
    std::string dialog;
  };
  const Case cases[] = {
      {"9", R"(







                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory SUBSTA or   ║
                 ║            the file SUBREG.29.            ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║                SUBREG.29                  ║
                 ║          is in this subdirectory.         ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)"},
      {"0", R"(







                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory SUBSTA or   ║
                 ║            the file SUBREG.20.            ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║                SUBREG.20                  ║
                 ║          is in this subdirectory.         ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)"},
      {"x/../../LIST", R"(







                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory SUBSTA or   ║
                 ║            the file SUBREG.2x/../../LIST. ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║                SUBREG.2x/../../LIST       ║
                 ║          is in this subdirectory.         ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)"},
  };
  for (const Case& c : cases) {
    ScriptedFrontEnd caseKeys;
    Console caseConsole{caseKeys};
    caseKeys.keys("yn");
    caseKeys.line(c.answer);
    caseKeys.keys("2 \r");  // the dialog waits for ENTER only
    HistoryRecord caseHistory = history;
    bool ended = false;
    try {
      flow::StationFileDialogs caseDialogs(caseConsole);
      selectStation(caseConsole, unit, stationName, caseHistory, caseDialogs);
    } catch (const EndProgram& end) {
      ended = true;
      EXPECT_NE(end.status, 0);
    }
    EXPECT_TRUE(ended) << c.answer;
    // Shown while the list is read: row 10 of a cleared screen.
    EXPECT_EQ(caseKeys.presented().rows(1, 25), R"(









                                 PLEASE WAIT
)") << c.answer;
    ASSERT_GE(caseKeys.snapshots().size(), 2u);
    const Snapshot& dialog = caseKeys.snapshots()[caseKeys.snapshots().size() - 2];
    EXPECT_EQ(dialog.rows(1, 25), c.dialog) << c.answer;
    EXPECT_EQ(caseKeys.last().page, dialog.page) << "the space was ignored";
    EXPECT_EQ(caseKeys.keysLeft(), 0u);
  }
}

TEST_F(SelectionTest, ListThatCannotBeReadNamesTheFileAndStation) {
  useHistory(2, "8", "GOOD ONE", 1);
  keys.keys("yy1\r");
  EXPECT_EQ(run(), Ending::programEnded);
  ASSERT_GE(keys.snapshots().size(), 1u);
  EXPECT_EQ(keys.last().rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║ The station list cannot be read:            ║
                ║ SUBSTA\SUBREG.28                            ║
                ║ Station 2, item 7: not a number             ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)");
}

// --- Listing browser ---

TEST_F(SelectionTest, ListingOfEighteenStationsHasItsEndOnPageOne) {
  useHistory(2, "5", "STATION 03", 3);
  keys.keys("yy2");
  keys.key(extendedKey(keycode::pageUp));    // nothing: page 0
  keys.key(extendedKey(keycode::pageDown));  // page 1: the end alone
  keys.key(extendedKey(keycode::pageDown));  // nothing: the end is shown
  keys.key(extendedKey(keycode::pageUp));    // page 0 again
  EXPECT_EQ(run(), Ending::keysRanOut);
  const auto& shots = keys.snapshots();
  ASSERT_EQ(shots.size(), 8u);

  // A full page has no end line.
  const Snapshot& page0 = shots[3];
  EXPECT_EQ(page0.rows(1, 25), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________
    1    STATION 01                             REF25      +41:01  - 71:01
    2    STATION 02                             REF25      +41:02  - 71:02
    3    STATION 03                             REF25      +41:03  - 71:03
    4    STATION 04                             REF25      +41:04  - 71:04
    5    STATION 05                             REF25      +41:05  - 71:05
    6    STATION 06                             REF25      +41:06  - 71:06
    7    STATION 07                             REF25      +41:07  - 71:07
    8    STATION 08                             REF25      +41:08  - 71:08
    9    STATION 09                             REF25      +41:09  - 71:09
   10    STATION 10                             REF25      +41:10  - 71:10
   11    STATION 11                             REF25      +41:11  - 71:11
   12    STATION 12                             REF25      +41:12  - 71:12
   13    STATION 13                             REF25      +41:13  - 71:13
   14    STATION 14                             REF25      +41:14  - 71:14
   15    STATION 15                             REF25      +41:15  - 71:15
   16    STATION 16                             REF25      +41:16  - 71:16
   17    STATION 17                             REF25      +41:17  - 71:17
   18    STATION 18                             REF25      +41:18  - 71:18

         Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.
)");
  EXPECT_EQ(shots[4].page, page0.page) << "PgUp on page 0 changes nothing";

  const Snapshot& page1 = shots[5];
  EXPECT_EQ(page1.rows(1, 25), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________

                     ********* End of list *********

















         Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.
)");
  EXPECT_EQ(shots[6].page, page1.page) << "PgDn at the end changes nothing";
  EXPECT_EQ(shots[7].page, page0.page) << "PgUp from page 1 shows page 0";
}

TEST_F(SelectionTest, ListingOfTwentyStationsAndBack) {
  useHistory(2, "6", "TWENTY 01", 1);
  keys.keys("yy2");
  keys.key(extendedKey(keycode::pageDown));
  keys.key(extendedKey(keycode::pageUp));
  EXPECT_EQ(run(), Ending::keysRanOut);
  const auto& shots = keys.snapshots();
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_EQ(shots[3].rows(5, 23), R"(
    1    TWENTY 01                              REF26      +39:01  - 74:01
    2    TWENTY 02                              REF26      +39:02  - 74:02
    3    TWENTY 03                              REF26      +39:03  - 74:03
    4    TWENTY 04                              REF26      +39:04  - 74:04
    5    TWENTY 05                              REF26      +39:05  - 74:05
    6    TWENTY 06                              REF26      +39:06  - 74:06
    7    PORT ALPHA                             REF26      +39:07  - 74:07
    8    TWENTY 08                              REF26      +39:08  - 74:08
    9    TWENTY 09                              REF26      +39:09  - 74:09
   10    TWENTY 10                              REF26      +39:10  - 74:10
   11    TWENTY 11                              REF26      +39:11  - 74:11
   12    TWENTY 12                              REF26      +39:12  - 74:12
   13    TWENTY 13                              REF26      +39:13  - 74:13
   14    TWENTY 14                              REF26      +39:14  - 74:14
   15    TWENTY 15                              REF26      +39:15  - 74:15
   16    TWENTY 16                              REF26      +39:16  - 74:16
   17    TWENTY 17                              REF26      +39:17  - 74:17
   18    TWENTY 18                              REF26      +39:18  - 74:18
)");
  EXPECT_EQ(shots[4].rows(1, 25), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________
   19    TWENTY 19                              REF26      +39:19  - 74:19
   20    TWENTY 20                              REF26      +39:20  - 74:20

                     ********* End of list *********















         Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.
)");
  EXPECT_EQ(shots[5].page, shots[3].page) << "PgUp shows page 0 again";
}

TEST_F(SelectionTest, EmptyListShowsOnlyItsEnd) {
  useHistory(2, "7", "NONE", 1);
  keys.keys("yy1");  // method 1 finds no such station and goes to the listing
  keys.key(extendedKey(keycode::pageDown));
  keys.key(extendedKey(keycode::pageUp));
  keys.key("s");  // nothing to select: S does nothing, so the user is not held at its prompt
  keys.key("x");
  EXPECT_EQ(run(), Ending::returned);
  EXPECT_FALSE(choice.has_value()) << "X leaves the selection";
  const auto& shots = keys.snapshots();
  ASSERT_EQ(shots.size(), 7u);
  EXPECT_EQ(shots[6].page, shots[3].page) << "S shows no prompt";
  EXPECT_EQ(shots[3].rows(1, 25), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________

                     ********* End of list *********

















         Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.
)");
  EXPECT_EQ(shots[4].page, shots[3].page);
  EXPECT_EQ(shots[5].page, shots[3].page);
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyBefore);
  EXPECT_EQ(console.windowTop(), 1) << "the whole screen is the window again";
  EXPECT_EQ(console.windowBottom(), 25);
}

TEST_F(SelectionTest, ListingPiecesAndASelectionThatNamesNoStation) {
  keys.keys("yy2s");
  keys.line("");     // asks again
  keys.line("abc");  // no number: position 0
  keys.line("0");
  keys.line("10");   // after the last station
  keys.line("301");
  keys.line("1");
  EXPECT_EQ(run(), Ending::keysRanOut);

  // Positions with a zero part and a station without a position.
  EXPECT_EQ(keys.snapshots()[3].rows(1, 25), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________
    1    HARBOR ONE                             REFA       +44:30  - 68:10
    2    PORT ALPHA                             REFB       +43:05  - 70:15
    3    DASH POINT                             REFA       +44:00  - 69:00
    4    LOW DASH                               REFA       +44:10  - 68:50
    5    NOTE FORTY-TWO                         REFA       +44:20  - 68:40
    6    NOTE FIFTY                             REFA       +44:20  - 68:40
    7    ZERO POINT                             REFC       - 0:30  -  0:30
    8    NO POSITION                            REFC
    9    SMITH COVE, EAST                       REFB       +43:15  - 70:05

                     ********* End of list *********








         Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.
)");

  // Every answer is asked for at row 25, column 12, on a cleared row.
  int prompts = 0;
  for (const Snapshot& s : keys.snapshots()) {
    if (s.cursorRow == 25 && s.cursorColumn == 46) {
      ++prompts;
      EXPECT_EQ(s.row(25), at(12, "Enter the ID # of your selection: "));
    }
  }
  EXPECT_EQ(prompts, 6) << "one fresh prompt per answer";
  EXPECT_EQ(keys.last().row(2), at(20, "Selected Station: HARBOR ONE"));
}

// --- Details screen and notes ---

TEST_F(SelectionTest, NewChoiceFromTheListingIsRecordedAndConfirmed) {
  keys.keys("yy2S");
  keys.line("1");
  keys.key("y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_TRUE(choice.has_value());

  EXPECT_EQ(keys.last().rows(1, 25), R"(

                   Selected Station: HARBOR ONE

         Latitude:     +44 Deg 30 min     Longitude:    -68 Deg 10 min

         Reference Station:   REFA

         Time diff. hi water:  -1 Hrs +20 min
         Time diff. lo water:  +0 Hrs -20 min

         Difference hi water:  *0.95   +0.3 ft
         Difference lo water:  *1.00   +1.0 ft

         Tabulated Times    :  UTC  -5.0 Hours

   High water times at HARBOR ONE are approximate.


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)");

  EXPECT_EQ(choice->regionNumber, 2);
  EXPECT_EQ(choice->subregionAnswer, "3");
  EXPECT_EQ(choice->subregionText, "(3) Maine - New Hampshire");
  EXPECT_EQ(choice->selectedPosition, 1);
  EXPECT_EQ(choice->station.referenceName, "REFA");
  EXPECT_EQ(choice->corrections.highWaterTimeDifference, -80);
  EXPECT_EQ(choice->corrections.lowWaterTimeDifference, -20);
  EXPECT_EQ(choice->corrections.highWaterRatio, 95);
  EXPECT_EQ(choice->corrections.highWaterOffset, 3);
  EXPECT_EQ(choice->corrections.lowWaterOffset, 10);
  EXPECT_FLOAT_EQ(choice->corrections.timeZoneHours, 5.0f);

  const HistoryRecord expected{2, "3", "HARBOR ONE", 1};
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(expected));
  EXPECT_EQ(history.stationName, "HARBOR ONE");
  EXPECT_EQ(history.stationPosition, 1);
  EXPECT_EQ(stationName, "HARBOR ONE");
}

TEST_F(SelectionTest, DetailsRowsOfEachKindOfStation) {
  struct Case {
    const char* what;
    int position;
    bool metres;
    std::string rows;  // the whole screen
    std::int16_t highTime, lowTime, highOffset, lowOffset;
  };
  const Case cases[] = {
      {"high-water time not available", 3, false, R"(

                   Selected Station: DASH POINT

         Latitude:     +44 Deg  0 min     Longitude:    -69 Deg  0 min

         Reference Station:   REFA

         Time diff. hi water:  --     --
         Time diff. lo water:  +1 Hrs  +0 min

         Difference hi water:  *1.10   +0.2 ft
         Difference lo water:  *0.90   -0.1 ft

         Tabulated Times    :  UTC  -5.0 Hours

         Dashes indicate unreliable, unknown or inapplicable data.


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", 1111, 60, 2, -1},
      {"low-water difference not available", 4, false, R"(

                   Selected Station: LOW DASH

         Latitude:     +44 Deg 10 min     Longitude:    -68 Deg 50 min

         Reference Station:   REFA

         Time diff. hi water:  +0 Hrs +10 min
         Time diff. lo water:  +0 Hrs +15 min

         Difference hi water:  *1.00   +0.2 ft
         Difference lo water:  -----  -----

         Tabulated Times    :  UTC  -5.0 Hours

         Dashes indicate unreliable, unknown or inapplicable data.


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", 10, 15, 2, 1111},
      {"note 42 of a file of 50", 5, false, R"(

                   Selected Station: NOTE FORTY-TWO

         Latitude:     +44 Deg 20 min     Longitude:    -68 Deg 40 min

         Reference Station:   REFA

         Time diff. hi water:  +0 Hrs  +0 min
         Time diff. lo water:  +0 Hrs  +0 min

         Difference hi water:  *1.00   +0.0 ft
         Difference lo water:  *1.00   +0.0 ft

         Tabulated Times    :  UTC  -5.0 Hours

   Note forty-two.


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", 0, 0, 0, 0},
      {"note 50 lies beyond the notes table: no note and the question two rows higher", 6, false,
       R"(

                   Selected Station: NOTE FIFTY

         Latitude:     +44 Deg 20 min     Longitude:    -68 Deg 40 min

         Reference Station:   REFA

         Time diff. hi water:  +0 Hrs  +0 min
         Time diff. lo water:  +0 Hrs  +0 min

         Difference hi water:  *1.00   +0.0 ft
         Difference lo water:  *1.00   +0.0 ft

         Tabulated Times    :  UTC  -5.0 Hours


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", 0, 0, 0, 0},
      {"metres", 1, true, R"(

                   Selected Station: HARBOR ONE

         Latitude:     +44 Deg 30 min     Longitude:    -68 Deg 10 min

         Reference Station:   REFA

         Time diff. hi water:  -1 Hrs +20 min
         Time diff. lo water:  +0 Hrs -20 min

         Difference hi water:  *0.95   +0.1 mtr
         Difference lo water:  *1.00   +0.3 mtr

         Tabulated Times    :  UTC  -5.0 Hours

   High water times at HARBOR ONE are approximate.


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", -80, -20, 3, 10},
      {"zero position and zone", 7, false, R"(

                   Selected Station: ZERO POINT

         Latitude:      +0 Deg %-30 min     Longitude:     +0 Deg %-30 min

         Reference Station:   REFC

         Time diff. hi water:  +0 Hrs  +0 min
         Time diff. lo water:  +0 Hrs  +0 min

         Difference hi water:  *1.00   +0.0 ft
         Difference lo water:  *1.00   +0.0 ft

         Tabulated Times    :  UTC  +0.0 Hours


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFrontEnd caseKeys;
    Console caseConsole{caseKeys};
    const HeightUnit caseUnit = c.metres ? HeightUnit::metres : unit;
    std::string caseStationName = stationName;
    HistoryRecord caseHistory = history;
    caseKeys.keys("yy2s");
    caseKeys.line(std::to_string(c.position));
    caseKeys.keys("?y");
    flow::StationFileDialogs caseDialogs(caseConsole);
    const auto result = selectStation(caseConsole, caseUnit, caseStationName, caseHistory, caseDialogs);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(caseKeys.last().rows(1, 25), c.rows);
    EXPECT_EQ(result->corrections.highWaterTimeDifference, c.highTime);
    EXPECT_EQ(result->corrections.lowWaterTimeDifference, c.lowTime);
    EXPECT_EQ(result->corrections.highWaterOffset, c.highOffset);
    EXPECT_EQ(result->corrections.lowWaterOffset, c.lowOffset);
  }
}

TEST_F(SelectionTest, NoteBeyondTheItemsOfTheNotesFileKeepsItsRows) {
  dir.write("NOTES.2", "One\r\nTwo\r\n");  // station 5 refers to note 42
  keys.keys("yy2s");
  keys.line("5");
  keys.keys("?y");
  ASSERT_EQ(run(), Ending::returned);
  // The empty note on row 16; the question where a note would put it.
  EXPECT_EQ(keys.last().rows(14, 21), R"(
         Tabulated Times    :  UTC  -5.0 Hours




         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)");
}

TEST_F(SelectionTest, NotesFileThatIsNoRegularFileEndsTheProgram) {
  dir.makeFifo("NOTES.3");
  useHistory(3, "1", "UNNOTED", 2);
  keys.keys("yy2s");
  keys.line("1");  // NOTED refers to note 1
  keys.keys("x\r");
  EXPECT_EQ(run(), Ending::programEnded);
  ASSERT_GE(keys.snapshots().size(), 2u);
  EXPECT_EQ(keys.snapshots()[keys.snapshots().size() - 2].rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║       Can't find the file NOTES.3.          ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)");
}

TEST_F(SelectionTest, NoNoteOpensNoNotesFileAndAMissingOneEndsTheProgram) {
  // Region 3 has no notes file.
  useHistory(3, "1", "UNNOTED", 2);
  keys.keys("yy1");  // the last-used station, which has no note
  keys.keys("n");    // back to the method menu
  keys.keys("2s");
  keys.line("1");    // NOTED refers to note 1
  keys.keys("x\r");
  EXPECT_EQ(run(), Ending::programEnded);

  // No note: the question follows on row 17.
  const Snapshot* unnoted = showing(2, 20, "Selected Station: UNNOTED");
  ASSERT_NE(unnoted, nullptr);
  EXPECT_EQ(unnoted->rows(1, 25), R"(

                   Selected Station: UNNOTED

         Latitude:     +25 Deg 30 min     Longitude:    -80 Deg 10 min

         Reference Station:   REF31

         Time diff. hi water:  +0 Hrs  +0 min
         Time diff. lo water:  +0 Hrs  +0 min

         Difference hi water:  *1.00   +0.0 ft
         Difference lo water:  *1.00   +0.0 ft

         Tabulated Times    :  UTC  -5.0 Hours


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)");

  const Snapshot* menu = showing(2, 1, "  How do you want to select the station?");
  ASSERT_NE(menu, nullptr) << "n shows the method menu on a cleared screen";
  EXPECT_EQ(menu->rows(1, 25), R"(

  How do you want to select the station?

       (1) The station last used: UNNOTED
       (2) From a listing
       (3) Find a station in the vicinity

         Your choice?
)");

  const Snapshot& dialog = keys.snapshots()[keys.snapshots().size() - 2];
  EXPECT_EQ(dialog.rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║       Can't find the file NOTES.3.          ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)");
  EXPECT_EQ(keys.last().page, dialog.page) << "x was ignored by the dialog";
  // The new choice was remembered before its details were shown.
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{3, "1", "NOTED", 1}));
}

// --- The last-used station ---

TEST_F(SelectionTest, LastUsedStationLeavesTheHistoryAsItWas) {
  keys.keys("yy1y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(keys.last().rows(1, 25), R"(

                   Selected Station: PORT ALPHA

         Latitude:     +43 Deg  5 min     Longitude:    -70 Deg 15 min

         Reference Station:   REFB

         Time diff. hi water:  +0 Hrs +30 min
         Time diff. lo water:  +0 Hrs +45 min

         Difference hi water:  *1.00   +0.0 ft
         Difference lo water:  *1.00   +0.0 ft

         Tabulated Times    :  UTC  -4.0 Hours


         Do you want to continue with this station? (y/n):
         (Press <X> to exit)
)");
  EXPECT_EQ(choice->selectedPosition, 2);
  EXPECT_EQ(choice->station.name, "PORT ALPHA");
  EXPECT_EQ(choice->corrections.lowWaterTimeDifference, 45);
  EXPECT_FLOAT_EQ(choice->corrections.timeZoneHours, 4.0f);
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyBefore) << "byte for byte";
}

TEST_F(SelectionTest, LastUsedStationInAnotherSubregionIsFoundByName) {
  // PORT ALPHA is position 2 of SUBREG.23 but position 7 of SUBREG.26; position 2 there
  // holds another station.
  keys.keys("yn");
  keys.line("6");
  keys.keys("1y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->selectedPosition, 7);
  EXPECT_EQ(choice->station.referenceName, "REF26");
  EXPECT_EQ(choice->subregionAnswer, "6");
  EXPECT_EQ(keys.last().row(4), at(10, "Latitude:     +39 Deg  7 min     Longitude:    -74 Deg  7 min"));
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyBefore);
}

TEST_F(SelectionTest, LastUsedStationMissingFromTheListOpensTheListing) {
  keys.keys("yn");
  keys.line("5");
  keys.keys("1s");
  keys.line("4");
  keys.key("y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_NE(showing(1, 28, "Table of Substations"), nullptr);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->station.name, "STATION 04");
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{2, "5", "STATION 04", 4}))
      << "a choice from the listing is a new choice";
}

TEST_F(SelectionTest, DecliningAndChoosingAgainRewritesTheHistoryEachTime) {
  keys.keys("yy2s");
  keys.line("1");
  keys.keys("n");  // method menu: the station last used is now HARBOR ONE
  keys.keys("2s");
  keys.line("4");
  keys.keys("X");
  EXPECT_EQ(run(), Ending::returned);
  EXPECT_FALSE(choice.has_value()) << "X on the details screen leaves the selection";
  ASSERT_NE(showing(4, 8, "(1) The station last used: HARBOR ONE"), nullptr);
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{2, "3", "LOW DASH", 4}))
      << "the last choice stays, also after X";
  EXPECT_EQ(stationName, "LOW DASH");
}

// --- Vicinity search ---

struct VicinityCase {
  const char* what;
  const char* latitude;
  const char* longitude;
  bool found;          // false: none was found, and ENTER opens the listing
  std::string result;  // rows 6 to 25 before the answer that follows the list
};

TEST_F(SelectionTest, VicinitySearchBoxes) {
  const VicinityCase cases[] = {
      {"on a station", "40.00", "-70.00", true, R"(
                             Latitude    (+/-dd.mm): 40.00
                             Longitude  (+/-ddd.mm): -70.00

    1    ON SPOT                       +40 Deg   0 min    -70 Deg   0 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection:
)"},
      {"0.5 away is outside the narrow box; 0.6 only in the wide one", "20.00", "-50.00", true, R"(
                             Latitude    (+/-dd.mm): 20.00
                             Longitude  (+/-ddd.mm): -50.00

    2    HALF AWAY                     +20 Deg  30 min    -50 Deg   0 min
    3    SIX TENTHS                    +20 Deg  36 min    -50 Deg   0 min

       The stations listed are within appr. 60 miles.

       Enter the ID # of your selection:
)"},
      {"at 60 degrees the narrow box is two degrees of longitude wide, and the wide box is not searched", "60.00",
       "10.00", true, R"(
                             Latitude    (+/-dd.mm): 60.00
                             Longitude  (+/-ddd.mm): 10.00

    4    SIXTY EAST                    +60 Deg   0 min    +10 Deg  54 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection:
)"},
      {"across the date line from the east", "10.00", "179.48", true, R"(
                             Latitude    (+/-dd.mm): 10.00
                             Longitude  (+/-ddd.mm): 179.48

    6    DATELINE WEST                 +10 Deg   0 min   -179 Deg  54 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection:
)"},
      {"across the date line from the west", "-10.00", "-179.48", true, R"(
                             Latitude    (+/-dd.mm): -10.00
                             Longitude  (+/-ddd.mm): -179.48

    7    DATELINE EAST                 -10 Deg   0 min   +179 Deg  54 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection:
)"},
      {"40.3 is 40 degrees 30 minutes", "40.3", "30.00", true, R"(
                             Latitude    (+/-dd.mm): 40.3
                             Longitude  (+/-ddd.mm): 30.00

    8    NORTH OF ENTRY                +40 Deg  48 min    +30 Deg   0 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection:
)"},
      {"nothing near", "-80.00", "0.00", false, R"(
                             Latitude    (+/-dd.mm): -80.00
                             Longitude  (+/-ddd.mm): 0.00

         No stations found within appr. 60 miles.
         Press <ENTER> for a listing of possible stations
)"},
      {"unfilled positions are not stations", "0.00", "0.00", false, R"(
                             Latitude    (+/-dd.mm): 0.00
                             Longitude  (+/-ddd.mm): 0.00

         No stations found within appr. 60 miles.
         Press <ENTER> for a listing of possible stations
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFrontEnd caseKeys;
    Console caseConsole{caseKeys};
    HistoryRecord caseHistory{2, "4", "ON SPOT", 1};
    std::string caseStationName = stationName;
    caseKeys.keys("yy3");
    caseKeys.line(c.latitude);
    caseKeys.line(c.longitude);
    if (!c.found) caseKeys.line("");
    try {
      flow::StationFileDialogs caseDialogs(caseConsole);
      selectStation(caseConsole, unit, caseStationName, caseHistory, caseDialogs);
      ADD_FAILURE() << "the selection should wait for keys";
    } catch (const ScriptExhausted&) {
    }
    const auto& shots = caseKeys.snapshots();
    EXPECT_EQ(shots[3].rows(1, 7), R"(


         Observe the special input format for Latitude & Longitude.

         Enter your present position:
                             Latitude    (+/-dd.mm):
)");
    const Snapshot& result = c.found ? caseKeys.last() : shots[shots.size() - 2];
    EXPECT_EQ(result.rows(1, 5), shots[3].rows(1, 5));
    EXPECT_EQ(result.rows(6, 25), c.result);
    if (!c.found) {
      EXPECT_EQ(caseKeys.last().rows(1, 6), R"(
                           Table of Substations

  ID #       Substation                 Reference Station   Lat.     Long.
_______________________________________________________________________________
    1    ON SPOT                                REFV       +40:00  - 70:00
    2    HALF AWAY                              REFV       +20:30  - 50:00
)") << "the listing follows at page 0";
    }
  }
}

TEST_F(SelectionTest, VicinityLineFormatAndSelection) {
  useHistory(2, "4", "ON SPOT", 1);
  keys.keys("yy3");
  keys.line("-10.00");
  keys.line("-179.48");
  keys.line("0");   // names no station
  keys.line("42");  // an unfilled position
  keys.line("7");
  keys.key("y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_TRUE(choice.has_value());
  // 0 and 42 were asked again on the next row.
  const Snapshot* answered = showing(15, 1, "       Enter the ID # of your selection: 7");
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->rows(1, 25), R"(


         Observe the special input format for Latitude & Longitude.

         Enter your present position:
                             Latitude    (+/-dd.mm): -10.00
                             Longitude  (+/-ddd.mm): -179.48

    7    DATELINE EAST                 -10 Deg   0 min   +179 Deg  54 min

  The stations listed are within appr. 30 miles.

       Enter the ID # of your selection: 0
       Enter the ID # of your selection: 42
       Enter the ID # of your selection: 7
)");
  EXPECT_EQ(choice->selectedPosition, 7);
  EXPECT_EQ(choice->station.name, "DATELINE EAST");
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{2, "4", "DATELINE EAST", 7}));
}

}  // namespace
}  // namespace zorval
