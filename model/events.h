// Events of the tide: each high and low water where the rate is zero, the instants the water
// crosses a level, and heights at even steps.
//
// The search steps through the sum on a fixed grid of UTC hours or parts of an hour (the same grid
// whatever the range, the station's own): at each grid point the sum and its first three derivatives, exactly; within each step
// the polynomial of degree 7 that matches them at both ends (its error is under 1e-7 m), whose
// turning points are the extremes and whose crossings of a level are the sum's, found by Newton's
// method on the polynomial to a few nanoseconds. An event depends only on the two grid points
// around it, so it is the same, to the bit, from any start that includes it.
#pragma once

#include <optional>
#include <vector>

#include "model/tide_sum.h"

namespace zorval::model {

// The grid the search steps on for a station: every hour from 0 h UTC, or every half, quarter or
// eighth of an hour where the station's fast overtides need it for the polynomial to stay within
// 1e-6 m of the sum (the bound H^8 sum(A w^8) / (8! 256), all terms at their largest at once).
double searchStepHours(const Harmonics& harmonics);

// A high or low water.
struct Extreme {
  double time = 0.0;    // seconds since 1970-01-01 UTC
  double height = 0.0;  // metres above the datum of the harmonics
  bool high = false;    // high water (else low)
};

// An instant the water passes a level.
struct Crossing {
  double time = 0.0;    // seconds since 1970-01-01 UTC
  bool rising = false;  // rising through the level (else falling)
};

// Every high and low water in [from, to), in time order.
// Given:    harmonics   the station's constants
//           from, to    seconds since 1970-01-01 UTC
// Returned: the extremes; the rate at each is zero to within 1e-6 m/h (a few milliseconds).
// Notes:    two extremes within one step are found where the rate's turning point between them
//           crosses zero (the acceleration changes sign within the step).
std::vector<Extreme> findExtremes(const Harmonics& harmonics, double from, double to);

// Every crossing of `level` (metres above the datum) in [from, to), in time order. Between two
// extremes the height is monotonic, so each such stretch crosses at most once.
std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, double from, double to);

// Both from one pass: every extreme, and every crossing of `level` when one is given.
struct Events {
  std::vector<Extreme> extremes;
  std::vector<Crossing> crossings;
};
Events findEvents(const Harmonics& harmonics, double from, double to, std::optional<double> level = std::nullopt);

// Heights (metres) at from, from + step, ... while below to.
std::vector<double> heightsAtSteps(const Harmonics& harmonics, double from, double to, double stepSeconds);

}  // namespace zorval::model
