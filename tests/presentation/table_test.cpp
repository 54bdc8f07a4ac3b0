#include "presentation/table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "tests/support/prediction_run.h"
#include "tests/support/scripted.h"
#include "presentation/event_text.h"

namespace zorval {

// Stand-ins for the printed report and the tide curve, which live in their own modules:
// each records its call and draws over the screen, so a test sees what the table does after.
namespace standin {
int printCalls = 0;
bool printSubmitted = true;  // false: as after the printer dialog
int curveCalls = 0;
}  // namespace standin

__attribute__((weak)) bool printReport(Console& console, const PredictionRun&) {
  ++standin::printCalls;
  console.clearScreen();
  console.print("REPORT");
  return standin::printSubmitted;
}

__attribute__((weak)) void showTideCurve(Console& console, PredictionRun&) {
  ++standin::curveCalls;
  console.clearScreen();
  console.print("CURVE");
}

namespace {

TideEvent event(std::int16_t hour, std::int16_t minute, float height) { return TideEvent{hour, minute, height}; }

using Day = std::vector<TideEvent>;

// A common day of two highs and two lows.
Day ordinaryDay(float high = 5.6f) {
  return {event(3, 47, high), event(9, 58, -0.4f), event(16, 5, 6.1f), event(22, 20, 0.3f)};
}

EventList eventsOf(const std::vector<Day>& days) {
  EventList list;
  int n = 0;
  for (const Day& day : days) {
    for (const TideEvent& e : day) list.events[static_cast<std::size_t>(++n)] = e;
  }
  list.eventCount = static_cast<std::int16_t>(n);
  return list;
}

// Moon phases that fall on no day of the table.
MoonPhaseTable noPhases() {
  MoonPhaseTable table;
  for (auto& lunation : table.phaseDay) lunation.fill(-100);
  return table;
}

// A run of dayCount days from the start date; the requested days are preceded by the day
// before the start date and followed by two more days, as the engine computes them.
PredictionRun runOf(std::int16_t month, std::int16_t day, std::int16_t year, std::int16_t dayCount,
                    std::vector<Day> requested = {}) {
  PredictionRun run = testing::predictionRun(month, day, year, dayCount, "PORT A");
  run.moonMarks = makeMoonMarks();
  run.moonPhases = noPhases();
  while (static_cast<int>(requested.size()) < dayCount) requested.push_back(ordinaryDay());
  std::vector<Day> days{ordinaryDay(9.9f)};
  days.insert(days.end(), requested.begin(), requested.end());
  days.push_back(ordinaryDay(9.8f));
  days.push_back(ordinaryDay(9.7f));
  run.prediction.events = eventsOf(days);
  return run;
}

// An 80-column row with texts placed at their columns.
std::string rowOf(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(kTextColumns, ' ');
  for (const auto& [column, text] : parts) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

// The day line of ordinaryDay() with a day of month (and a mark).
std::string ordinaryLine(const std::string& dayOfMonth, const std::string& mark = "  ") {
  return rowOf({{3, dayOfMonth}, {7, mark}, {11, "03:47"}, {18, " +5.6"}, {28, "09:58"}, {35, " -0.4"},
                {45, "16:05"}, {52, " +6.1"}, {62, "22:20"}, {69, " +0.3"}});
}

TEST(DaySplit, DaysEndWhereTheHourFalls) {
  struct Case {
    std::vector<std::int16_t> hours;
    std::vector<std::pair<int, int>> spans;  // first and last event of each day
  };
  const Case cases[] = {
      {{}, {}},
      {{5}, {{1, 1}}},
      {{3, 9, 16, 22, 4, 10}, {{1, 4}, {5, 6}}},
      {{5, 5, 5}, {{1, 3}}},           // equal hours never end a day
      {{23, 0, 0, 23, 1}, {{1, 1}, {2, 4}, {5, 5}}},
  };
  for (const Case& c : cases) {
    EventList list;
    for (std::size_t n = 0; n < c.hours.size(); ++n) list.events[n + 1] = event(c.hours[n], 0, 1.0f);
    list.eventCount = static_cast<std::int16_t>(c.hours.size());
    const std::vector<DaySpan> days = splitDays(list);
    ASSERT_EQ(days.size(), c.spans.size()) << c.hours.size() << " events";
    for (std::size_t d = 0; d < days.size(); ++d) {
      EXPECT_EQ(days[d].first, c.spans[d].first);
      EXPECT_EQ(days[d].last, c.spans[d].second);
    }
  }
}

TEST(DaySplit, DayEventsCopiesEachDayWithinItsSizes) {
  // Day 1: 14 events of one day (more than a day can hold); then 40 days of two events.
  EventList list;
  int n = 0;
  for (int k = 0; k < 14; ++k) list.events[static_cast<std::size_t>(++n)] = event(static_cast<std::int16_t>(k), 7, k * 0.5f);
  for (int d = 0; d < 40; ++d) {
    list.events[static_cast<std::size_t>(++n)] = event(10, 1, 2.0f);
    list.events[static_cast<std::size_t>(++n)] = event(20, static_cast<std::int16_t>(d), 3.0f);
  }
  list.eventCount = static_cast<std::int16_t>(n);

  DayEvents days;
  days.count[0] = 99;  // cleared by the fill
  fillDayEvents(list, days);
  EXPECT_EQ(days.count[0], 0);
  EXPECT_EQ(days.count[1], kEventsPerDay);
  EXPECT_EQ(days.events[1][12].hour, 11);
  EXPECT_FLOAT_EQ(days.events[1][12].height, 5.5f);
  for (int d = 2; d <= kMaxDays; ++d) {
    EXPECT_EQ(days.count[static_cast<std::size_t>(d)], 2) << d;
    EXPECT_EQ(days.events[static_cast<std::size_t>(d)][1].minute, 1) << d;
    EXPECT_EQ(days.events[static_cast<std::size_t>(d)][2].minute, d - 2) << d;
    EXPECT_EQ(days.events[static_cast<std::size_t>(d)][3].hour, 0) << d;  // nothing beyond the day
  }
}

TEST(TableLayout, OneRequestedDay) {
  PredictionRun run = runOf(1, 15, 1995, 1);
  const TablePages table = composeTable(run);
  ASSERT_EQ(table.pages.size(), 1u);
  EXPECT_EQ(table.lastPage, 0);
  const TextPage& page = table.pages[0];
  EXPECT_EQ(screenRows(page, 1, 25), R"(
 January 1995      PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  15      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

















  New Moon= ▓▓     First Quarter= ▓░     Full Moon= ░░     Third Quarter= ░▓
  Use <PgUp>/<PgDn> keys to scroll, <G> for graphic, <P> to print, <X> to exit.
)");
  for (const Cell& cell : page.cells) {
    EXPECT_EQ(cell.foreground, 15);
    EXPECT_EQ(cell.background, 0);
  }
  // Only the shown day counts for the curve's scale: the hidden days hold 9.9 and more.
  EXPECT_FLOAT_EQ(run.maxShownHeight, 6.1f);
  EXPECT_FALSE(run.missingDataShown);
}

// The day lines of the pictures below start at row 5, below the headings of OneRequestedDay.

TEST(TableLayout, FiveEventsTakeTwoLinesAndTwelveThree) {
  Day five = ordinaryDay();
  five.push_back(event(23, 59, 4.4f));
  Day twelve;
  for (std::int16_t k = 0; k < 12; ++k) twelve.push_back(event(static_cast<std::int16_t>(k * 2), 5, 1.0f + k));
  Day fourteen = twelve;
  fourteen.push_back(event(23, 10, 30.0f));
  fourteen.push_back(event(23, 30, 31.0f));
  PredictionRun run = runOf(3, 1, 2001, 4, {five, twelve, fourteen, ordinaryDay()});
  const TextPage page = composeTable(run).pages[0];
  // A day of more than twelve events shows its first twelve; the next day follows at once.
  EXPECT_EQ(screenRows(page, 5, 22), R"(
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
          23:59   +4.4
   2      00:05   +1.0     02:05   +2.0     04:05   +3.0     06:05   +4.0
          08:05   +5.0     10:05   +6.0     12:05   +7.0     14:05   +8.0
          16:05   +9.0     18:05  +10.0     20:05  +11.0     22:05  +12.0
   3      00:05   +1.0     02:05   +2.0     04:05   +3.0     06:05   +4.0
          08:05   +5.0     10:05   +6.0     12:05   +7.0     14:05   +8.0
          16:05   +9.0     18:05  +10.0     20:05  +11.0     22:05  +12.0
   4      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  EXPECT_FLOAT_EQ(run.maxShownHeight, 12.0f);
}

TEST(TableLayout, MissingTimeAndHeightShowAsDashes) {
  PredictionRun run = runOf(7, 4, 1996, 2, {{event(3, 47, 5.6f), event(9, 12, 1111.0f), event(14, 77, 4.2f)}});
  const TextPage page = composeTable(run).pages[0];
  EXPECT_EQ(screenRows(page, 5, 22), R"(
   4      03:47   +5.6     09:12  ---.-     --:--   +4.2
   5      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  EXPECT_TRUE(run.missingDataShown);
  EXPECT_FLOAT_EQ(run.maxShownHeight, 6.1f);  // 1111 is no height

  // The flag belongs to one composition; the largest height is only ever raised.
  PredictionRun complete = runOf(7, 4, 1996, 2);
  complete.missingDataShown = true;
  complete.maxShownHeight = 20.0f;
  composeTable(complete);
  EXPECT_FALSE(complete.missingDataShown);
  EXPECT_FLOAT_EQ(complete.maxShownHeight, 20.0f);
}

TEST(TableLayout, MoonMarkOfTheFirstPhaseOnTheDay) {
  PredictionRun run = runOf(1, 1, 2000, 3);
  run.moonPhases.phaseDay[2][3] = 3;  // full moon on the second shown day
  run.moonPhases.phaseDay[3][1] = 3;  // a later new moon on the same day is not shown
  run.moonPhases.phaseDay[1][4] = 4;  // third quarter on the third
  run.moonPhases.phaseDay[1][1] = 1;  // the day before the start date is never shown
  const TextPage page = composeTable(run).pages[0];
  EXPECT_EQ(screenRows(page, 5, 22), R"(
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2  ░░  03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   3  ░▓  03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
}

TEST(TableLayout, EndOfFebruary) {
  struct Case {
    std::int16_t year;
    std::string rows;  // rows 1 to 22
  };
  const Case cases[] = {
      {2000, R"(
 February 2000     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

 March
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      {1999, R"(
 February 1999     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

 March
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      {1900, R"(
 February 1900     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

 March
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
  };
  for (const Case& c : cases) {
    PredictionRun run = runOf(2, 28, c.year, 3);
    EXPECT_EQ(screenRows(composeTable(run).pages[0], 1, 22), c.rows) << c.year;
  }
}

TEST(TableLayout, AcrossTheEndOfDecember) {
  // 20 December 1999 for 31 days: December 20 to 31 on rows 5 to 16, a blank row, the
  // heading of January with the new year, January 1 and 2; then pages of January 2000.
  PredictionRun run = runOf(12, 20, 1999, 31);
  const TablePages table = composeTable(run);
  ASSERT_EQ(table.pages.size(), 3u);
  EXPECT_EQ(table.lastPage, 2);
  const TextPage& first = table.pages[0];
  EXPECT_EQ(screenRows(first, 1, 22), R"(
 December 1999     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  20      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  21      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  22      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  23      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  24      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  25      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  26      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  27      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

 January 2000
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  const TextPage& second = table.pages[1];
  EXPECT_EQ(screenRows(second, 1, 22), R"(
 January 2000      PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

   3      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   4      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   5      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   6      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   7      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   8      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   9      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  10      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  11      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  12      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  13      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  14      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  15      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  16      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  17      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  18      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  EXPECT_EQ(screenRows(table.pages[2], 1, 22), R"(
 January 2000      PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

  19      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  for (const TextPage& page : table.pages) {
    EXPECT_EQ(screenRows(page, 23, 25), screenRows(first, 23, 25)) << "every page has the legend";
  }
}

TEST(TableLayout, MonthHeadingOnRow21OrLowerMovesToTheNextPage) {
  struct Case {
    std::int16_t month, day, dayCount;
    std::string firstEnd;     // rows 17 to 22 of page 0
    std::string nextStart;    // rows 1 to 7 of page 1
  };
  const Case cases[] = {
      // The last day on row 20: the heading moves.
      {1, 16, 20, R"(
  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)", R"(
 February 2001     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

 February
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      // A blank row 20; the heading would be on 21 and moves.
      {1, 17, 20, R"(
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)", R"(
 February 2001     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

 February
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      // The heading fits on row 20.
      {1, 18, 20, R"(
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3

 February
)", R"(
 February 2001     PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   3      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      // The heading of a new year.
      {12, 16, 20, R"(
  28      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)", R"(
 January 2002      PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

 January 2002
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
      {12, 17, 20, R"(
  29      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  30      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
  31      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)", R"(
 January 2002      PORT A                             All heights are in ft

 Day Moon  Time  Height     Time  Height     Time  Height     Time  Height

 January 2002
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
)"},
  };
  for (const Case& c : cases) {
    PredictionRun run = runOf(c.month, c.day, 2001, c.dayCount);
    const TablePages table = composeTable(run);
    ASSERT_GE(table.pages.size(), 2u);
    const std::string where = std::to_string(c.month) + "/" + std::to_string(c.day);
    EXPECT_EQ(screenRows(table.pages[0], 17, 22), c.firstEnd) << where;
    EXPECT_EQ(screenRows(table.pages[1], 1, 7), c.nextStart) << where;
  }
}

TEST(TableLayout, DaysRunningOutEndTheTableWithItsLegend) {
  // A stored file may hold fewer days than it announces, or none at all.
  PredictionRun shortRun = runOf(5, 1, 1997, 3);
  shortRun.prediction.dayCount = 10;
  const TablePages shortTable = composeTable(shortRun);
  ASSERT_EQ(shortTable.pages.size(), 1u);
  // The three requested days and the two after them, then the legend as on every page.
  EXPECT_EQ(screenRows(shortTable.pages[0], 5, 22), R"(
   1      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   2      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   3      03:47   +5.6     09:58   -0.4     16:05   +6.1     22:20   +0.3
   4      03:47   +9.8     09:58   -0.4     16:05   +6.1     22:20   +0.3
   5      03:47   +9.7     09:58   -0.4     16:05   +6.1     22:20   +0.3
)");
  EXPECT_EQ(screenRows(shortTable.pages[0], 23, 25), R"(
  New Moon= ▓▓     First Quarter= ▓░     Full Moon= ░░     Third Quarter= ░▓
  Use <PgUp>/<PgDn> keys to scroll, <G> for graphic, <P> to print, <X> to exit.
)");

  PredictionRun empty = runOf(5, 1, 1997, 3);
  empty.prediction.events = EventList{};
  const TablePages emptyTable = composeTable(empty);
  ASSERT_EQ(emptyTable.pages.size(), 1u);
  EXPECT_EQ(screenRows(emptyTable.pages[0], 5, 22), "\n") << "no day lines";
  EXPECT_EQ(screenRows(emptyTable.pages[0], 23, 25), screenRows(shortTable.pages[0], 23, 25));
  EXPECT_FLOAT_EQ(empty.maxShownHeight, 0.0f);
}

TEST(TableText, TimesAndHeights) {
  struct Case { TideEvent event; std::string time; std::string height; };
  const Case cases[] = {
      {event(3, 7, 1.25f), "03:07", " +1.3"},  {event(0, 0, -0.4f), "00:00", " -0.4"},
      {event(23, 59, 12.34f), "23:59", "+12.3"}, {event(12, 30, -12.3f), "12:30", "-12.3"},
      {event(5, 77, 0.04f), "--:--", " +0.0"},   {event(9, 12, 1111.0f), "09:12", "---.-"},
      {event(10, 5, 123.4f), "10:05", "%+123.4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eventTimeText(c.event), c.time);
    EXPECT_EQ(eventHeightText(c.event), c.height);
  }
}

// --- The table on the console, driven by keys ---

class TableKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::printCalls = 0;
    standin::curveCalls = 0;
    standin::printSubmitted = true;
  }
  // Runs the table with the keys; the last key must leave it.
  void run(PredictionRun& prediction, const std::vector<std::string>& keys) {
    for (const std::string& k : keys) frontEnd.key(k);
    showPredictionTable(console, prediction);
  }
  // The page each wait for a key showed.
  std::vector<TextPage> shown() const {
    std::vector<TextPage> pages;
    for (const Snapshot& s : frontEnd.snapshots()) pages.push_back(s.page);
    return pages;
  }

  ScriptedFrontEnd frontEnd;
  Console console{frontEnd};
  const std::string pageDown = extendedKey(keycode::pageDown);
  const std::string pageUp = extendedKey(keycode::pageUp);
};

TEST_F(TableKeys, PagingStopsAtTheFirstAndLastPage) {
  PredictionRun prediction = runOf(12, 20, 1999, 31);
  PredictionRun copy = prediction;
  const TablePages table = composeTable(copy);
  ASSERT_EQ(table.pages.size(), 3u);

  run(prediction, {pageUp, pageDown, pageDown, pageDown, pageUp, "q", "\r", extendedKey(keycode::left), "x"});
  const std::vector<TextPage> pages = shown();
  const std::vector<int> expected = {0, 0, 1, 2, 2, 1, 1, 1, 1};
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_TRUE(pages[k] == table.pages[static_cast<std::size_t>(expected[k])]) << "wait " << k;
  }
  EXPECT_TRUE(prediction.daysFilled);
  EXPECT_EQ(prediction.days.count[2], 4);
  EXPECT_EQ(frontEnd.emptyPolls(), 0u);
}

TEST_F(TableKeys, OneDayTableDoesNotPage) {
  PredictionRun prediction = runOf(1, 15, 1995, 1);
  run(prediction, {pageDown, pageUp, "X"});
  ASSERT_EQ(frontEnd.snapshots().size(), 3u);
  for (const Snapshot& s : frontEnd.snapshots()) EXPECT_EQ(s.row(5), ordinaryLine("15"));
}

TEST_F(TableKeys, XClearsTheScreenAndLeaves) {
  PredictionRun prediction = runOf(1, 15, 1995, 3);
  console.setWindow(5, 23);
  console.setColour(7, 0);
  run(prediction, {pageDown, "x"});
  EXPECT_EQ(screenRows(console.page(console.visiblePage()), 1, 25), "\n") << "a blank screen";
  EXPECT_EQ(console.windowTop(), 1);
  EXPECT_EQ(console.windowBottom(), 25);
  EXPECT_EQ(console.foreground(), 15);
  EXPECT_EQ(console.background(), 0);
  EXPECT_TRUE(console.cursorVisible());
  EXPECT_EQ(frontEnd.keysLeft(), 0u);
}

TEST_F(TableKeys, PrintKeepsThePageOrStartsAgainAfterThePrinterDialog) {
  PredictionRun prediction = runOf(12, 20, 1999, 31);
  PredictionRun copy = prediction;
  const TablePages table = composeTable(copy);

  run(prediction, {pageDown, "p", "P", pageDown, "x"});
  EXPECT_EQ(standin::printCalls, 2);
  const std::vector<TextPage> pages = shown();
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_TRUE(pages[2] == table.pages[1]);  // after a submitted report: the same page
  EXPECT_TRUE(pages[3] == table.pages[1]);
  EXPECT_TRUE(pages[4] == table.pages[2]);

  // After the printer dialog the table is composed again and shown from its first page.
  frontEnd = ScriptedFrontEnd{};
  standin::printSubmitted = false;
  run(prediction, {pageDown, "p", pageDown, "x"});
  const std::vector<TextPage> again = shown();
  ASSERT_EQ(again.size(), 4u);
  EXPECT_TRUE(again[2] == table.pages[0]);
  EXPECT_TRUE(again[3] == table.pages[1]);
}

TEST_F(TableKeys, CurveStartsTheTableAgainFromItsFirstPage) {
  PredictionRun prediction = runOf(12, 20, 1999, 31);
  PredictionRun copy = prediction;
  const TablePages table = composeTable(copy);
  prediction.days.count[2] = 0;
  prediction.daysFilled = true;  // filled once: not filled again

  run(prediction, {pageDown, pageDown, "g", pageDown, "G", "x"});
  EXPECT_EQ(standin::curveCalls, 2);
  const std::vector<TextPage> pages = shown();
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_TRUE(pages[3] == table.pages[0]);
  EXPECT_TRUE(pages[4] == table.pages[1]);
  EXPECT_TRUE(pages[5] == table.pages[0]);
  EXPECT_EQ(prediction.days.count[2], 0);
}

TEST_F(TableKeys, KeysRunningOutEndTheTable) {
  PredictionRun prediction = runOf(1, 15, 1995, 3);
  EXPECT_THROW(run(prediction, {pageDown}), ScriptExhausted);
  EXPECT_TRUE(console.cursorVisible());
}

}  // namespace
}  // namespace zorval
