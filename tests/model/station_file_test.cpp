// The station file reader: the database's shape, its datums, and the errors it names.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "model/constituents.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

TEST(StationFile, ReadsTheDatabaseShape) {
  const StationFile s = fixtureStation("seattle.json");
  EXPECT_EQ(s.id, "noaa/9447130");
  EXPECT_EQ(s.name, "Seattle");
  EXPECT_EQ(s.timezone, "America/Los_Angeles");
  EXPECT_EQ(s.chartDatum, "MLLW");
  EXPECT_NEAR(s.latitude, 47.6, 0.1);
  EXPECT_FALSE(s.offsets.has_value());
  // NOAA lists 37 constituents; those of zero amplitude are left out of the sum.
  EXPECT_GT(s.harmonics.terms.size(), 20u);
  EXPECT_LT(s.harmonics.terms.size(), 38u);
  const HarmonicTerm& m2 = s.harmonics.terms.front();
  EXPECT_EQ(constituent(m2.constituent).name, "M2");
  EXPECT_NEAR(m2.amplitude, 1.066, 0.01);   // metres (NOAA: 3.50 ft)
  EXPECT_NEAR(m2.phaseDegrees, 10.8, 0.1);
  // Seattle's MSL above MLLW: 2.0 m (NOAA's published 6.6 ft).
  ASSERT_TRUE(meanSeaLevelAbove(s, "MLLW").has_value());
  EXPECT_NEAR(*meanSeaLevelAbove(s, "MLLW"), 2.0, 0.05);
  EXPECT_NEAR(*meanSeaLevelAbove(s, "MSL"), 0.0, 1e-12);
  EXPECT_FALSE(meanSeaLevelAbove(s, "NOSUCH").has_value());

  const StationFile anchorage = fixtureStation("anchorage.json");
  // Anchorage carries 120 constituents, every one known to the table.
  EXPECT_GT(anchorage.harmonics.terms.size(), 100u);

  const StationFile sub = fixtureStation("subordinate-ratio.json");
  ASSERT_TRUE(sub.offsets.has_value());
  EXPECT_EQ(sub.offsets->reference, "noaa/9447130");
  EXPECT_TRUE(sub.offsets->ratio);
  EXPECT_EQ(sub.offsets->highMinutes, -14.0);
  EXPECT_NEAR(sub.offsets->lowHeight, 0.95, 1e-6);
  const StationFile fixed = fixtureStation("subordinate-fixed.json");
  ASSERT_TRUE(fixed.offsets.has_value());
  EXPECT_FALSE(fixed.offsets->ratio);
}

// Each fault names the file and what is wrong.
TEST(StationFile, ErrorsNameWhatIsWrong) {
  const std::string good =
      R"({"name":"Mine","latitude":50.1,"longitude":-4.2,"timezone":"Europe/London","chart_datum":"LAT",)"
      R"("datums":{"MSL":3.1,"LAT":0.0},"harmonic_constituents":[{"name":"M2","amplitude":1.5,"phase":120},)"
      R"({"name":"lam2","amplitude":0.02,"phase":80},{"name":"S2","amplitude":0,"phase":0}]})";
  const StationRead ok = parseStation(good, "mine.json");
  ASSERT_TRUE(ok.station.has_value()) << ok.error;
  EXPECT_EQ(ok.station->harmonics.terms.size(), 2u);
  EXPECT_NEAR(*meanSeaLevelAbove(*ok.station, "LAT"), 3.1, 1e-12);
  // A longitude given east to 360 is kept within 180 either way.
  const StationRead east = parseStation(std::string(good).replace(good.find("-4.2"), 4, "200.5"), "mine.json");
  ASSERT_TRUE(east.station.has_value()) << east.error;
  EXPECT_DOUBLE_EQ(east.station->longitude, -159.5);

  struct Case {
    std::string json;
    std::string error;
  };
  auto replace = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<Case> cases = {
      {replace(R"("lam2")", R"("XYZ9")"), "mine.json: unknown constituent \"XYZ9\""},
      {replace(R"("name":"Mine",)", ""), "mine.json: no \"name\""},
      {replace(R"("latitude":50.1)", R"("latitude":"50.1")"), "mine.json: \"latitude\" is not a number"},
      {replace(R"("latitude":50.1)", R"("latitude":95)"), "mine.json: the position is outside the globe"},
      {replace(R"("amplitude":1.5)", R"("amplitude":-1.5)"), "mine.json: constituent 1 has a negative amplitude"},
      {replace(R"("phase":80)", R"("phase":null)"), "mine.json: constituent 2 \"phase\" is not a number"},
      {replace(R"("harmonic_constituents")", R"("harmonics")"), "mine.json: no \"harmonic_constituents\""},
      {"[1,2]", "mine.json: not a JSON object"},
      // Amplitudes or datums whose sum, or its rates, would be infinite .
      {replace(R"("amplitude":1.5)", R"("amplitude":1e308)"),
       "mine.json: the amplitudes, datums or offsets are too large for its sum to be finite"},
      {replace(R"("MSL":3.1)", R"("MSL":1.7e308)"),
       "mine.json: the amplitudes, datums or offsets are too large for its sum to be finite"},
      {replace(R"("chart_datum")", R"("offsets":{"reference":"r","time":{"high":1,"low":1},)"
                                   R"("height":{"high":1e307,"low":1,"type":"ratio"}},"chart_datum")"),
       "mine.json: the amplitudes, datums or offsets are too large for its sum to be finite"},
      // Offsets far beyond any reference's would have a day's prediction search years of it.
      {replace(R"("chart_datum")", R"("offsets":{"reference":"r","time":{"high":1e12,"low":-1e12},)"
                                   R"("height":{"high":1,"low":1,"type":"ratio"}},"chart_datum")"),
       "mine.json: offsets time \"high\" is more than a day"},
      {replace(R"("chart_datum")", R"("current":{"offsets":{"reference":"r","ebb_time":-1441}},"chart_datum")"),
       "mine.json: current offsets \"ebb_time\" is more than a day"},
  };
  for (const Case& c : cases) {
    const StationRead r = parseStation(c.json, "mine.json");
    EXPECT_FALSE(r.station.has_value()) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
  const StationRead broken = parseStation("{\"name\": ", "mine.json");
  EXPECT_EQ(broken.error.rfind("mine.json: not valid JSON", 0), 0u) << broken.error;
}

// The largest amplitudes whose sum stays finite are taken: the bound is not a guess at sizes.
TEST(StationFile, AmplitudesWithAFiniteSumAreTaken) {
  const StationRead large = parseStation(
      R"({"name":"Mine","latitude":50,"longitude":-4,"timezone":"UTC","harmonic_constituents":)"
      R"([{"name":"M2","amplitude":1e290,"phase":0},{"name":"M8","amplitude":1e290,"phase":0}]})",
      "mine.json");
  ASSERT_TRUE(large.station.has_value()) << large.error;
  EXPECT_TRUE(std::isfinite(sumBound(large.station->harmonics)));
}

TEST(StationFile, OnlyRegularFilesAreRead) {
  const StationRead missing = readStationFile(fixturePath("no-such-station.json"));
  EXPECT_FALSE(missing.station.has_value());
  EXPECT_NE(missing.error.find("no-such-station.json: File not found"), std::string::npos) << missing.error;
  const StationRead folder = readStationFile(fixturePath(""));
  EXPECT_FALSE(folder.station.has_value());
  const StationRead device = readStationFile("/dev/zero");
  EXPECT_FALSE(device.station.has_value());
  EXPECT_NE(device.error.find("/dev/zero: Path/File access error"), std::string::npos) << device.error;
}

}  // namespace
}  // namespace zorval::model
