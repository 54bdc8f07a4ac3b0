// The observation readers: each format as its source writes it, missing values and flags left
// out and counted, times in their zones, and the faults a file can have.
#include <gtest/gtest.h>

#include <string>

#include "analysis/observations.h"

namespace zorval::analysis {
namespace {

constexpr double k2010 = 1262304000.0;  // 2010-01-01T00:00Z

TEST(Observations, NoaaCsvAsItsSiteDeliversIt) {
  // CO-OPS 6-minute water levels (metric, GMT): a blank level is missing, a 1 in F, R or L a flag.
  const std::string text =
      "Date Time, Water Level, Sigma, O or I (for verified), F, R, L, Quality \n"
      "2010-01-01 00:00,1.237,0.003,0,0,0,0,v\n"
      "2010-01-01 00:06,1.245,0.002,0,0,0,0,v\n"
      "2010-01-01 00:12,,,,,,,v\n"
      "2010-01-01 00:18,9.999,0.900,0,0,1,0,v\n"
      "2010-01-01 00:24,1.266,0.002,0,0,0,0,v\n";
  const ObservationFile f = parseObservations(text, "noaa.csv", {});
  EXPECT_EQ(f.format, "NOAA CSV");
  EXPECT_EQ(f.rows, 5u);
  EXPECT_EQ(f.missing, 1u);
  EXPECT_EQ(f.flagged, 1u);
  ASSERT_EQ(f.observations.times.size(), 3u);
  EXPECT_DOUBLE_EQ(f.observations.times[2], k2010 + 24 * 60);
  EXPECT_DOUBLE_EQ(f.observations.heights[2], 1.266);
  // The same file downloaded in feet and local standard time (Honolulu, UTC-10).
  const ObservationFile feet = parseObservations(text, "noaa.csv", {FileFormat::automatic, "", "", "ft", "Pacific/Honolulu"});
  EXPECT_DOUBLE_EQ(feet.observations.times[0], k2010 + 10 * 3600);
  EXPECT_NEAR(feet.observations.heights[0], 1.237 * 0.3048, 1e-12);
}

TEST(Observations, UhslcHourlyAndUtideAsc) {
  const ObservationFile u = parseObservations("2010,1,1,0,1237\n2010,1,1,1,-32767\n2010,1,1,2,1301\n", "h057.csv", {});
  EXPECT_EQ(u.format, "UHSLC hourly CSV");
  EXPECT_EQ(u.missing, 1u);
  ASSERT_EQ(u.observations.times.size(), 2u);
  EXPECT_DOUBLE_EQ(u.observations.times[1], k2010 + 7200);
  EXPECT_DOUBLE_EQ(u.observations.heights[1], 1.301);  // millimetres
  // Days since 1700, seven decimals of a day (rounded to the second), millimetres.
  const ObservationFile a = parseObservations("113225.0000000  1237\n113225.0416667  NaN\n113225.0833333  1301\n", "x.asc", {});
  EXPECT_EQ(a.format, "UTide .asc");
  EXPECT_EQ(a.missing, 1u);
  EXPECT_DOUBLE_EQ(a.observations.times[1], k2010 + 7200);
}

TEST(Observations, PlainCsvColumnsZonesAndMissingMarkers) {
  const std::string text =
      "station;when;level_m;qc\n"
      "x;2010-01-01T00:00:00Z;1.5;0\n"
      "x;2010-01-01T01:00+01:00;1.6;\n"     // an offset: the same instant as 00:00Z
      "x;2010-01-01T02:00:30.5Z;-99999;0\n"  // a sentinel
      "x;2010-01-01T03:00Z;NA;0\n"
      "x;2010-01-01T04:00Z;1.9;bad\n"        // a flag
      "x;2010-01-01 05:00;2.0;0\n";           // no zone: the file's zone (UTC)
  ReadOptions options;
  options.timeColumn = "when";
  // Two rows at one instant are refused, naming both lines.
  try {
    parseObservations(text, "g.csv", options);
    FAIL() << "a repeated instant was read";
  } catch (const ObservationError& e) {
    EXPECT_STREQ(e.what(), "g.csv:3: the same time as line 2; times must differ");
  }
  const std::string fixed = "when,height\n2010-01-01T00:00Z,1.5\n2010-01-01T02:00:30.5Z,-9999\n2010-01-01T03:00Z,nan\n"
                            "2010-01-01 05:00,2.0\n2010-01-01T01:00-01:00,1.7\n";
  const ObservationFile f = parseObservations(fixed, "g.csv", {});
  EXPECT_EQ(f.format, "plain CSV");
  EXPECT_EQ(f.missing, 2u);
  ASSERT_EQ(f.observations.times.size(), 3u);
  EXPECT_DOUBLE_EQ(f.observations.times[1], k2010 + 2 * 3600);  // 01:00-01:00 sorted between
  EXPECT_EQ(f.notes.back(), "1 rows were before the row above them; sorted by time");
  // Columns by number, times in an IANA zone and the hour its clocks skip.
  const ObservationFile n = parseObservations("2021-03-14 01:30,1\n2021-03-14 03:30,2\n", "n.csv",
                                              {FileFormat::plain, "1", "2", "cm", "America/New_York"});
  EXPECT_DOUBLE_EQ(n.observations.times[1] - n.observations.times[0], 3600.0);
  EXPECT_DOUBLE_EQ(n.observations.heights[1], 0.02);
  EXPECT_THROW(parseObservations("2021-03-14 02:30,1\n", "n.csv", {FileFormat::plain, "", "", "", "America/New_York"}),
               ObservationError);
}

TEST(Observations, TimesAsIso8601) {
  EXPECT_DOUBLE_EQ(parseIsoTime("2010-01-01T00:00", ""), k2010);
  EXPECT_DOUBLE_EQ(parseIsoTime("2010-01-01 10:00:00+10:00", ""), k2010);
  EXPECT_DOUBLE_EQ(parseIsoTime("2010-01-01T00:00", "+05:30"), k2010 - 19800);
  EXPECT_DOUBLE_EQ(parseIsoTime("2012-02-29", ""), 1330473600.0);
  for (const char* bad : {"2010-02-30T00:00", "2011-02-29", "2010-13-01", "2010-01-01T24:00", "2010-01-01T12:60", "01/02/2010",
                          "2010-01-01T00:00+25:00"}) {
    EXPECT_THROW(parseIsoTime(bad, ""), ObservationError) << bad;
  }
  EXPECT_THROW(parseIsoTime("2010-01-01", "Mars/Olympus"), ObservationError);
}

}  // namespace
}  // namespace zorval::analysis
