// The harmonic sum: the height of the tide and its rate at any instant.
//
// The node factors f and the arguments V + u of each constituent are computed at every 0 h UTC;
// within a day V + u - G runs linearly and f geometrically (a constant rate of growth) from one
// day's values to the next, so the sum is continuous, needs no start-up window, and is the same
// whatever range is asked for. (Geometric, so that each term is a complex exponential in time,
// whose derivatives and even steps are products; over a day f changes by a part in 10^4 at
// most, and the two interpolations differ by a part in 10^9.)
#pragma once

#include <cstdint>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"

namespace zorval::model {

// Seconds in a day and hours in a day.
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kHoursPerDay = 24.0;

// One constituent of a station.
struct HarmonicTerm {
  int constituent = 0;         // index in the constituent table
  double amplitude = 0.0;      // metres (knots for currents)
  double phaseDegrees = 0.0;   // Greenwich phase lag G, degrees
};

// A station's constants: its terms and the mean level the sum is added to.
struct Harmonics {
  std::vector<HarmonicTerm> terms;
  double meanLevel = 0.0;      // metres above the datum the heights are referred to
};

// The height and its first two derivatives at an instant.
struct Level {
  double height = 0.0;         // metres above the datum
  double rate = 0.0;           // metres per hour
  double acceleration = 0.0;   // metres per hour per hour
};

// The terms of one UTC day, in the form the inner loops use: term k contributes
// amplitude[k] exp(growth[k] tau) cos(phase[k] + speed[k] tau), tau in hours from 0 h.
struct DayTerms {
  std::int64_t day = 0;               // days since 1970-01-01
  double meanLevel = 0.0;             // metres
  std::vector<double> amplitude;      // f A at 0 h, metres
  std::vector<double> growth;         // rate of growth of f over the day, per hour
  std::vector<double> phase;          // V + u - G at 0 h, radians in [0, 2 pi)
  std::vector<double> speed;          // radians per hour over the day (the constituent's speed
                                      // plus the day's change of u)
};

// The arguments and node rules at one 0 h UTC, shared by the day that ends and the day that
// begins there.
struct DayBoundary {
  std::int64_t day = 0;        // days since 1970-01-01 of this 0 h
  Astronomy astronomy;
  RuleValues rules;
};

// The boundary at 0 h of a day.
DayBoundary dayBoundary(std::int64_t day);

// Each term's node factor and V + u - G at one boundary (computed once for the two days that
// meet there).
struct BoundaryTerms {
  std::int64_t day = 0;
  std::vector<double> f;            // node factors
  std::vector<double> argument;     // V + u - G, degrees, not reduced
};
BoundaryTerms boundaryTerms(const Harmonics& harmonics, const DayBoundary& boundary);

// The UTC day (days since 1970-01-01) holding an instant.
std::int64_t dayOf(double unixSeconds);

// The terms of one day.
// Given:    harmonics  the station's constants
//           day        days since 1970-01-01 (UTC)
// Returned: the DayTerms; f and V + u come from the arguments at 0 h of this day and the next.
DayTerms dayTerms(const Harmonics& harmonics, std::int64_t day);
// The same from the terms at its start and end boundaries (start.day + 1 == end.day).
DayTerms dayTerms(const Harmonics& harmonics, const BoundaryTerms& start, const BoundaryTerms& end);

// The height, rate and acceleration at hoursIntoDay hours after 0 h of the day of `terms`
// (0 to 24 inclusive): one cos, one sin and one exp a term.
Level evaluate(const DayTerms& terms, double hoursIntoDay);

// The same at any instant (computes the day's terms first).
Level levelAt(const Harmonics& harmonics, double unixSeconds);

}  // namespace zorval::model
