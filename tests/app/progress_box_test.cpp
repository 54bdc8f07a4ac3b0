// The progress box and bar on the screen, and the whole computation as the program runs it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/support/scripted.h"
#include "app/predict.h"
#include "engine/prediction.h"
#include "app/progress_box.h"
#include "tests/support/workdir.h"
#include "traps/control.h"

namespace zorval {
namespace {

std::string cells(const Console& console, int row, int column, int length) {
  return console.page(console.activePage()).rowText(row).substr(static_cast<std::size_t>(column - 1),
                                                                 static_cast<std::size_t>(length));
}
const Cell& cell(const Console& console, int row, int column) { return console.page(console.activePage()).at(row, column); }

TEST(ProgressBox, LayoutAndColours) {
  ScriptedFrontEnd front;
  Console console(front);
  console.setWindow(3, 20);
  console.setColour(4, 1);
  console.moveCursor(6, 6);
  console.print("left over");
  showProgressBox(console);

  // On a cleared screen.
  EXPECT_EQ(screenRows(console.page(console.activePage()), 1, 25), R"(




                          ***** WORKING HARD *****





                           ┌──────────────────────┐
                           │ ░░░░░░░░░░░░░░░░░░░░ │
                           └──────────────────────┘
                           0%                   100%
)");
  for (int column = 28; column <= 51; ++column) {
    EXPECT_EQ(cell(console, 12, column).foreground, 7) << column;
    EXPECT_EQ(cell(console, 12, column).background, 0) << column;
  }
  EXPECT_EQ(cell(console, 5, 27).foreground, 7);
  EXPECT_EQ(console.foreground(), 15);
  EXPECT_EQ(console.background(), 0);
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 25);
}

TEST(ProgressBox, BarGrowsWithTheEvents) {
  ScriptedFrontEnd front;
  Console console(front);
  showProgressBox(console);
  ProgressBar bar(console, 1);  // 16 events expected
  struct Step { int events, cells; };
  for (Step s : {Step{0, 0}, Step{4, 5}, Step{15, 18}, Step{16, 19}, Step{40, 19}}) {
    SCOPED_TRACE(s.events);
    bar.hourScanned(s.events);
    EXPECT_EQ(cells(console, 12, 30, s.cells), std::string(static_cast<std::size_t>(s.cells), '\xB2'));
    for (int column = 30; column < 30 + s.cells; ++column) EXPECT_EQ(cell(console, 12, column).foreground, 15);
    EXPECT_EQ(cells(console, 12, 30 + s.cells, 20 - s.cells), std::string(static_cast<std::size_t>(20 - s.cells), '\xB0'));
    EXPECT_EQ(cell(console, 12, 51).character, 0xB3);
  }
}

class PredictTides : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpEngineTables();
    dir_.copyFrom(std::string(ZORVAL_SOURCE_DIR) + "/tests/engine/fixtures");
  }
  static PredictionRequest request(std::int16_t unit) {
    PredictionRequest r;
    r.startMonth = 3;
    r.startDay = 1;
    r.startYear = 2000;
    r.startYearText = "2000";
    r.dayCount = 2;
    r.unit = unit == 1 ? HeightUnit::metres : HeightUnit::feet;
    r.unitText = unitLabel(r.unit);
    return r;
  }
  testing::WorkDirectory dir_;
};

TEST_F(PredictTides, ComputesFromTheReferenceFile) {
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 25;
  corrections.lowWaterRatio = 90;
  for (std::int16_t unit : {0, 1}) {
    SCOPED_TRACE(unit);
    ScriptedFrontEnd front;
    Console console(front);
    PredictionRequest r = request(unit);
    // The station list holds the name in capitals; the file is Harbour.xhc.
    EventList events = predictTides(console, r, "HARBOUR", corrections);
    EXPECT_EQ(r.baseJulianDay, 2451603.5);

    std::optional<HarmonicConstants> constants = readHarmonicConstants("HARBOUR");
    ASSERT_TRUE(constants);
    EngineTables tables = makeEngineTables();
    NoProgress none;
    Prediction expected = predict(tables, PredictionSpan{3, 1, 2000, 2, unit == 1 ? HeightUnit::metres : HeightUnit::feet}, monthLengthsForStartYear(2000),
                                  *constants, corrections, none);
    ASSERT_EQ(events.eventCount, expected.events.eventCount);
    EXPECT_GT(events.eventCount, 15);
    for (int j = 1; j <= events.eventCount; ++j) {
      auto i = static_cast<std::size_t>(j);
      EXPECT_EQ(events.events[i].hour, expected.events.events[i].hour);
      EXPECT_EQ(events.events[i].minute, expected.events.events[i].minute);
      EXPECT_EQ(events.events[i].height, expected.events.events[i].height);
    }
    // The box stays up with the bar as long as the events make it.
    int length = progressBarLength(events.eventCount, 2);
    EXPECT_EQ(cells(console, 5, 27, 24), "***** WORKING HARD *****");
    EXPECT_EQ(cells(console, 12, 30, length), std::string(static_cast<std::size_t>(length), '\xB2'));
    EXPECT_EQ(front.snapshots().size(), 0u);  // nothing waited for a key
  }
}

TEST_F(PredictTides, MissingReferenceFileShowsItsDialogAndEnds) {
  ScriptedFrontEnd front;
  front.keys("x\r");
  Console console(front);
  PredictionRequest r = request(0);
  try {
    predictTides(console, r, "Nowhere", StationCorrections{});
    FAIL() << "the program should end";
  } catch (const EndProgram& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(r.baseJulianDay, 2451603.5);  // the epoch comes before the file
  ASSERT_FALSE(front.snapshots().empty());
  const Snapshot& dialog = front.snapshots().back();
  EXPECT_EQ(dialog.rows(8, 17), R"(
                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory REFSTA or   ║
                 ║   the file NOWHERE.XHC.                   ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║               NOWHERE.XHC                 ║
                 ║          is in this subdirectory          ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)");
  EXPECT_EQ(front.keysLeft(), 0u);
  EXPECT_EQ(cells(console, 10, 1, 80), std::string(80, ' '));  // cleared after ENTER
}

}  // namespace
}  // namespace zorval
