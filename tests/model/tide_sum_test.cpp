// The harmonic sum against a plain evaluation with node factors at the instant itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"
#include "model/tide_sum.h"

namespace zorval::model {
namespace {

Harmonics sampleHarmonics() {
  // Seattle's largest constants (NOAA 9447130, metres, degrees) and two fast compounds.
  Harmonics h;
  auto add = [&h](const char* name, double amplitude, double phase) {
    h.terms.push_back({findConstituent(name).value(), amplitude, phase});
  };
  add("M2", 1.066, 10.8);
  add("K1", 0.829, 255.0);
  add("O1", 0.458, 232.6);
  add("S2", 0.259, 38.7);
  add("N2", 0.206, 345.9);
  add("P1", 0.254, 252.3);
  add("Mf", 0.02, 10.0);
  add("M4", 0.01, 100.0);
  add("M1", 0.02, 200.0);
  add("L2", 0.03, 20.0);
  h.meanLevel = 2.011;
  return h;
}

// The textbook sum: f and V + u from the arguments of the instant itself.
double plainHeight(const Harmonics& h, double t) {
  const Astronomy a = astronomyAt(t);
  const RuleValues r = ruleValues(a);
  double height = h.meanLevel;
  for (const HarmonicTerm& term : h.terms) {
    const NodeCorrection n = nodeCorrection(term.constituent, r);
    const double angle = equilibriumArgument(term.constituent, a) + n.u - term.phaseDegrees;
    height += n.f * term.amplitude * std::cos(reduceDegrees(angle) * std::numbers::pi / 180.0);
  }
  return height;
}

// The bound on the sum holds every node factor of the table over centuries, and bounds the sum
// and its rates at any instant.
TEST(TideSum, TheBoundHoldsEveryNodeFactorAndTheSum) {
  double largest = 0.0;
  for (std::int64_t span = -70000; span <= 70000; span += 23) {  // 1204-2736, every 92 days
    const SpanBoundary b = spanBoundary(span);
    for (int i = 0; i < constituentCount(); ++i) largest = std::max(largest, nodeCorrection(i, b.rules).f);
  }
  EXPECT_GT(largest, 1.5);
  EXPECT_LT(largest, kLargestNodeFactor);
  const Harmonics h = sampleHarmonics();
  for (double t = 0.0; t < 400 * kSecondsPerDay; t += 0.7 * kSecondsPerDay) {
    const Level l = levelAt(h, t);
    EXPECT_LT(std::max({std::fabs(l.height), std::fabs(l.rate), std::fabs(l.acceleration)}), sumBound(h));
  }
}

TEST(TideSum, AgreesWithThePlainSumAtAnyInstant) {
  const Harmonics h = sampleHarmonics();
  double worst = 0.0;
  for (int k = 0; k < 2000; ++k) {
    const double t = 1798761600.0 + k * 15937.3;  // 2027 onwards, odd instants
    const double model = levelAt(h, t).height;
    worst = std::max(worst, std::fabs(model - plainHeight(h, t)));
  }
  // f and u run through each span of four days without their curvature: the difference is it.
  EXPECT_LT(worst, 1e-4);
  std::printf("largest difference from the plain sum: %.2e m\n", worst);
}

TEST(TideSum, RateAndAccelerationAreTheDerivatives) {
  const Harmonics h = sampleHarmonics();
  for (double t : {1798761600.0 + 3600.0 * 7.3, 1798761600.0 + 86400.0 * 200.5}) {
    const double dt = 1.0;  // seconds
    const Level l = levelAt(h, t);
    const double rate = (levelAt(h, t + dt).height - levelAt(h, t - dt).height) / (2 * dt) * 3600.0;
    const double acc = (levelAt(h, t + dt).rate - levelAt(h, t - dt).rate) / (2 * dt) * 3600.0;
    EXPECT_NEAR(l.rate, rate, 1e-5);
    EXPECT_NEAR(l.acceleration, acc, 1e-4);
  }
}

// The sum is continuous across a span's boundary, where one span's terms give way to the next.
TEST(TideSum, ContinuousAcrossSpans) {
  const Harmonics h = sampleHarmonics();
  for (std::int64_t span = 5205; span < 5205 + 100; span += 9) {
    const SpanTerms before = spanTerms(h, span - 1);
    const SpanTerms after = spanTerms(h, span);
    const Level end = evaluate(before, kHoursPerSpan);
    const Level start = evaluate(after, 0.0);
    EXPECT_NEAR(end.height, start.height, 1e-9) << span;
    EXPECT_NEAR(end.rate, start.rate, 1e-6) << span;
  }
}

// Heights at many instants, in no order and across spans (a span's instants apart), are levelAt's,
// in both conventions (the yearly one across 1 January, inside a span).
TEST(TideSum, HeightsAtManyInstantsAreLevelAts) {
  Harmonics h = sampleHarmonics();
  std::vector<double> times;
  for (int k = 0; k < 3000; ++k) times.push_back(1798761600.0 + std::fmod(k * 7919.0 * 3613.7, 86400.0 * 400.0));
  for (int k = -50; k < 50; ++k) times.push_back(yearStartSeconds(2028) + k * 1800.0);
  times.push_back(-1.5);  // before 1970, in the span that holds its start
  for (NodalConvention nodal : {NodalConvention::continuous, NodalConvention::year}) {
    h.nodal = nodal;
    std::vector<double> heights(times.size(), std::nan(""));
    heightsAt(h, times.data(), times.size(), heights.data());
    double worst = 0.0;
    for (std::size_t k = 0; k < times.size(); ++k) {
      worst = std::max(worst, std::fabs(heights[k] - levelAt(h, times[k]).height));
    }
    // Vector cosines are within a few units in the last place of std::cos.
    EXPECT_LT(worst, 1e-12) << nodalName(nodal);
  }
  heightsAt(h, nullptr, 0, nullptr);  // none: nothing to do
}

}  // namespace
}  // namespace zorval::model
