// Observed against predicted.
#include "analysis/residual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zorval::analysis {
namespace {

// Not a ceiling on the sample: the step is count / 20000 in whole numbers, so 39,999 heights are
// all used, while 40,000 give step 2 and a sample of 20,000.
constexpr std::size_t kLagSample = 20000;

double meanOf(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// Divides by n rather than n - 1.
double stdOf(const std::vector<double>& v) {
  const double m = meanOf(v);
  double sum = 0.0;
  for (double x : v) sum += (x - m) * (x - m);
  return v.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(v.size()));
}

}  // namespace

// Holds the terms of one span, so times in order reuse them. The reference is good until a call
// that rebuilds them. `harmonics` is not compared, so a cache must stay with one model.
const model::SpanTerms& SpanCache::at(const model::Harmonics& harmonics, double unixSeconds) {
  const std::int64_t span = model::spanOf(unixSeconds);
  if (harmonics.nodal == model::NodalConvention::year) {
    const int year = model::yearOf(unixSeconds);
    // The terms depend on the year's nodes as well as on the span, so a change of either rebuilds
    // them.
    if (!terms_ || terms_->span != span || year_ != year) {
      const model::YearNodes nodes = model::yearNodes(harmonics, year);
      terms_ = model::spanTerms(harmonics, model::boundaryTerms(harmonics, nodes, span), model::boundaryTerms(harmonics, nodes, span + 1));
      year_ = year;
    }
  } else if (!terms_ || terms_->span != span) {
    terms_ = model::spanTerms(harmonics, span);
  }
  return *terms_;
}

std::vector<double> modelHeights(const model::Harmonics& harmonics, const std::vector<double>& times) {
  std::vector<double> heights(times.size());
  SpanCache cache;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const model::SpanTerms& terms = cache.at(harmonics, times[i]);
    // evaluate is given hours from the start of the terms' span.
    heights[i] = model::evaluate(terms, (times[i] - static_cast<double>(terms.span) * model::kSecondsPerSpan) / 3600.0).height;
  }
  return heights;
}

Residual residualOf(const Observations& obs, const model::Harmonics& harmonics) {
  Residual r;
  r.predicted = modelHeights(harmonics, obs.times);
  r.residual.resize(obs.times.size());
  ResidualStatistics& s = r.statistics;
  s.count = obs.times.size();
  double sum2 = 0.0;
  for (std::size_t i = 0; i < s.count; ++i) {
    const double d = obs.heights[i] - r.predicted[i];
    r.residual[i] = d;
    sum2 += d * d;
    if (i == 0 || d < s.min) {
      s.min = d;
      s.minTime = obs.times[i];
    }
    if (i == 0 || d > s.max) {
      s.max = d;
      s.maxTime = obs.times[i];
    }
  }
  // An empty record leaves before the divisions by count.
  if (s.count == 0) return r;
  s.mean = meanOf(r.residual);
  s.rms = std::sqrt(sum2 / static_cast<double>(s.count));
  s.std = stdOf(r.residual);
  s.observedStd = stdOf(obs.heights);
  s.predictedStd = stdOf(r.predicted);
  // With spreads of 0.5 observed and 0.1 residual this is 100 * (1 - 0.01 / 0.25) = 96. It turns
  // negative where the residual spreads more than the heights.
  s.varianceExplained = s.observedStd > 0.0 ? 100.0 * (1.0 - s.std * s.std / (s.observedStd * s.observedStd)) : 0.0;

  // The lag, on an even sample of the record.
  const std::size_t step = std::max<std::size_t>(1, s.count / kLagSample);
  std::vector<double> times, observed;
  for (std::size_t i = 0; i < s.count; i += step) {
    times.push_back(obs.times[i]);
    observed.push_back(obs.heights[i]);
  }
  // A positive lag means the observed tide runs late: at 10 minutes the height of 12:00 is set
  // against the prediction for 11:50. As a standard deviation, the result ignores a constant
  // offset.
  auto spreadAt = [&](double lagMinutes) {
    std::vector<double> shifted(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) shifted[i] = times[i] - lagMinutes * 60.0;
    const std::vector<double> predicted = modelHeights(harmonics, shifted);
    std::vector<double> d(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) d[i] = observed[i] - predicted[i];
    return stdOf(d);
  };
  double best = 0.0, bestSpread = spreadAt(0.0);
  for (double lag = -kLargestLagMinutes; lag <= kLargestLagMinutes; lag += 5.0) {
    const double spread = lag == 0.0 ? bestSpread : spreadAt(lag);
    // Strictly less, so a tie keeps the earlier find, which is lag 0 at the start.
    if (spread < bestSpread) {
      best = lag;
      bestSpread = spread;
    }
  }
  const double coarse = best;
  // Fills in the minutes between the 5-minute steps: from a coarse 10 it tries 6 to 14 without 10.
  for (double lag = coarse - 4.0; lag <= coarse + 4.0; lag += 1.0) {
    if (lag == coarse || std::fabs(lag) > kLargestLagMinutes) continue;
    const double spread = spreadAt(lag);
    if (spread < bestSpread) {
      best = lag;
      bestSpread = spread;
    }
  }
  s.lagMinutes = best;
  s.stdAtLag = bestSpread;
  return r;
}

}  // namespace zorval::analysis
