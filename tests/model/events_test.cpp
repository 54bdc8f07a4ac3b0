// Extremes and level crossings: a curve worked by hand, the same event from any start, and the
// rate zero at every extreme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model/constituents.h"
#include "model/events.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

// S2 alone, 1 m, phase 0: V = 2T with T = 180 + 15 t, so the height is cos(30 t) degrees, t
// in hours of the UTC day, every day alike. Highs at 0 and 12 h (+1 m), lows at 6 and 18 h
// (-1 m). It crosses 0.5 m where 30 t = 60, 300, 420, 660: falling at 2 h, rising at 10 h,
// falling at 14 h, rising at 22 h: below 0.5 m for 8 h, above for 4 h.
Harmonics solarSemidiurnal() {
  Harmonics h;
  h.terms.push_back({findConstituent("S2").value(), 1.0, 0.0});
  return h;
}

TEST(Events, CurveWorkedByHand) {
  const Harmonics h = solarSemidiurnal();
  const double day = utc(2027, 3, 10);
  const std::vector<Extreme> extremes = findExtremes(h, day, day + 86400.0);
  ASSERT_EQ(extremes.size(), 4u);
  const double hours[] = {0.0, 6.0, 12.0, 18.0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(extremes[k].time, day + hours[k] * 3600.0, 0.01) << k;
    EXPECT_EQ(extremes[k].high, k % 2 == 0) << k;
    EXPECT_NEAR(extremes[k].height, k % 2 == 0 ? 1.0 : -1.0, 1e-12) << k;
  }
  const std::vector<Crossing> crossings = findCrossings(h, 0.5, day, day + 86400.0);
  ASSERT_EQ(crossings.size(), 4u);
  const double at[] = {2.0, 10.0, 14.0, 22.0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(crossings[k].time, day + at[k] * 3600.0, 0.01) << k;
    EXPECT_EQ(crossings[k].rising, k % 2 == 1) << k;
  }
  // Below from the falling crossing to the rising one: 8 h; above from rising to falling: 4 h.
  EXPECT_NEAR(crossings[1].time - crossings[0].time, 8 * 3600.0, 0.02);
  EXPECT_NEAR(crossings[2].time - crossings[1].time, 4 * 3600.0, 0.02);
  // A level the water never reaches is never crossed; heights at steps follow the curve.
  EXPECT_TRUE(findCrossings(h, 1.5, day, day + 86400.0).empty());
  const std::vector<double> steps = heightsAtSteps(h, day + 1800.0, day + 86400.0, 3600.0);
  ASSERT_EQ(steps.size(), 24u);
  for (int k = 0; k < 24; ++k) EXPECT_NEAR(steps[k], std::cos((30.0 * (k + 0.5)) * M_PI / 180.0), 1e-9) << k;
}

// Every event of a year, found again, bit for bit, from starts cutting the year anywhere; the
// Seattle low of 2027-02-09 00:01 PST (08:01 UTC) is present from a start at local midnight.
TEST(Events, SameEventFromAnyStart) {
  const StationFile seattle = fixtureStation("seattle.json");
  const double yearStart = utc(2027, 1, 1), yearEnd = utc(2028, 1, 1);
  const std::vector<Extreme> year = findExtremes(seattle.harmonics, yearStart, yearEnd);
  ASSERT_GT(year.size(), 1300u);
  const double starts[] = {utc(2027, 2, 9, 8, 0), utc(2027, 2, 9, 8, 1), utc(2027, 2, 8, 23, 59, 59),
                           utc(2027, 8, 20), utc(2027, 8, 26, 7), utc(2027, 12, 31, 23, 30)};
  for (double start : starts) {
    SCOPED_TRACE(start);
    const std::vector<Extreme> part = findExtremes(seattle.harmonics, start, start + 10 * 86400.0);
    std::size_t k = 0;
    while (k < year.size() && year[k].time < start) ++k;
    for (const Extreme& e : part) {
      if (e.time >= yearEnd) break;
      ASSERT_LT(k, year.size());
      EXPECT_EQ(e.time, year[k].time);
      EXPECT_EQ(e.height, year[k].height);
      EXPECT_EQ(e.high, year[k].high);
      ++k;
    }
  }
  // The low near local midnight of 8/9 February (23:59:36 PST here, 00:01 in the table engine's
  // window from 9 February): in exactly one of two one-day ranges meeting at midnight, and the
  // same event in each range that holds it.
  const double midnight = utc(2027, 2, 9, 8, 0);
  const std::vector<Extreme> before = findExtremes(seattle.harmonics, midnight - 86400.0, midnight);
  const std::vector<Extreme> after = findExtremes(seattle.harmonics, midnight, midnight + 86400.0);
  const std::vector<Extreme> both = findExtremes(seattle.harmonics, midnight - 86400.0, midnight + 86400.0);
  ASSERT_EQ(before.size() + after.size(), both.size());
  auto near = [&](const std::vector<Extreme>& v) {
    return std::count_if(v.begin(), v.end(), [&](const Extreme& e) { return !e.high && std::fabs(e.time - midnight) < 600; });
  };
  EXPECT_EQ(near(before) + near(after), 1);
  EXPECT_EQ(near(both), 1);
}

// The rate is zero at every extreme found, highs and lows alternate, each crossing lies on its
// level, and crossings alternate in direction. Anchorage: 120 constituents, 9 m range.
TEST(Events, RateZeroAtEveryExtreme) {
  for (const char* file : {"anchorage.json", "seattle.json", "ticon.json"}) {
    SCOPED_TRACE(file);
    const StationFile s = fixtureStation(file);
    const double from = utc(2026, 1, 1), to = utc(2027, 1, 1);
    const std::vector<Extreme> extremes = findExtremes(s.harmonics, from, to);
    ASSERT_GT(extremes.size(), 700u);
    double worst = 0.0;
    for (std::size_t k = 0; k < extremes.size(); ++k) {
      const Level l = levelAt(s.harmonics, extremes[k].time);
      worst = std::max(worst, std::fabs(l.rate));
      EXPECT_NEAR(l.height, extremes[k].height, 1e-6);
      EXPECT_EQ(l.acceleration < 0.0, extremes[k].high) << k;
      if (k > 0) {
        EXPECT_NE(extremes[k].high, extremes[k - 1].high) << k;
      }
    }
    EXPECT_LT(worst, 1e-4);  // metres per hour: the time is right to about 0.4 s
    std::printf("%s: %zu extremes, largest rate at one %.1e m/h\n", file, extremes.size(), worst);
    const double level = (extremes[0].height + extremes[1].height) / 2.0;
    const std::vector<Crossing> crossings = findCrossings(s.harmonics, level, from, to);
    ASSERT_GT(crossings.size(), 100u);
    for (std::size_t k = 0; k < crossings.size(); ++k) {
      EXPECT_NEAR(levelAt(s.harmonics, crossings[k].time).height, level, 1e-6) << k;
      if (k > 0) {
        EXPECT_NE(crossings[k].rising, crossings[k - 1].rising) << k;
      }
    }
  }
}

}  // namespace
}  // namespace zorval::model
