// Observed against predicted: the residual (observed minus the model's prediction) at each
// observation, its statistics, and the time lag that best aligns the two.
#pragma once

#include <optional>
#include <vector>

#include "analysis/observations.h"
#include "model/tide_sum.h"

namespace zorval::analysis {

struct ResidualStatistics {
  std::size_t count = 0;
  double mean = 0.0;                // metres (the offset of the two zeros, and the weather's mean)
  double rms = 0.0;                 // metres, about zero
  double std = 0.0;                 // metres, about the mean
  double min = 0.0, max = 0.0;      // metres
  double minTime = 0.0, maxTime = 0.0;  // seconds since 1970 UTC
  double observedStd = 0.0, predictedStd = 0.0;  // metres
  double varianceExplained = 0.0;   // per cent of the observations' variance the prediction explains
  double lagMinutes = 0.0;          // the observed tide is this late on the prediction (negative: early)
  double stdAtLag = 0.0;            // the residual's standard deviation with the prediction moved by the lag
};

struct Residual {
  std::vector<double> predicted;    // metres, at each observation
  std::vector<double> residual;     // observed minus predicted, metres
  ResidualStatistics statistics;
};

// The most the lag search looks either way.
inline constexpr double kLargestLagMinutes = 180.0;

// The model's terms of the span holding an instant, in the harmonics' node-factor convention
// (continuous, or NOAA's yearly: the year's nodes of the instant), kept while instants stay in
// the same span and year.
class SpanCache {
 public:
  const model::SpanTerms& at(const model::Harmonics& harmonics, double unixSeconds);

 private:
  std::optional<model::SpanTerms> terms_;
  int year_ = 0;
};

// The model's heights of a station's harmonics (metres above their datum) at instants.
std::vector<double> modelHeights(const model::Harmonics& harmonics, const std::vector<double>& times);

// The residual of observations against harmonics (meanLevel: mean sea level above the
// observations' zero, as far as it is known).
// Notes:  the lag minimises the standard deviation of observed(t) - predicted(t - lag) over
//         whole minutes within +-kLargestLagMinutes: every 5 minutes, then every minute about
//         the best; on at most 20,000 observations evenly taken from the record.
Residual residualOf(const Observations& observations, const model::Harmonics& harmonics);

}  // namespace zorval::analysis
