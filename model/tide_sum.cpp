// The harmonic sum.
#include "model/tide_sum.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "model/astronomy.h"
#include "model/constituents.h"

namespace zorval::model {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

std::int64_t dayOf(double unixSeconds) { return static_cast<std::int64_t>(std::floor(unixSeconds / kSecondsPerDay)); }

DayTerms dayTerms(const Harmonics& harmonics, std::int64_t day) {
  DayTerms d;
  d.day = day;
  d.meanLevel = harmonics.meanLevel;
  const std::size_t n = harmonics.terms.size();
  d.amplitude.resize(n);
  d.amplitudeRate.resize(n);
  d.phase.resize(n);
  d.speed.resize(n);

  const double start = static_cast<double>(day) * kSecondsPerDay;
  const Astronomy a0 = astronomyAt(start);
  const Astronomy a1 = astronomyAt(start + kSecondsPerDay);
  const RuleValues r0 = ruleValues(a0);
  const RuleValues r1 = ruleValues(a1);
  for (std::size_t k = 0; k < n; ++k) {
    const HarmonicTerm& term = harmonics.terms[k];
    const NodeCorrection c0 = nodeCorrection(term.constituent, r0);
    const NodeCorrection c1 = nodeCorrection(term.constituent, r1);
    const double phase0 = equilibriumArgument(term.constituent, a0) + c0.u - term.phaseDegrees;
    const double phase1 = equilibriumArgument(term.constituent, a1) + c1.u - term.phaseDegrees;
    // The day's advance: the constituent's turn in 24 h plus the small change of u.
    const double nominal = constituent(term.constituent).speedDegreesPerHour * kHoursPerDay;
    const double advance = nominal + wrapDegrees(phase1 - phase0 - nominal);
    d.amplitude[k] = c0.f * term.amplitude;
    d.amplitudeRate[k] = (c1.f - c0.f) * term.amplitude / kHoursPerDay;
    d.phase[k] = reduceDegrees(phase0) * kRadiansPerDegree;
    d.speed[k] = advance / kHoursPerDay * kRadiansPerDegree;
  }
  return d;
}

Level evaluate(const DayTerms& d, double tau) {
  Level level;
  level.height = d.meanLevel;
  for (std::size_t k = 0; k < d.phase.size(); ++k) {
    const double angle = d.phase[k] + d.speed[k] * tau;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double a = d.amplitude[k] + d.amplitudeRate[k] * tau;
    const double w = d.speed[k];
    level.height += a * c;
    level.rate += d.amplitudeRate[k] * c - a * w * s;
    level.acceleration += -2.0 * d.amplitudeRate[k] * w * s - a * w * w * c;
  }
  return level;
}

Level levelAt(const Harmonics& harmonics, double unixSeconds) {
  const std::int64_t day = dayOf(unixSeconds);
  const DayTerms d = dayTerms(harmonics, day);
  return evaluate(d, (unixSeconds - static_cast<double>(day) * kSecondsPerDay) / 3600.0);
}

}  // namespace zorval::model
