// Harmonic analysis: a station's constants from observed heights, by least squares on the
// model's own constituents, node factors and arguments, so that the model predicts from the
// result what was fitted (the same f and V + u at every instant: the model's four-day spans,
// "continuous" node factors, as UTide's exact corrections are).
//
// With --nodal year, NOAA's yearly convention instead (f and u of each calendar year's middle,
// V0 at its 1 January); the station file says which, and the model predicts from it in the same.
//
// The fit: h(t) = mean + trend (t - t0) + sum_k f_k(t) [a_k cos(V+u)_k(t) + b_k sin(V+u)_k(t)],
// t0 the middle of the record, amplitude A = hypot(a, b) and Greenwich phase g = atan2(b, a).
//
// Constituents: by the Rayleigh criterion, as UTide and t_tide choose them ("auto"): of the 68
// of Foreman's standard set, each whose frequency differs from its comparison constituent's in
// Foreman's hierarchy by at least R / (record length); or the ones named, each kept when it is at
// least R / length from frequency 0 and from every named constituent before it in the list.
// Inference (--infer): an inferred constituent's amplitude and phase are tied to its reference's
// by a given ratio and phase difference, and fitted with it as one unknown pair.
//
// Confidence intervals (95 %): linearised, from the 2 x 2 covariance of each (a, b) pair:
// the least-squares covariance under white noise, scaled for coloured noise by the residual's
// spectral level in the constituent's frequency band (0-0.2 cycles a day for the long-period
// constituents, n +- 0.2 for species n) relative to its mean level, as UTide does with its
// default options ("linci", coloured). The level is the mean squared amplitude of sinusoids
// fitted to the residual at evenly spaced frequencies across the band (a periodogram that
// needs no even sampling).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/observations.h"
#include "model/tide_sum.h"

namespace zorval::analysis {

enum class FitMethod {
  ols,   // ordinary least squares
  irls,  // iteratively reweighted (Cauchy weights, tuning 2.385 times the residual's robust scale)
};

// An inferred constituent: amplitude ratio * the reference's, phase the reference's - offset.
struct Inference {
  std::string name;            // e.g. "S2"
  std::string reference;       // e.g. "M2"
  double ratio = 0.0;          // amplitude of `name` over the reference's
  double phaseOffsetDegrees = 0.0;  // reference's Greenwich phase minus `name`'s
};

struct AnalysisOptions {
  double rayleigh = 1.0;                  // R of the criterion (0: no selection)
  std::vector<std::string> constituents;  // empty: the automatic choice
  std::vector<Inference> infer;
  FitMethod method = FitMethod::ols;
  bool trend = true;                      // fit a linear trend
  bool whiteNoise = false;                // intervals for white noise (no spectral scaling)
  model::NodalConvention nodal = model::NodalConvention::continuous;  // the node factors fitted with
};

// One constituent's constants.
struct FittedConstituent {
  int constituent = 0;          // index in the model's constituent table
  std::string name;             // the table's name
  double speedDegreesPerHour = 0.0;
  double amplitude = 0.0;       // metres
  double amplitudeCi = 0.0;     // half-width of the 95 % interval, metres
  double phase = 0.0;           // Greenwich phase lag, degrees in [0, 360)
  double phaseCi = 0.0;         // half-width of the 95 % interval, degrees
  double snr = 0.0;             // (amplitude / its standard error)^2
  std::string inferredFrom;     // the reference of an inferred constituent; empty otherwise
};

struct Analysis {
  std::vector<FittedConstituent> constituents;  // largest amplitude first
  double mean = 0.0;            // metres at the reference time
  double trendPerYear = 0.0;    // metres a year (365.25 days)
  double referenceTime = 0.0;   // seconds since 1970 UTC: the middle of the record
  double start = 0.0, end = 0.0;  // the first and last observation, seconds since 1970 UTC
  std::size_t count = 0;        // observations used
  double medianStepSeconds = 0.0;  // the median time between observations
  double rayleigh = 1.0;
  std::string selection;        // how the constituents were chosen
  std::string method;           // "OLS" or "IRLS (Cauchy) after N iterations"
  std::string intervals;        // how the intervals were made
  model::NodalConvention nodal = model::NodalConvention::continuous;  // the node factors fitted with
  double residualRms = 0.0;     // metres
  double observedStd = 0.0;     // metres (about the mean)
  double varianceExplained = 0.0;  // per cent of the observations' variance
  std::vector<std::string> warnings;
};

// An analysis that cannot be made (too few observations, no constituent left, an unknown
// name, a singular fit); the text says why.
struct AnalysisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The constituents the Rayleigh criterion keeps for a record of `lengthHours` (automatic choice),
// as table indices in Foreman's order.
std::vector<int> rayleighChoice(double lengthHours, double rayleigh);

// The analysis of observations (in time order, instants distinct, as readObservations returns).
Analysis analyse(const Observations& observations, const AnalysisOptions& options);

// The model's heights of an analysis' constants (with its mean and trend) at the given instants.
std::vector<double> predictAnalysis(const Analysis& analysis, const std::vector<double>& times);

// Parses "NAME:REF:RATIO:PHASE" (throws AnalysisError naming the text).
Inference parseInference(const std::string& text);

}  // namespace zorval::analysis
