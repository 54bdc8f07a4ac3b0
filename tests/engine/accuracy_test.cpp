// The search against the continuous curve: the same harmonic sum evaluated in double
// precision with cos(), its turning points found by root finding on the derivative.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prediction.h"

namespace zorval {
namespace {

HarmonicConstants harbourConstants() {
  std::ifstream in(std::string(ZORVAL_SOURCE_DIR) + "/tests/engine/fixtures/REFSTA/Harbour.xhc", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<HarmonicConstants> c = parseHarmonicConstants(text.str());
  if (!c) throw std::runtime_error("fixture Harbour.xhc cannot be read");
  return *c;
}

// The harmonic sum of an active list in double precision, time in minutes from the epoch.
class ContinuousCurve {
 public:
  ContinuousCurve(const ActiveConstituentList& list, std::int16_t meanLevel) : mean_(meanLevel / 1000.0) {
    for (int j = 1; j <= list.count; ++j) terms_.push_back(list.entries[static_cast<std::size_t>(j)]);
  }
  double height(double minute) const {
    double sum = mean_;
    for (const ActiveConstituent& e : terms_) sum += e.scaledAmplitude * std::cos(angle(e, minute));
    return sum;
  }
  double slope(double minute) const {
    double sum = 0.0;
    for (const ActiveConstituent& e : terms_) sum -= e.scaledAmplitude * rate(e) * std::sin(angle(e, minute));
    return sum;
  }
  struct Extreme { double minute; double height; bool high; };
  // Every turning point in [from, to], by bisection of the slope's sign changes.
  std::vector<Extreme> extremes(double from, double to) const {
    std::vector<Extreme> out;
    const double step = 2.0;
    double a = from, sa = slope(a);
    for (double b = from + step; b <= to; b += step) {
      double sb = slope(b);
      if ((sa > 0) != (sb > 0)) {
        double lo = a, hi = b, slo = sa;
        for (int i = 0; i < 60; ++i) {
          double mid = 0.5 * (lo + hi), sm = slope(mid);
          if ((sm > 0) == (slo > 0)) { lo = mid; slo = sm; } else { hi = mid; }
        }
        double m = 0.5 * (lo + hi);
        out.push_back({m, height(m), sa > 0});
      }
      a = b;
      sa = sb;
    }
    return out;
  }

 private:
  static double rate(const ActiveConstituent& e) { return e.minuteStep * 2.0 * std::numbers::pi / 8192.0; }
  static double angle(const ActiveConstituent& e, double minute) {
    return (e.startPhase + minute * e.minuteStep) * 2.0 * std::numbers::pi / 8192.0;
  }
  double mean_;
  std::vector<ActiveConstituent> terms_;
};

TEST(Accuracy, ExtremesOfAMonthAgainstTheContinuousCurve) {
  const HarmonicConstants constants = harbourConstants();
  struct Start { std::int16_t month, day, year; };
  for (Start s : {Start{3, 1, 2000}, Start{6, 15, 1995}, Start{11, 20, 2013}}) {
    SCOPED_TRACE(std::to_string(s.month) + "/" + std::to_string(s.day) + "/" + std::to_string(s.year));
    EngineTables tables = makeEngineTables();
    NoProgress none;
    PredictionSpan span{s.month, s.day, s.year, 31, HeightUnit::feet};
    Prediction p = predict(tables, span, monthLengthsForStartYear(s.year), constants, StationCorrections{}, none);
    ASSERT_EQ(p.raw.end, SearchEnd::windowScanned);
    ASSERT_GT(p.raw.count, 120);

    ContinuousCurve truth(buildActiveList(constants, tables.constituents), constants.meanLevel);
    const double windowEnd = windowEndHour(31) * 60.0;
    std::vector<ContinuousCurve::Extreme> expected = truth.extremes(0.0, windowEnd + 240.0);

    // Every extreme found lies within 2 minutes and 0.01 ft of one of the curve's, of its kind.
    std::vector<bool> matched(expected.size(), false);
    for (int j = 1; j <= p.raw.count; ++j) {
      const RawEvent& e = p.raw.events[static_cast<std::size_t>(j)];
      std::size_t best = 0;
      for (std::size_t k = 1; k < expected.size(); ++k) {
        if (std::fabs(expected[k].minute - e.rawTime) < std::fabs(expected[best].minute - e.rawTime)) best = k;
      }
      SCOPED_TRACE("event " + std::to_string(j) + " at minute " + std::to_string(e.rawTime));
      EXPECT_LE(std::fabs(expected[best].minute - e.rawTime), 2.0);
      EXPECT_LE(std::fabs(expected[best].height - e.rawHeight), 0.01);
      EXPECT_EQ(expected[best].high, e.kind == ExtremeKind::high);
      EXPECT_FALSE(matched[best]) << "found twice";
      matched[best] = true;
    }
    // And none of the curve's extremes inside the scanned hours is missed.
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (expected[k].minute > 90.0 && expected[k].minute < windowEnd - 120.0) {
        EXPECT_TRUE(matched[k]) << "missed the extreme at minute " << expected[k].minute;
      }
    }
  }
}

}  // namespace
}  // namespace zorval
