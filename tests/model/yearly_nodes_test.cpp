// NOAA's yearly convention: within a year a plain sum of cosines with the year's f and V0 + u;
// at a year's boundary no event lost or found twice, whatever the range asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "model/constituents.h"
#include "model/events.h"
#include "model/tide_sum.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// A strongly diurnal station (Seattle's M2, K1, O1 and the like), its year's change of u moving
// an event by minutes at the boundary.
Harmonics diurnal() {
  Harmonics h;
  h.nodal = NodalConvention::year;
  h.meanLevel = 2.0;
  const struct {
    const char* name;
    double amplitude, phase;
  } terms[] = {{"M2", 1.07, 10.0}, {"K1", 0.83, 250.0}, {"O1", 0.45, 230.0}, {"S2", 0.26, 40.0}, {"N2", 0.21, 345.0}};
  for (const auto& t : terms) h.terms.push_back({*findConstituent(t.name), t.amplitude, t.phase});
  return h;
}

// The plain sum with the year's values, from yearlyArgument alone.
double plainYearSum(const Harmonics& h, double t) {
  const int year = yearOf(t);
  double sum = h.meanLevel;
  for (const HarmonicTerm& term : h.terms) {
    const YearlyArgument y = yearlyArgument(term.constituent, year);
    const double hours = (t - yearStartSeconds(year)) / 3600.0;
    const double angle = y.argument + constituent(term.constituent).speedDegreesPerHour * hours - term.phaseDegrees;
    sum += y.f * term.amplitude * std::cos(angle * kRadiansPerDegree);
  }
  return sum;
}

TEST(YearlyNodes, YearsAndTheirMiddles) {
  EXPECT_EQ(yearStartSeconds(1970), 0.0);
  EXPECT_EQ(yearStartSeconds(2017), utc(2017, 1, 1));
  EXPECT_EQ(yearOf(utc(2017, 1, 1) - 1e-3), 2016);
  EXPECT_EQ(yearOf(utc(2017, 1, 1)), 2017);
  EXPECT_EQ(yearOf(utc(1969, 12, 31, 23)), 1969);
  EXPECT_EQ(yearMiddleSeconds(2017), utc(2017, 7, 2, 12));  // common year: 182.5 days
  EXPECT_EQ(yearMiddleSeconds(2016), utc(2016, 7, 2, 0));   // leap year: 183 days
  EXPECT_EQ(nodalName(NodalConvention::year), std::string("year"));
  EXPECT_EQ(nodalName(NodalConvention::continuous), std::string("continuous"));
}

TEST(YearlyNodes, HeightsAreThePlainSumOfTheYearsValues) {
  const Harmonics h = diurnal();
  for (double t : {utc(2017, 1, 1), utc(2017, 3, 14, 7, 30), utc(2017, 12, 31, 23, 59, 59), utc(2018, 1, 1, 0, 0, 1),
                   utc(2024, 2, 29, 12)}) {
    EXPECT_NEAR(levelAt(h, t).height, plainYearSum(h, t), 1e-9) << t;
  }
  // Even steps across a boundary: each row from its own year's sum.
  const double from = utc(2017, 12, 31, 22), step = 600.0;
  const std::vector<double> rows = heightsAtSteps(h, from, from + 4 * 3600.0, step);
  ASSERT_EQ(rows.size(), 24u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NEAR(rows[k], plainYearSum(h, from + static_cast<double>(k) * step), 1e-9) << k;
  }
  // The sum steps at the boundary (the years' values differ); the continuous one does not.
  const double b = utc(2018, 1, 1);
  EXPECT_GT(std::fabs(levelAt(h, b).height - levelAt(h, b - 1e-3).height), 1e-5);
  Harmonics c = h;
  c.nodal = NodalConvention::continuous;
  EXPECT_LT(std::fabs(levelAt(c, b).height - levelAt(c, b - 1e-3).height), 1e-5);
}

// The station's phases turned so that the later year's sum has an extreme `offset` seconds from
// the boundary b.
Harmonics withExtremeAt(double b, double offset) {
  Harmonics h = diurnal();
  const std::vector<Extreme> near = findExtremes(h, b, b + 12 * 3600.0);
  const double shift = b + offset - near.front().time;  // seconds to move the year's events by
  for (HarmonicTerm& term : h.terms) {
    term.phaseDegrees += constituent(term.constituent).speedDegreesPerHour * shift / 3600.0;
  }
  return h;
}

TEST(YearlyNodes, AnExtremeAtTheBoundaryIsFoundOnceFromAnyStart) {
  const double b = utc(2027, 1, 1);
  for (double offset : {-50.0, -20.0, -1.0, 0.0, 1.0, 20.0, 50.0}) {
    SCOPED_TRACE(offset);
    const Harmonics h = withExtremeAt(b, offset);
    // The two years' sums place the event on either side of or at the boundary, minutes apart.
    const std::vector<Extreme> all = findExtremes(h, b - 3 * 86400.0, b + 86400.0);
    ASSERT_GE(all.size(), 6u);
    int nearBoundary = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (std::fabs(all[k].time - b) < 1800.0) ++nearBoundary;
      if (k > 0) {
        EXPECT_NE(all[k].high, all[k - 1].high) << "two " << (all[k].high ? "highs" : "lows") << " in a row at " << k;
        EXPECT_GT(all[k].time - all[k - 1].time, 1800.0);
      }
    }
    EXPECT_EQ(nearBoundary, 1);
    // The same events, to the bit, from other starts.
    for (double from : {b - 3 * 86400.0, b - 3600.0, b - 60.0, b - 1.0, b, b + 1.0, b + 60.0}) {
      std::vector<Extreme> expected;
      for (const Extreme& e : all) {
        if (e.time >= from) expected.push_back(e);
      }
      const std::vector<Extreme> again = findExtremes(h, from, b + 86400.0);
      ASSERT_EQ(again.size(), expected.size()) << "from " << from - b;
      for (std::size_t k = 0; k < again.size(); ++k) {
        EXPECT_EQ(again[k].time, expected[k].time);
        EXPECT_EQ(again[k].high, expected[k].high);
      }
    }
  }
}

TEST(YearlyNodes, ACrossingAtTheBoundaryIsFoundOnce) {
  const double b = utc(2027, 1, 1);
  Harmonics h = withExtremeAt(b, 0.0);
  // A level 5 cm inside the extreme at the boundary: crossed twice about it, once each way.
  const std::vector<Extreme> e = findExtremes(h, b - 600.0, b + 600.0);
  ASSERT_EQ(e.size(), 1u);
  const double level = e[0].height + (e[0].high ? -0.05 : 0.05);
  const std::vector<Crossing> c = findCrossings(h, level, b - 6 * 3600.0, b + 6 * 3600.0);
  for (std::size_t k = 1; k < c.size(); ++k) EXPECT_NE(c[k].rising, c[k - 1].rising) << k;
  int near = 0;
  for (const Crossing& x : c) near += std::fabs(x.time - b) < 3 * 3600.0;
  EXPECT_EQ(near, 2);
}

TEST(YearlyNodes, StationFilesTakeTheirSourcesConvention) {
  EXPECT_EQ(fixtureStation("seattle.json").harmonics.nodal, NodalConvention::year);
  EXPECT_EQ(fixtureStation("ticon.json").harmonics.nodal, NodalConvention::continuous);
}

}  // namespace
}  // namespace zorval::model
