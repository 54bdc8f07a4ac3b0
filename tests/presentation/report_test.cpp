// The printed report, read back from a stand-in `lp` that keeps each job it is given.
#include "presentation/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/prediction_run.h"
#include "tests/support/scripted.h"
#include "tests/presentation/fake_spooler.h"

namespace zorval {
namespace {

using testing::FakeSpooler;

// Four events a day in rising hours; the next day starts with a lower hour.
const std::vector<TideEvent> kUsualDay = {{3, 47, 5.6f}, {10, 12, -0.4f}, {16, 30, 6.1f}, {22, 55, 1.2f}};

// A run of dayCount requested days from the given date: day 1 (the day before), the
// requested days, and two more, each `kUsualDay` unless given in `special` (by dayIndex).
PredictionRun makeRun(int month, int day, int year, int dayCount,
                      const std::vector<std::pair<int, std::vector<TideEvent>>>& special = {}) {
  PredictionRun run = testing::predictionRun(month, day, year, dayCount);
  testing::placeAtSeattle(run);
  for (int d = 1; d <= dayCount + 3; ++d) {
    const std::vector<TideEvent>* events = &kUsualDay;
    for (const auto& [index, list] : special) {
      if (index == d) events = &list;
    }
    for (const TideEvent& e : *events) run.prediction.events.events[static_cast<std::size_t>(++run.prediction.events.eventCount)] = e;
  }
  return run;
}

std::size_t codePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Prints through the stand-in spooler and returns the lines of the one job it received,
// after checking what every job must be: CR LF line ends, no other control characters,
// lines of at most 77 characters.
std::vector<std::string> printAndCapture(const PredictionRun& run) {
  FakeSpooler spooler;
  ScriptedFrontEnd frontEnd;
  Console console(frontEnd);
  EXPECT_TRUE(printReport(console, run));
  const std::vector<std::string> jobs = spooler.jobs();
  EXPECT_EQ(jobs.size(), 1u) << "one report is one print job";
  if (jobs.size() != 1) return {};
  const std::string& job = jobs[0];
  EXPECT_TRUE(job.size() >= 2 && job.substr(job.size() - 2) == "\r\n");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < job.size()) {
    const std::size_t end = job.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(job.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_LE(codePoints(line), 77u) << line;
    for (unsigned char c : line) EXPECT_GE(c, 0x20) << "control character in: " << line;
  }
  return lines;
}

// Lines of the report as a picture: each line ended by "\n", one "\n" before the first, so
// that a raw string literal of them can open on a line of its own.
std::string pictureOf(const std::vector<std::string>& lines, std::size_t first = 0) {
  std::string picture = "\n";
  for (std::size_t n = first; n < lines.size(); ++n) picture += lines[n] + "\n";
  return picture;
}

TEST(PrintedReport, WholeReportOfTwoDaysWithAMoonMark) {
  PredictionRun run = makeRun(1, 15, 1995, 2);
  run.moonPhases.phaseDay[2][3] = 3;  // full moon on the second requested day
  run.moonPhases.phaseDay[3][1] = 3;  // a later phase on the same day does not replace it
  EXPECT_EQ(pictureOf(printAndCapture(run)), R"(
         Puget Sound: SEATTLE
         Latitude:   +47 deg 36 min           Long:    -122 deg 20 min
         Referencestation:        SEATTLE

 January 1995          Times are UTC -8 hours     All heights are in ft

 Day Moon  Time  Height      Time  Height      Time  Height      Time  Height

  15      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2
  16  ░░  03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)");
}

TEST(PrintedReport, PositionTexts) {
  struct Case {
    std::int16_t degrees, minutes;
    const char* latitude;
    const char* longitude;
  };
  const Case cases[] = {
      {47, 36, "Latitude:   +47 deg 36 min", "Long:    + 47 deg 36 min"},
      {0, 45, "Latitude:   + 0 deg 45 min", "Long:    +  0 deg 45 min"},
      {0, 0, "Latitude:       deg    min", "Long:         deg    min"},
      {-122, 20, "Latitude:   -122 deg 20 min", "Long:    -122 deg 20 min"},
      {5, 3, "Latitude:   + 5 deg 03 min", "Long:    +  5 deg 03 min"},
      {0, -30, "Latitude:   - 0 deg 30 min", "Long:    -  0 deg 30 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latitudeText(c.degrees, c.minutes), c.latitude) << c.degrees << " " << c.minutes;
    EXPECT_EQ(longitudeText(c.degrees, c.minutes), c.longitude) << c.degrees << " " << c.minutes;
  }
}

TEST(PrintedReport, StoredFileRunPrintsBlankPositionAndNoReference) {
  PredictionRun run = makeRun(3, 1, 1995, 1);
  run.fromStoredFile = true;
  run.station = SubstationEntry{};
  run.corrections = StationCorrections{};
  run.subregionText = "Strait of Georgia";
  EXPECT_EQ(pictureOf(printAndCapture(run)), R"(
         Strait of Georgia: SEATTLE
         Latitude:       deg    min           Long:         deg    min
         Referencestation:

 March 1995            Times are UTC +0 hours     All heights are in ft

 Day Moon  Time  Height      Time  Height      Time  Height      Time  Height

   1      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)");
}

TEST(PrintedReport, TimeBasisIsTheNegatedTimeZone) {
  // The fifth line of the report.
  const std::pair<float, const char*> cases[] = {
      {5.0f, " July 1995             Times are UTC -5 hours     All heights are in ft"},
      {-10.0f, " July 1995             Times are UTC+10 hours     All heights are in ft"},
      {0.0f, " July 1995             Times are UTC +0 hours     All heights are in ft"},
  };
  for (const auto& [zone, text] : cases) {
    PredictionRun run = makeRun(7, 4, 1995, 1);
    run.corrections.timeZoneHours = zone;
    const std::vector<std::string> lines = printAndCapture(run);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], text) << zone;
  }
}

// The lines after the header and the headings (the day lines and the legend) as a picture.
std::string bodyOf(const std::vector<std::string>& lines) { return pictureOf(lines, 8); }

TEST(PrintedReport, MonthAndYearChanges) {
  struct Case {
    const char* what;
    int month, day, year, days;
    std::string body;
  };
  const Case cases[] = {
      {"end of December", 12, 30, 1995, 4, R"(
  30      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2
  31      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  1996

 January
   1      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2
   2      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)"},
      {"leap February", 2, 28, 1996, 3, R"(
  28      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2
  29      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

 March
   1      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)"},
      {"common February", 2, 28, 1995, 3, R"(
  28      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

 March
   1      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2
   2      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)"},
      {"one requested day", 6, 30, 1995, 1, R"(
  30      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = printAndCapture(makeRun(c.month, c.day, c.year, c.days));
    EXPECT_EQ(bodyOf(lines), c.body) << c.what;
  }
}

TEST(PrintedReport, MissingTimesAndHeightsAndLongDays) {
  const std::vector<TideEvent> missing = {{3, kTimeMissing, 5.6f}, {10, 12, kNotAvailable}};
  const std::vector<TideEvent> five = {{1, 5, 5.0f}, {6, 10, 1.0f}, {11, 15, 5.5f}, {16, 20, 0.5f}, {21, 25, 4.0f}};
  const std::vector<std::string> lines = printAndCapture(makeRun(5, 10, 1995, 2, {{2, missing}, {3, five}}));
  EXPECT_EQ(bodyOf(lines), R"(
  10      --:--   +5.6      10:12  ---.-
  11      01:05   +5.0      06:10   +1.0      11:15   +5.5      16:20   +0.5
          21:25   +4.0

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)");
}

// A stored prediction file can hold fewer days than it asks for: the report still ends
// with the legend, and the job is still submitted.
TEST(PrintedReport, FewerDaysThanRequestedStillEndWithTheLegend) {
  PredictionRun shortRun = makeRun(4, 1, 1995, 5);
  shortRun.prediction.events.eventCount = 8;  // day 1 and the first requested day only
  EXPECT_EQ(bodyOf(printAndCapture(shortRun)), R"(
   1      03:47   +5.6      10:12   -0.4      16:30   +6.1      22:55   +1.2

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)");
  PredictionRun empty = makeRun(4, 1, 1995, 5);
  empty.prediction.events.eventCount = 0;
  EXPECT_EQ(bodyOf(printAndCapture(empty)), R"(

  New Moon= ▓▓     First Quarter= ░▓     Full Moon= ░░     Third Quarter= ▓░
)");
}

TEST(PrintedReport, StationNameNeverReachesTheCommandLine) {
  PredictionRun run = makeRun(1, 15, 1995, 1);
  run.prediction.stationName = "X'; touch injected; '$(touch injected2)";
  FakeSpooler spooler;
  ScriptedFrontEnd frontEnd;
  Console console(frontEnd);
  ASSERT_TRUE(printReport(console, run));
  ASSERT_EQ(spooler.arguments().size(), 1u);
  EXPECT_EQ(spooler.arguments()[0], "-s\n-t\nTide predictions\n");
  EXPECT_NE(spooler.jobs()[0].find(run.prediction.stationName), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_FALSE(std::filesystem::exists("injected2"));
}

TEST(PrintedReport, StationLineKeepsTheWholeNameAndShortensTheSubregion) {
  struct Case { std::string subregion, name, line; };
  const std::string nine(9, ' ');
  const std::vector<Case> cases = {
      // 50 + 2 + 27 characters from column 10 would reach column 88: the subregion loses its
      // last words until the line fits in 77.
      {"(8) New Zealand - Australia; Bay Of Bengal Islands", "Batemans Bay Princess Jetty",
       nine + "(8) New Zealand - Australia; Bay Of: Batemans Bay Princess Jetty"},
      // A word of punctuation left at the end goes with the word after it.
      {"(2) Gulf Coast (Alabama - Texas)", std::string(35, 'N'), nine + "(2) Gulf Coast (Alabama: " + std::string(35, 'N')},
      {"Strait of Juan de Fuca and the San Juan Islands", "FRIDAY HARBOR, SAN JUAN ISLAND (UNIVERSITY DOCK)",
       nine + "Strait of Juan de: FRIDAY HARBOR, SAN JUAN ISLAND (UNIVERSITY DOCK)"},
      // Exactly 68 characters from column 10 end at column 77 and stand as they are.
      {std::string(30, 'S'), std::string(36, 'N'), nine + std::string(30, 'S') + ": " + std::string(36, 'N')},
      // One long word is cut to what is left beside the name.
      {std::string(60, 'W'), "PORT A", nine + std::string(60, 'W') + ": PORT A"},
      {std::string(70, 'W') + " more", "PORT A", nine + std::string(60, 'W') + ": PORT A"},
      // A short line is untouched.
      {"(4) United Kingdom", "DOVER", nine + "(4) United Kingdom: DOVER"},
  };
  for (const Case& c : cases) {
    PredictionRun run = makeRun(1, 15, 1995, 1);
    run.subregionText = c.subregion;
    run.prediction.stationName = c.name;
    const ReportText report = composeReport(run);
    EXPECT_EQ(report.header[0], c.line) << c.subregion;
    EXPECT_LE(report.header[0].size(), 77u);
  }
}

}  // namespace
}  // namespace zorval
