// The harmonic sum: the height of the tide and its rate at any instant.
//
// Two conventions for the node factors f and the corrections u (Harmonics::nodal):
// - continuous: f and u follow the Moon's node through time (below). The convention of an
//   analysis that modelled the nodal modulation at every instant of its record, as TICON's
//   least-squares analyses and the UTide analyses of Kartverket's sets did.
// - year: NOAA's. Each calendar year (UTC) holds f and u at the middle of the year, half the
//   year's length after 1 January 00:00 UTC (2 July 12:00 in a common year, 2 July 00:00 in a
//   leap year: the instant Schureman's yearly tables of f and u stand for), and takes V0 at
//   1 January 00:00 UTC, V then running on at the constituent's own speed. The yearly values of
//   NOAA's predictions as xtide-data tabulates them (V0 + u "for 1 January", u for mid-year in
//   fact: with u at 1 January K1 differs from them by up to 1.8 degrees, with u at mid-year by
//   under 0.01). The sum is then a plain sum of cosines within a year and steps at its ends.
//
// In the continuous convention the node factors f and the arguments V + u of each constituent are computed at 0 h UTC of every
// fourth day counted from 1970-01-01 (a span); within a span V + u - G runs linearly and f
// geometrically (a constant rate of growth) from one boundary's values to the next, so the sum is
// continuous, needs no start-up window, and is the same whatever range is asked for. Geometric,
// so that each term is a complex exponential in time, whose derivatives and even steps are
// products. Over four days f and u change by a part in 10^3 at most, and they depart from a
// straight line by about a part in 10^6 (the curvature of the faster-moving node terms of M1 and
// L2): the sum stays within 1e-6 m of one with f and u computed at every instant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"

namespace zorval::model {

// Seconds in a day and hours in a day.
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kHoursPerDay = 24.0;
// The span the node factors and arguments are interpolated over: four days.
inline constexpr int kSpanDays = 4;
inline constexpr double kSecondsPerSpan = kSpanDays * kSecondsPerDay;
inline constexpr double kHoursPerSpan = kSpanDays * kHoursPerDay;

// How the node factors and corrections move (see above).
enum class NodalConvention : std::uint8_t { continuous, year };
// "continuous" or "year", as the option and the outputs name them.
const char* nodalName(NodalConvention convention);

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
  NodalConvention nodal = NodalConvention::continuous;
};

// The height and its first two derivatives at an instant.
struct Level {
  double height = 0.0;         // metres above the datum
  double rate = 0.0;           // metres per hour
  double acceleration = 0.0;   // metres per hour per hour
};

// The terms of one span, in the form the inner loops use: term k contributes
// amplitude[k] exp(growth[k] tau) cos(phase[k] + speed[k] tau), tau in hours from its start.
struct SpanTerms {
  std::int64_t span = 0;              // spans since 1970-01-01
  double meanLevel = 0.0;             // metres
  std::vector<double> amplitude;      // f A at the start, metres
  std::vector<double> growth;         // rate of growth of f over the span, per hour
  std::vector<double> phase;          // V + u - G at the start, radians in [0, 2 pi)
  std::vector<double> speed;          // radians per hour over the span (the constituent's speed
                                      // plus the span's change of u)
};

// The arguments and node rules at one span boundary, shared by the span that ends and the span
// that begins there.
struct SpanBoundary {
  std::int64_t span = 0;       // spans since 1970-01-01 of this boundary
  Astronomy astronomy;
  RuleValues rules;
};

// The boundary at the start of a span.
SpanBoundary spanBoundary(std::int64_t span);

// Each term's node factor and V + u - G at one boundary (computed once for the two spans that
// meet there).
struct BoundaryTerms {
  std::int64_t span = 0;
  std::vector<double> f;            // node factors
  std::vector<double> argument;     // V + u - G, degrees, not reduced
};
BoundaryTerms boundaryTerms(const Harmonics& harmonics, const SpanBoundary& boundary);

// Calendar years (UTC): 1 January 00:00 of a year in seconds since the Unix epoch, the year
// holding an instant, and the middle of a year (half its length after its start).
double yearStartSeconds(int year);
int yearOf(double unixSeconds);
double yearMiddleSeconds(int year);

// A constituent's yearly values in NOAA's convention: f at the middle of the year and V0 + u,
// V0 at 1 January 00:00 UTC and u at the middle of the year (degrees in [0, 360)).
struct YearlyArgument {
  double f = 1.0;
  double argument = 0.0;
};
YearlyArgument yearlyArgument(int constituent, int year);

// A station's terms held over one year: each term's f and V0 + u - G at the year's start.
struct YearNodes {
  int year = 0;
  double start = 0.0;               // 1 January 00:00 UTC, seconds since the Unix epoch
  std::vector<double> f;
  std::vector<double> argument;     // degrees, V0 + u - G
};
YearNodes yearNodes(const Harmonics& harmonics, int year);
// The boundary terms at the start of a span from a year's held values (V carried on at each
// constituent's speed; the span may lie outside the year: the year's sum continued).
BoundaryTerms boundaryTerms(const Harmonics& harmonics, const YearNodes& year, std::int64_t span);

// The UTC day (days since 1970-01-01) holding an instant.
std::int64_t dayOf(double unixSeconds);
// The span (spans since 1970-01-01) holding an instant.
std::int64_t spanOf(double unixSeconds);

// The terms of one span.
// Given:    harmonics  the station's constants
//           span       spans since 1970-01-01 (UTC)
// Returned: the SpanTerms; f and V + u come from the arguments at its start and the next span's.
SpanTerms spanTerms(const Harmonics& harmonics, std::int64_t span);
// The same from the terms at its start and end boundaries (start.span + 1 == end.span).
SpanTerms spanTerms(const Harmonics& harmonics, const BoundaryTerms& start, const BoundaryTerms& end);

// The height, rate and acceleration at hoursIntoSpan hours after the start of the span of
// `terms` (0 to kHoursPerSpan inclusive): one cos, one sin and one exp a term.
Level evaluate(const SpanTerms& terms, double hoursIntoSpan);

// The same at any instant (computes the span's terms first; in the yearly convention from the
// instant's own year).
Level levelAt(const Harmonics& harmonics, double unixSeconds);

// The largest node factor f of any constituent (2.29 over 1210-2790; a test checks the table
// stays below it).
inline constexpr double kLargestNodeFactor = 4.0;

// A bound on the size of the sum and of its first three derivatives (per hour) at any instant:
// |mean level| + the sum of f_max A (1 + speed)^3, speed in radians per hour. Infinite where
// the amplitudes are too large for the sum, or a rate the events are found from, to be finite.
double sumBound(const Harmonics& harmonics);

// Heights at many instants: levelAt's height at each (in the harmonics' convention), to 1e-12 m
// (vector cosines).
// Given:    harmonics    the station's constants
//           unixSeconds  count instants, seconds since 1970-01-01 UTC, finite, in any order
// Returned: heights      count heights (metres above the datum of the harmonics)
// Notes:    each span's terms are computed once for all of its instants; then one cosine a
//           term and an instant, several at once where the processor has vector units.
void heightsAt(const Harmonics& harmonics, const double* unixSeconds, std::size_t count, double* heights);

}  // namespace zorval::model
