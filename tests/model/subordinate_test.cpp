// Subordinate stations: the reference's extremes moved and scaled, worked by hand on a made curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/constituents.h"
#include "model/subordinate.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

// The reference: S2 alone, 1 m about a mean level of 2 m: highs of 3 m at 0 and 12 h UTC,
// lows of 1 m at 6 and 18 h, every day.
Harmonics reference() {
  Harmonics h;
  h.terms.push_back({findConstituent("S2").value(), 1.0, 0.0});
  h.meanLevel = 2.0;
  return h;
}

TEST(Subordinate, RatiosAndFixedOffsetsAsNoaaAppliesThem) {
  const double day = utc(2027, 6, 1);
  struct Case {
    SubordinateOffsets offsets;
    double highTime, highHeight, lowTime, lowHeight;  // hours after 0 h, metres
  };
  const std::vector<Case> cases = {
      // Ratios: highs 3 x 0.5 half an hour later, lows 1 x 2 three quarters of an hour earlier.
      {{"ref", 30, -45, 0.5, 2.0, true}, 0.5, 1.5, 5.25, 2.0},
      // Fixed offsets in metres.
      {{"ref", -14, 21, 0.3, -0.1, false}, 24.0 - 14.0 / 60.0, 3.3, 6.35, 0.9},
  };
  for (const Case& c : cases) {
    const std::vector<Extreme> events = subordinateExtremes(reference(), c.offsets, day, day + 86400.0);
    ASSERT_EQ(events.size(), 4u);
    for (const Extreme& e : events) {
      const double hours = (e.time - day) / 3600.0;
      if (e.high) {
        EXPECT_NEAR(std::fmod(hours, 12.0), std::fmod(c.highTime, 12.0), 1e-5) << hours;
        EXPECT_NEAR(e.height, c.highHeight, 1e-9);
      } else {
        EXPECT_NEAR(std::fmod(hours, 12.0), std::fmod(c.lowTime, 12.0), 1e-5) << hours;
        EXPECT_NEAR(e.height, c.lowHeight, 1e-9);
      }
    }
    for (std::size_t k = 1; k < events.size(); ++k) EXPECT_LT(events[k - 1].time, events[k].time);
  }
  // A high the offset moves from the day before into the range is there; one moved out is not.
  const SubordinateOffsets late{"ref", 30, 30, 1.0, 1.0, true};
  const std::vector<Extreme> events = subordinateExtremes(reference(), late, day + 60.0, day + 6.25 * 3600.0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(events[0].time, day + 1800.0, 0.01);
}

// Port Ludlow on Seattle: every event is Seattle's 14 minutes earlier, heights scaled above MLLW.
TEST(Subordinate, PortLudlowFromSeattle) {
  const StationFile seattle = fixtureStation("seattle.json");
  const StationFile ludlow = fixtureStation("subordinate-ratio.json");
  ASSERT_TRUE(ludlow.offsets.has_value());
  Harmonics aboveMllw = seattle.harmonics;
  aboveMllw.meanLevel = meanSeaLevelAbove(seattle, "MLLW").value();
  const double from = utc(2027, 3, 1), to = utc(2027, 3, 8);
  const std::vector<Extreme> ref = findExtremes(aboveMllw, from - 3600.0, to + 3600.0);
  const std::vector<Extreme> sub = subordinateExtremes(aboveMllw, *ludlow.offsets, from, to);
  ASSERT_GT(sub.size(), 20u);
  for (const Extreme& e : sub) {
    bool matched = false;
    for (const Extreme& r : ref) {
      if (std::fabs(r.time - 14 * 60.0 - e.time) < 1e-6) {
        matched = true;
        EXPECT_EQ(r.high, e.high);
        EXPECT_NEAR(e.height, r.height * (e.high ? 0.87 : 0.95), 1e-6);
      }
    }
    EXPECT_TRUE(matched);
  }
}

}  // namespace
}  // namespace zorval::model
