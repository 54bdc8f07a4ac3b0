// The selection screens on a small made-up catalogue (tests/stations/fixtures): every screen's
// rows and columns, and the ways from the region question to the details screen.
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
const std::string kBlank(80, ' ');

// A row of the listing browser.
std::string listingRow(const std::string& id, const std::string& name, const std::string& reference,
                       const std::string& position) {
  std::string row = "  " + id;
  row.resize(9, ' ');
  row += name;
  row.resize(48, ' ');
  row += reference;
  row.resize(59, ' ');
  row += position;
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

  const Snapshot& region = keys.snapshots().front();
  EXPECT_EQ(region.row(1), kBlank);
  EXPECT_EQ(region.row(2), at(10, "You have five major regions to choose from:"));
  EXPECT_EQ(region.row(3), kBlank);
  EXPECT_EQ(region.row(4), at(8, "(1) Europe and West Cost of Africa (incl Mediterranean)"));
  EXPECT_EQ(region.row(5), at(8, "(2) East Coast, North America (Exc. Florida)"));
  EXPECT_EQ(region.row(6), at(8, "(3) Florida, Caribbean, East Coast of South America"));
  EXPECT_EQ(region.row(7), at(8, "(4) West Coast, North and South America (incl coastal Isl. and Hawaii)"));
  EXPECT_EQ(region.row(8), at(8, "(5) Central and Western Pacific and Indian Ocean"));
  EXPECT_EQ(region.row(9), kBlank);
  EXPECT_EQ(region.row(10), at(10, "The last prediction was in Region ( 2 )."));
  EXPECT_EQ(region.row(11), at(10, "Is this the one to use? (y/n)"));

  const Snapshot& menu = keys.last();
  EXPECT_EQ(menu.row(12), kBlank);
  EXPECT_EQ(menu.row(13), at(10, "Specifically, (3) Maine - New Hampshire"));
  EXPECT_EQ(menu.row(14), at(10, "Is this still valid? (y/n)"));
  EXPECT_EQ(menu.row(15), kBlank);
  EXPECT_EQ(menu.row(16), at(1, "  How do you want to select the station?"));
  EXPECT_EQ(menu.row(17), kBlank);
  EXPECT_EQ(menu.row(18), at(8, "(1) The station last used: PORT ALPHA"));
  EXPECT_EQ(menu.row(19), at(8, "(2) From a listing"));
  EXPECT_EQ(menu.row(20), at(8, "(3) Find a station in the vicinity"));
  EXPECT_EQ(menu.row(21), kBlank);
  EXPECT_EQ(menu.row(22), at(10, "Your choice? "));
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
  EXPECT_EQ(screen.row(3), at(8, "These are the various subregions:"));
  EXPECT_EQ(screen.row(4), kBlank);
  EXPECT_EQ(screen.row(5), kBlank);
  EXPECT_EQ(screen.row(6), at(12, "(1) Greenland - Newfoundland"));
  EXPECT_EQ(screen.row(9), at(12, "(4) Massachussets-Connecticut"));
  EXPECT_EQ(screen.row(14), at(12, "(9) South Carolina-Georgia"));
  EXPECT_EQ(screen.row(15), kBlank);
  EXPECT_EQ(screen.row(16), at(1, "     Your Choice? "));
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

  const Snapshot* prompt = showing(13, 1, "               Your Choice? ");
  ASSERT_NE(prompt, nullptr) << "the prompt follows a blank row below the question";
  EXPECT_EQ(prompt->row(12), kBlank);
  EXPECT_NE(showing(15, 1, "               Your Choice? 3"), nullptr) << "7 and 0 were refused and asked again";

  const Snapshot* subregions = showing(3, 8, "These are the various subregions:");
  ASSERT_NE(subregions, nullptr);
  EXPECT_EQ(subregions->row(5), kBlank);
  EXPECT_EQ(subregions->row(6), at(12, "(1) Florida"));
  EXPECT_EQ(subregions->row(10), at(12, "(5) East Coast, South America"));
  for (int row = 11; row <= 15; ++row) EXPECT_EQ(subregions->row(row), kBlank) << row;
  EXPECT_EQ(subregions->text(16, 1, 18), "     Your Choice? ");

  const Snapshot& menu = keys.last();
  EXPECT_EQ(menu.row(17), kBlank);
  EXPECT_EQ(menu.row(18), at(1, "  How do you want to select the station?"));
  EXPECT_EQ(menu.row(20), at(8, "(1) The station last used: PORT ALPHA"));
  EXPECT_EQ(menu.row(24), at(10, "Your choice? "));
}

// --- Substation list file ---

TEST_F(SelectionTest, MissingOrUnsafeListFileShowsTheDialogAndEnds) {
  // A list that an answer with "/" and ".." would reach if it were followed.
  dir.write("SUBSTA/SUBREG.2x/keep", "");
  dir.write("LIST", "1,\"ESCAPED\"\r\n\"R\",1,2,3,4,5\r\n6,7,8,9,10\r\n11,12,13,14\r\n0,\"\"\r\n");
  dir.makeFifo("SUBSTA/SUBREG.20");  // a list that is no regular file is refused unread
  struct Case { std::string answer; };
  for (const Case& c : {Case{"9"}, Case{"0"}, Case{"x/../../LIST"}}) {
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
    EXPECT_EQ(caseKeys.presented().row(10), at(34, "PLEASE WAIT")) << "shown while the list is read";
    for (int row = 1; row <= 25; ++row) {
      if (row != 10) {
        EXPECT_EQ(caseKeys.presented().row(row), kBlank) << row;
      }
    }
    ASSERT_GE(caseKeys.snapshots().size(), 2u);
    const Snapshot& dialog = caseKeys.snapshots()[caseKeys.snapshots().size() - 2];
    EXPECT_EQ(dialog.page.at(8, 18).character, 201) << c.answer;
    EXPECT_EQ(dialog.text(9, 19, 42), "   Can't find the Subdirectory SUBSTA or  ") << c.answer;
    EXPECT_EQ(dialog.text(10, 19, 30 + c.answer.size()), "            the file SUBREG.2" + c.answer + ".")
        << c.answer;
    EXPECT_EQ(dialog.text(14, 35, 8 + c.answer.size()), "SUBREG.2" + c.answer) << c.answer;
    EXPECT_EQ(caseKeys.last().text(9, 19, 42), dialog.text(9, 19, 42)) << "the space was ignored";
    EXPECT_EQ(caseKeys.keysLeft(), 0u);
  }
}

TEST_F(SelectionTest, ListThatCannotBeReadNamesTheFileAndStation) {
  useHistory(2, "8", "GOOD ONE", 1);
  keys.keys("yy1\r");
  EXPECT_EQ(run(), Ending::programEnded);
  ASSERT_GE(keys.snapshots().size(), 1u);
  const Snapshot& dialog = keys.last();
  std::string text;
  for (int row = 8; row <= 17; ++row) text += dialog.row(row) + "\n";
  EXPECT_NE(text.find("SUBREG.28"), std::string::npos) << text;
  EXPECT_NE(text.find("Station 2"), std::string::npos) << text;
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

  const Snapshot& page0 = shots[3];
  EXPECT_EQ(page0.row(1), at(28, "Table of Substations"));
  EXPECT_EQ(page0.row(2), kBlank);
  std::string heads = at(3, "ID #");
  heads.replace(13, 10, "Substation");
  heads.replace(40, 17, "Reference Station");
  heads.replace(60, 4, "Lat.");
  heads.replace(69, 5, "Long.");
  EXPECT_EQ(page0.row(3), heads);
  EXPECT_EQ(page0.row(4), std::string(79, '_') + " ");
  EXPECT_EQ(page0.row(24), at(10, "Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit."));
  EXPECT_EQ(page0.row(5), listingRow("  1", "STATION 01", "REF25", "+41:01  - 71:01"));
  EXPECT_EQ(page0.row(22), listingRow(" 18", "STATION 18", "REF25", "+41:18  - 71:18"));
  EXPECT_EQ(page0.row(23), kBlank) << "no end line on a full page";
  EXPECT_EQ(shots[4].page, page0.page) << "PgUp on page 0 changes nothing";

  const Snapshot& page1 = shots[5];
  EXPECT_EQ(page1.row(5), kBlank);
  EXPECT_EQ(page1.row(6), at(22, "********* End of list *********"));
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(page1.row(row), kBlank) << row;
  EXPECT_EQ(page1.row(24), page0.row(24));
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
  const Snapshot& page1 = shots[4];
  EXPECT_EQ(page1.row(5), listingRow(" 19", "TWENTY 19", "REF26", "+39:19  - 74:19"));
  EXPECT_EQ(page1.row(6), listingRow(" 20", "TWENTY 20", "REF26", "+39:20  - 74:20"));
  EXPECT_EQ(page1.row(7), kBlank);
  EXPECT_EQ(page1.row(8), at(22, "********* End of list *********"));
  EXPECT_EQ(shots[5].page, shots[3].page) << "PgUp shows page 0 again";
  EXPECT_EQ(shots[5].row(11), listingRow("  7", "PORT ALPHA", "REF26", "+39:07  - 74:07"));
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
  EXPECT_EQ(shots[3].row(5), kBlank);
  EXPECT_EQ(shots[3].row(6), at(22, "********* End of list *********"));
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

  const Snapshot& page = keys.snapshots()[3];
  EXPECT_EQ(page.row(5), listingRow("  1", "HARBOR ONE", "REFA", "+44:30  - 68:10"));
  EXPECT_EQ(page.row(11), listingRow("  7", "ZERO POINT", "REFC", "- 0:30  -  0:30"));
  EXPECT_EQ(page.row(12), listingRow("  8", "NO POSITION", "REFC", "               "));
  EXPECT_EQ(page.row(13), listingRow("  9", "SMITH COVE, EAST", "REFB", "+43:15  - 70:05"));
  EXPECT_EQ(page.row(14), kBlank);
  EXPECT_EQ(page.row(15), at(22, "********* End of list *********"));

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

  const Snapshot& details = keys.last();
  EXPECT_EQ(details.row(1), kBlank);
  EXPECT_EQ(details.row(2), at(20, "Selected Station: HARBOR ONE"));
  EXPECT_EQ(details.row(3), kBlank);
  EXPECT_EQ(details.row(4), at(10, "Latitude:     +44 Deg 30 min     Longitude:    -68 Deg 10 min"));
  EXPECT_EQ(details.row(6), at(10, "Reference Station:   REFA"));
  EXPECT_EQ(details.row(8), at(10, "Time diff. hi water:  -1 Hrs +20 min"));
  EXPECT_EQ(details.row(9), at(10, "Time diff. lo water:  +0 Hrs -20 min"));
  EXPECT_EQ(details.row(10), kBlank);
  EXPECT_EQ(details.row(11), at(10, "Difference hi water:  *0.95   +0.3 ft"));
  EXPECT_EQ(details.row(12), at(10, "Difference lo water:  *1.00   +1.0 ft"));
  EXPECT_EQ(details.row(14), at(10, "Tabulated Times    :  UTC  -5.0 Hours"));
  EXPECT_EQ(details.row(15), kBlank);
  EXPECT_EQ(details.row(16), at(4, "High water times at HARBOR ONE are approximate."));
  EXPECT_EQ(details.row(17), kBlank);
  EXPECT_EQ(details.row(18), kBlank);
  EXPECT_EQ(details.row(19), at(10, "Do you want to continue with this station? (y/n): "));
  EXPECT_EQ(details.row(20), at(10, "(Press <X> to exit)"));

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
    std::vector<std::pair<int, std::string>> rows;  // row, text from column 1
    int questionRow;
    std::int16_t highTime, lowTime, highOffset, lowOffset;
  };
  const Case cases[] = {
      {"high-water time not available", 3, false,
       {{8, at(10, "Time diff. hi water:  --     --")},
        {9, at(10, "Time diff. lo water:  +1 Hrs  +0 min")},
        {11, at(10, "Difference hi water:  *1.10   +0.2 ft")},
        {12, at(10, "Difference lo water:  *0.90   -0.1 ft")},
        {15, kBlank},
        {16, at(10, "Dashes indicate unreliable, unknown or inapplicable data.")}},
       19, 1111, 60, 2, -1},
      {"low-water difference not available", 4, false,
       {{11, at(10, "Difference hi water:  *1.00   +0.2 ft")},
        {12, at(10, "Difference lo water:  -----  -----")},
        {16, at(10, "Dashes indicate unreliable, unknown or inapplicable data.")}},
       19, 10, 15, 2, 1111},
      {"note 42 of a file of 50", 5, false, {{15, kBlank}, {16, at(4, "Note forty-two.")}, {17, kBlank}}, 19, 0, 0, 0, 0},
      {"note 50 lies beyond the notes table", 6, false, {{15, kBlank}, {16, kBlank}}, 17, 0, 0, 0, 0},
      {"metres", 1, true,
       {{11, at(10, "Difference hi water:  *0.95   +0.1 mtr")},
        {12, at(10, "Difference lo water:  *1.00   +0.3 mtr")}},
       19, -80, -20, 3, 10},
      {"zero position and zone", 7, false,
       {{4, at(10, "Latitude:      +0 Deg %-30 min     Longitude:     +0 Deg %-30 min")},
        {14, at(10, "Tabulated Times    :  UTC  +0.0 Hours")}},
       17, 0, 0, 0, 0},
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
    const Snapshot& details = caseKeys.last();
    for (const auto& [row, text] : c.rows) EXPECT_EQ(details.row(row), text) << "row " << row;
    EXPECT_EQ(details.row(c.questionRow), at(10, "Do you want to continue with this station? (y/n): "));
    EXPECT_EQ(details.row(c.questionRow + 1), at(10, "(Press <X> to exit)"));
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
  const Snapshot& details = keys.last();
  EXPECT_EQ(details.row(15), kBlank);
  EXPECT_EQ(details.row(16), kBlank) << "the empty note";
  EXPECT_EQ(details.row(17), kBlank);
  EXPECT_EQ(details.row(19), at(10, "Do you want to continue with this station? (y/n): "));
  EXPECT_EQ(details.row(20), at(10, "(Press <X> to exit)"));
}

TEST_F(SelectionTest, NotesFileThatIsNoRegularFileEndsTheProgram) {
  dir.makeFifo("NOTES.3");
  useHistory(3, "1", "UNNOTED", 2);
  keys.keys("yy2s");
  keys.line("1");  // NOTED refers to note 1
  keys.keys("x\r");
  EXPECT_EQ(run(), Ending::programEnded);
  ASSERT_GE(keys.snapshots().size(), 2u);
  EXPECT_EQ(keys.snapshots()[keys.snapshots().size() - 2].text(9, 18, 35), "       Can't find the file NOTES.3.");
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

  const Snapshot* unnoted = showing(2, 20, "Selected Station: UNNOTED");
  ASSERT_NE(unnoted, nullptr);
  EXPECT_EQ(unnoted->row(17), at(10, "Do you want to continue with this station? (y/n): "));

  const Snapshot* menu = showing(2, 1, "  How do you want to select the station?");
  ASSERT_NE(menu, nullptr) << "n shows the method menu on a cleared screen";
  EXPECT_EQ(menu->row(1), kBlank);
  EXPECT_EQ(menu->row(4), at(8, "(1) The station last used: UNNOTED"));
  EXPECT_EQ(menu->row(8), at(10, "Your choice? "));

  const Snapshot& dialog = keys.snapshots()[keys.snapshots().size() - 2];
  EXPECT_EQ(dialog.page.at(8, 17).character, 201);
  EXPECT_EQ(dialog.text(9, 18, 35), "       Can't find the file NOTES.3.");
  EXPECT_EQ(dialog.text(10, 18, 38), "     Please verify that the file is in");
  EXPECT_EQ(keys.last().page, dialog.page) << "x was ignored by the dialog";
  // The new choice was remembered before its details were shown.
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{3, "1", "NOTED", 1}));
}

// --- The last-used station ---

TEST_F(SelectionTest, LastUsedStationLeavesTheHistoryAsItWas) {
  keys.keys("yy1y");
  ASSERT_EQ(run(), Ending::returned);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(keys.last().row(2), at(20, "Selected Station: PORT ALPHA"));
  EXPECT_EQ(keys.last().row(6), at(10, "Reference Station:   REFB"));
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
  std::vector<std::string> listed;  // names in listed order
  const char* message;              // the line after the list, or nullptr when none was found
};

TEST_F(SelectionTest, VicinitySearchBoxes) {
  const std::string narrow = "  The stations listed are within appr. 30 miles.";
  const std::string wide = "       The stations listed are within appr. 60 miles.";
  const VicinityCase cases[] = {
      {"on a station", "40.00", "-70.00", {"ON SPOT"}, narrow.c_str()},
      {"0.5 away is outside the narrow box; 0.6 only in the wide one", "20.00", "-50.00",
       {"HALF AWAY", "SIX TENTHS"}, wide.c_str()},
      {"at 60 degrees the narrow box is two degrees of longitude wide, and the wide box is not searched", "60.00",
       "10.00", {"SIXTY EAST"}, narrow.c_str()},
      {"across the date line from the east", "10.00", "179.48", {"DATELINE WEST"}, narrow.c_str()},
      {"across the date line from the west", "-10.00", "-179.48", {"DATELINE EAST"}, narrow.c_str()},
      {"40.3 is 40 degrees 30 minutes", "40.3", "30.00", {"NORTH OF ENTRY"}, narrow.c_str()},
      {"nothing near", "-80.00", "0.00", {}, nullptr},
      {"unfilled positions are not stations", "0.00", "0.00", {}, nullptr},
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
    if (!c.message) caseKeys.line("");
    try {
      flow::StationFileDialogs caseDialogs(caseConsole);
      selectStation(caseConsole, unit, caseStationName, caseHistory, caseDialogs);
      ADD_FAILURE() << "the selection should wait for keys";
    } catch (const ScriptExhausted&) {
    }
    const auto& shots = caseKeys.snapshots();
    const Snapshot& entry = shots[3];
    EXPECT_EQ(entry.row(3), at(10, "Observe the special input format for Latitude & Longitude."));
    EXPECT_EQ(entry.row(4), kBlank);
    EXPECT_EQ(entry.row(5), at(10, "Enter your present position:"));
    EXPECT_EQ(entry.row(6), at(1, "                             Latitude    (+/-dd.mm): "));

    // The screen before the answer that follows the list.
    const Snapshot& result = c.message ? caseKeys.last() : shots[shots.size() - 2];
    EXPECT_EQ(result.row(6), at(1, std::string("                             Latitude    (+/-dd.mm): ") + c.latitude));
    EXPECT_EQ(result.row(7), at(1, std::string("                             Longitude  (+/-ddd.mm): ") + c.longitude));
    EXPECT_EQ(result.row(8), kBlank);
    int row = 9;
    for (const auto& name : c.listed) {
      EXPECT_EQ(result.text(row, 10, name.size()), name) << "row " << row;
      ++row;
    }
    if (c.message) {
      EXPECT_EQ(result.row(row), kBlank);
      EXPECT_EQ(result.row(row + 1), at(1, c.message));
      EXPECT_EQ(result.row(row + 2), kBlank);
      EXPECT_EQ(result.row(row + 3), at(1, "       Enter the ID # of your selection: "));
    } else {
      EXPECT_EQ(result.row(9), at(10, "No stations found within appr. 60 miles. "));
      EXPECT_EQ(result.row(10), at(10, "Press <ENTER> for a listing of possible stations"));
      EXPECT_EQ(caseKeys.last().row(1), at(28, "Table of Substations")) << "the listing follows at page 0";
      EXPECT_EQ(caseKeys.last().row(5), listingRow("  1", "ON SPOT", "REFV", "+40:00  - 70:00"));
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
  const Snapshot* list = showing(9, 1, "    7 ");
  ASSERT_NE(list, nullptr);
  std::string line = at(4, " 7 ");
  line.replace(9, 13, "DATELINE EAST");
  line.replace(39, 34, "-10 Deg   0 min   +179 Deg  54 min");
  EXPECT_EQ(list->row(9), line);
  EXPECT_NE(showing(14, 1, "       Enter the ID # of your selection: 42"), nullptr) << "0 was asked again";
  EXPECT_NE(showing(15, 1, "       Enter the ID # of your selection: 7"), nullptr) << "42 was asked again";
  EXPECT_EQ(choice->selectedPosition, 7);
  EXPECT_EQ(choice->station.name, "DATELINE EAST");
  EXPECT_EQ(dir.read("HISTORY.DAT"), historyText(HistoryRecord{2, "4", "DATELINE EAST", 7}));
}

}  // namespace
}  // namespace zorval
