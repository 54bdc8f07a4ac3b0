// Moon phases: see moon_phases.h.
#include "engine/moon_phases.h"

#include <cmath>
#include <limits>

namespace zorval {
namespace {

// Epoch and lunation constants of the mean phases (Meeus, Astronomical Algorithms, ch. 49).
constexpr double kJ2000 = 2451545.0;             // Julian day of 2000 January 1.5
constexpr double kDaysPerCentury = 36525.0;      // Julian century
constexpr double kLunationsPerCentury = 1236.85; // lunations in a Julian century
constexpr double kNewMoonEpoch = 2451550.09765;  // mean new moon of lunation 0 (2000 January 6)
constexpr double kSynodicMonth = 29.530588853;   // days
constexpr double kNewMoonT2 = 0.0001337;         // days per century squared
constexpr double kQuarterStepDays = 7.382647213; // a quarter of the synodic month
constexpr double kRadiansPerDegree = 0.0174532925199433;

// Quarter-lunation advance of each argument, radians (a quarter of its advance per lunation).
constexpr double kSunAnomalyStep = 0.126996072;
constexpr double kMoonAnomalyStep = 1.683443908;
constexpr double kLatitudeArgumentStep = 1.70462159;

// Fixed correction of the quarter phases, days: + for the first, - for the third quarter.
constexpr double kQuarterCorrection = 0.00306;

// The eight largest periodic terms of a phase. Each term multiplies the sine of one argument;
// eFactor is the power of E that scales it (the Earth's orbital eccentricity factor).
struct PeriodicTerm {
  double coefficient;  // days
  int moonAnomaly;     // multiple of M'
  int sunAnomaly;      // multiple of M
  int latitudeArgument;  // multiple of F
  int eFactor;         // 0, 1 or 2
};
using PhaseTerms = std::array<PeriodicTerm, 8>;

// Terms in the order listed for each phase, largest first.
constexpr PhaseTerms kNewMoonTerms = {{
    {-0.4072, 1, 0, 0, 0},
    {0.17241, 0, 1, 0, 1},
    {0.01608, 2, 0, 0, 0},
    {0.01039, 0, 0, 2, 0},
    {0.00739, 1, -1, 0, 1},
    {-0.00514, 1, 1, 0, 1},
    {0.00208, 0, 2, 0, 2},
    {-0.00111, 1, 0, -2, 0},
}};
constexpr PhaseTerms kFullMoonTerms = {{
    {-0.40614, 1, 0, 0, 0},
    {0.17302, 0, 1, 0, 1},
    {0.01614, 2, 0, 0, 0},
    {0.01043, 0, 0, 2, 0},
    {0.00734, 1, -1, 0, 1},
    {-0.00515, 1, 1, 0, 1},
    {0.00209, 0, 2, 0, 2},
    {-0.00111, 1, 0, -2, 0},
}};
constexpr PhaseTerms kQuarterTerms = {{
    {-0.62801, 1, 0, 0, 0},
    {0.17172, 0, 1, 0, 1},
    {-0.01183, 1, 1, 0, 1},
    {0.00862, 2, 0, 0, 0},
    {0.00804, 0, 0, 2, 0},
    {0.00454, 1, -1, 0, 1},
    {0.00204, 0, 2, 0, 2},
    {-0.00180, 1, 0, -2, 0},
}};

// The mean instant plus a phase's periodic terms, added in the order listed, at the
// arguments M (sun), M' (moon) and F, radians.
double withPeriodicTerms(double instant, const PhaseTerms& terms, double sunAnomaly, double moonAnomaly,
                         double latitudeArgument, double e) {
  double sum = instant;
  for (const PeriodicTerm& term : terms) {
    const double argument = term.moonAnomaly * moonAnomaly + term.sunAnomaly * sunAnomaly +
                            term.latitudeArgument * latitudeArgument;
    double scale = term.coefficient;
    for (int power = 0; power < term.eFactor; ++power) scale *= e;
    sum += scale * std::sin(argument);
  }
  return sum;
}

// A day number held in 16 bits. Values outside that range (only from a nonsensical epoch)
// stand for "no day of the prediction" and become the lowest value.
std::int16_t toDayNumber(double days) {
  const double whole = std::floor(days);
  if (!(whole >= std::numeric_limits<std::int16_t>::min() && whole <= std::numeric_limits<std::int16_t>::max())) {
    return std::numeric_limits<std::int16_t>::min();
  }
  return static_cast<std::int16_t>(whole);
}

}  // namespace

// Instants of twelve consecutive principal moon phases.
//
// Given:    baseJulianDay  double  Julian day of 0 h UT of the day before the start date
// Returned: table.phaseInstant     Julian days (ephemeris and universal time not told
//                                  apart), [lunation 1..3][phase 1..4], in time order
// Notes:    The first instant is the new moon of the last mean new moon at or before
//           baseJulianDay. Mean phases plus the eight largest periodic terms and a fixed
//           quarter correction; no planetary arguments, no T^3 or T^4 terms. Accuracy of the
//           instants is a few minutes over the centuries around 2000, well inside a day.
//           The lunation number is an exact whole number held in a double, so it cannot
//           overflow for any epoch.
// Reference: J. Meeus, Astronomical Algorithms, 2nd ed., chapter 49.
void computePhaseInstants(double baseJulianDay, MoonPhaseTable& table) {
  // Julian centuries from 2000 January 1.5, for all twelve phases.
  const double t = (baseJulianDay - kJ2000) / kDaysPerCentury;
  const double t2 = t * t;

  // The lunation of the last mean new moon at or before the epoch.
  double k = std::floor(t * kLunationsPerCentury);
  double jde = kNewMoonEpoch + kSynodicMonth * k + kNewMoonT2 * t2;
  if (baseJulianDay < jde) {
    jde -= kSynodicMonth;
    k -= 1.0;
  }

  // The eccentricity factor, held in single precision as the series has always used it.
  const float e = static_cast<float>(1.0 - 0.002516 * t);
  const double eFactor = static_cast<double>(e);

  // Arguments of the lunation's new moon, reduced in degrees, then in radians.
  double sunAnomaly = reduceDegrees(2.5534 + 29.10535669 * k - 0.0000218 * t2) * kRadiansPerDegree;
  double moonAnomaly = reduceDegrees(201.5643 + 385.81693528 * k - 0.0016341 * t2) * kRadiansPerDegree;
  double latitudeArgument = reduceDegrees(160.7108 + 390.67050274 * k - 0.0016341 * t2) * kRadiansPerDegree;

  for (int lunation = 1; lunation <= kLunations; ++lunation) {
    for (int phase = 1; phase <= kPhases; ++phase) {
      double instant = 0.0;
      switch (phase) {
        case 1:
          instant = withPeriodicTerms(jde, kNewMoonTerms, sunAnomaly, moonAnomaly, latitudeArgument, eFactor);
          break;
        case 3:
          instant = withPeriodicTerms(jde, kFullMoonTerms, sunAnomaly, moonAnomaly, latitudeArgument, eFactor);
          break;
        default:
          instant = withPeriodicTerms(jde, kQuarterTerms, sunAnomaly, moonAnomaly, latitudeArgument, eFactor);
          instant += phase == 2 ? kQuarterCorrection : -kQuarterCorrection;
          break;
      }
      table.phaseInstant[lunation][phase] = instant;

      // On to the next quarter lunation; the arguments are not reduced again.
      jde += kQuarterStepDays;
      sunAnomaly += kSunAnomalyStep;
      moonAnomaly += kMoonAnomalyStep;
      latitudeArgument += kLatitudeArgumentStep;
    }
  }
}

std::int16_t phaseDayOf(double instant, double baseJulianDay, float timeZoneHours) {
  // The offset in days, worked out in single precision like the offset itself.
  const double offsetDays = static_cast<double>(timeZoneHours / 24.0f);
  return toDayNumber(instant - baseJulianDay + 1.0 - offsetDays);
}

void computePhaseDays(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table) {
  for (int lunation = 1; lunation <= kLunations; ++lunation) {
    for (int phase = 1; phase <= kPhases; ++phase) {
      table.phaseDay[lunation][phase] = phaseDayOf(table.phaseInstant[lunation][phase], baseJulianDay, timeZoneHours);
    }
  }
}

void computeMoonPhases(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table) {
  computePhaseInstants(baseJulianDay, table);
  computePhaseDays(baseJulianDay, timeZoneHours, table);
}

}  // namespace zorval
