// Events of the tide: each high and low water where the rate is zero, the instants the water
// crosses a level, and heights at even steps.
//
// The search steps through the sum on a fixed grid of UTC half hours (the same grid whatever the
// range), takes each change of the rate's sign and refines it by Newton's method on the exact
// sum to a few milliseconds, so an event is the same, to the bit, from any start that includes it.
#pragma once

#include <vector>

#include "model/tide_sum.h"

namespace zorval::model {

// The grid the search steps on: every half hour from 0 h UTC.
inline constexpr double kSearchStepHours = 0.5;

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
// Notes:    two extremes closer than the grid step are found where the rate's turning point
//           between them crosses zero (the acceleration changes sign within the step).
std::vector<Extreme> findExtremes(const Harmonics& harmonics, double from, double to);

// Every crossing of `level` (metres above the datum) in [from, to), in time order. Between two
// extremes the height is monotonic, so each such stretch crosses at most once.
std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, double from, double to);
// The same from the range's extremes as findExtremes gives them (a caller that has them already
// saves finding them twice).
std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, const std::vector<Extreme>& extremes,
                                    double from, double to);

// Heights (metres) at from, from + step, ... while below to.
std::vector<double> heightsAtSteps(const Harmonics& harmonics, double from, double to, double stepSeconds);

}  // namespace zorval::model
