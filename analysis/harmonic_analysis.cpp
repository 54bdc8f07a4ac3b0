// Harmonic analysis by least squares on the model's constituents.
//
// References
// [F]  M. G. G. Foreman, Manual for Tidal Heights Analysis and Prediction, Pacific Marine Science
//      Report 77-10 (1977, revised 2004): the standard set of 69 constituents (Z0 and 68) and the
//      comparison constituent of each in the Rayleigh decision tree.
// [P]  R. Pawlowicz, B. Beardsley, S. Lentz, Classical tidal harmonic analysis including error
//      estimates in MATLAB using T_TIDE, Computers & Geosciences 28 (2002) 929-937: the
//      residual-spectrum bands and the linearised intervals.
// [C]  D. L. Codiga, Unified Tidal Analysis and Prediction Using the UTide Matlab Functions,
//      GSO/URI Technical Report 2011-01: the reference time, the inference, the coloured-noise
//      intervals, IRLS with Cauchy weights (tuning constant 2.385).
#include "analysis/harmonic_analysis.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string_view>

#include "analysis/residual.h"
#include "model/constituents.h"
#include "model/tide_sum.h"

namespace zorval::analysis {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSecondsPerYear = 365.25 * 86400.0;  // the trend's year
constexpr double kZ95 = 1.959964;                     // the normal distribution's 97.5 % point
constexpr double kCauchyTuning = 2.385;               // [C], after MATLAB's robustfit
constexpr int kIrlsIterations = 50;

// ---------------------------------------------------------------------------------------
// Foreman's standard constituents and their comparison constituents [F]
// ---------------------------------------------------------------------------------------
// Each row: a constituent (the model's name) and the one its frequency is compared with
// ("" for Z0, the mean). The automatic choice keeps a row when the two frequencies differ by
// at least R / length; the tree is Foreman's, whose decisions UTide and t_tide share.
struct Comparison {
  std::string_view name;
  std::string_view against;
};
constexpr std::array<Comparison, 68> kStandard = {{
    // Long period
    {"Sa", ""}, {"Ssa", ""}, {"MSm", "Mm"}, {"Mm", "MSf"}, {"MSf", ""}, {"Mf", "MSf"},
    // Diurnal
    {"ALP1", "2Q1"}, {"2Q1", "Q1"}, {"sigma1", "2Q1"}, {"Q1", "O1"}, {"rho1", "Q1"}, {"O1", "K1"},
    {"tau1", "O1"}, {"BET1", "M1"}, {"M1", "K1"}, {"chi1", "M1"}, {"pi1", "P1"}, {"P1", "K1"},
    {"S1", "K1"}, {"K1", "M2"}, {"psi1", "K1"}, {"phi1", "K1"}, {"theta1", "J1"}, {"J1", "K1"},
    {"SO1", "OO1"}, {"OO1", "J1"}, {"ups1", "OO1"},
    // Semidiurnal (Foreman's OQ2 is 2T - 5s + 2h + 3p, the table's OQ2_KV)
    {"OQ2_KV", "eps2"}, {"eps2", "2N2"}, {"2N2", "mu2"}, {"mu2", "N2"}, {"N2", "M2"}, {"nu2", "N2"},
    {"gamma2", "alpha2"}, {"alpha2", "M2"}, {"M2", ""}, {"M(KS)2", "M2"}, {"MKS2", "M2"},
    {"lambda2", "L2"}, {"L2", "S2"}, {"T2", "S2"}, {"S2", "M2"}, {"R2", "S2"}, {"K2", "S2"},
    {"MSN2", "eta2"}, {"eta2", "K2"},
    // Terdiurnal
    {"MO3", "M3"}, {"M3", "M2"}, {"SO3", "MK3"}, {"MK3", "M3"}, {"SK3", "MK3"},
    // Quarter-diurnal
    {"MN4", "M4"}, {"M4", "M3"}, {"SN4", "M4"}, {"MS4", "M4"}, {"MK4", "MS4"}, {"S4", "MS4"}, {"SK4", "S4"},
    // Fifth- to eighth-diurnal
    {"2MK5", "M4"}, {"2SK5", "2MK5"}, {"2MN6", "M6"}, {"M6", "2MK5"}, {"2MS6", "M6"}, {"2MK6", "2MS6"},
    {"2SM6", "2MS6"}, {"MSK6", "2SM6"}, {"3MK7", "M6"}, {"M8", "3MK7"},
}};

// Residual-spectrum bands, cycles per hour [P] (t_tide's, which UTide uses).
constexpr std::array<std::array<double, 2>, 9> kBands = {{
    {0.00010, 0.00417}, {0.03192, 0.04859}, {0.07218, 0.08884}, {0.11243, 0.12910}, {0.15269, 0.16936},
    {0.19295, 0.20961}, {0.23320, 0.25100}, {0.26000, 0.29000}, {0.30000, 0.50000},
}};
constexpr int kMostBandFrequencies = 64;

int tableIndex(std::string_view name) {
  const std::optional<int> index = model::findConstituent(name);
  if (!index) throw AnalysisError("unknown constituent \"" + std::string(name) + "\"");
  return *index;
}

double cyclesPerHour(int index) { return model::constituent(index).speedDegreesPerHour / 360.0; }

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << value;
  return out.str();
}

std::string daysText(double hours) { return fixed(hours / 24.0, hours < 240.0 ? 1 : 0) + " days"; }

// ---------------------------------------------------------------------------------------
// The design: per observation, f cos(V+u) and f sin(V+u) of each term, through the model's spans
// ---------------------------------------------------------------------------------------

// The terms of the fit: the fitted constituents, then the inferred ones tied to them.
struct Tied {
  int term = 0;       // index among the terms
  double ratio = 0.0;
  double cosOffset = 1.0, sinOffset = 0.0;  // of the phase offset
};

class Design {
 public:
  Design(const std::vector<int>& fitted, const std::vector<std::vector<Tied>>& tied, const std::vector<int>& inferred,
         bool trend, double referenceTime, model::NodalConvention nodal)
      : fitted_(fitted), tied_(tied), trend_(trend), referenceTime_(referenceTime) {
    unit_.nodal = nodal;
    for (int index : fitted) unit_.terms.push_back({index, 1.0, 0.0});
    for (int index : inferred) unit_.terms.push_back({index, 1.0, 0.0});
    c_.resize(unit_.terms.size());
    s_.resize(unit_.terms.size());
  }

  int columns() const { return (trend_ ? 2 : 1) + 2 * static_cast<int>(fitted_.size()); }

  // Row of the design at an instant (the span's terms kept from one call to the next).
  void row(double time, double* out) {
    const model::SpanTerms& d = spans_.at(unit_, time);
    const double tau = (time - static_cast<double>(d.span) * model::kSecondsPerSpan) / 3600.0;
    for (std::size_t k = 0; k < c_.size(); ++k) {
      const double f = d.amplitude[k] * std::exp(d.growth[k] * tau);
      const double angle = d.phase[k] + d.speed[k] * tau;
      c_[k] = f * std::cos(angle);
      s_[k] = f * std::sin(angle);
    }
    int col = 0;
    out[col++] = 1.0;
    if (trend_) out[col++] = (time - referenceTime_) / kSecondsPerYear;
    for (std::size_t k = 0; k < fitted_.size(); ++k) {
      double c = c_[k], s = s_[k];
      for (const Tied& t : tied_[k]) {
        const double ci = c_[static_cast<std::size_t>(t.term)], si = s_[static_cast<std::size_t>(t.term)];
        c += t.ratio * (ci * t.cosOffset - si * t.sinOffset);
        s += t.ratio * (si * t.cosOffset + ci * t.sinOffset);
      }
      out[col++] = c;
      out[col++] = s;
    }
  }

 private:
  std::vector<int> fitted_;
  std::vector<std::vector<Tied>> tied_;
  bool trend_;
  double referenceTime_;
  model::Harmonics unit_;
  SpanCache spans_;
  std::vector<double> c_, s_;
};

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
constexpr Eigen::Index kChunkRows = 512;

// X'WX and X'Wy over every observation, in chunks (no whole design matrix is kept).
void normalEquations(Design& design, const Observations& obs, const std::vector<double>* weights, Eigen::MatrixXd& xtx,
                     Eigen::VectorXd& xty) {
  const Eigen::Index m = design.columns();
  const auto n = static_cast<Eigen::Index>(obs.times.size());
  xtx.setZero(m, m);
  xty.setZero(m);
  Matrix chunk(kChunkRows, m);
  Eigen::VectorXd y(kChunkRows);
  for (Eigen::Index start = 0; start < n; start += kChunkRows) {
    const Eigen::Index rows = std::min(kChunkRows, n - start);
    for (Eigen::Index r = 0; r < rows; ++r) {
      const auto i = static_cast<std::size_t>(start + r);
      design.row(obs.times[i], chunk.row(r).data());
      y(r) = obs.heights[i];
      if (weights) {
        const double w = std::sqrt((*weights)[i]);
        chunk.row(r) *= w;
        y(r) *= w;
      }
    }
    const auto block = chunk.topRows(rows);
    xtx.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
    xty.noalias() += block.transpose() * y.head(rows);
  }
  xtx = xtx.selfadjointView<Eigen::Lower>();
}

// Observed minus fitted at every observation.
std::vector<double> residuals(Design& design, const Observations& obs, const Eigen::VectorXd& beta) {
  std::vector<double> r(obs.times.size());
  Eigen::VectorXd row(design.columns());
  for (std::size_t i = 0; i < r.size(); ++i) {
    design.row(obs.times[i], row.data());
    r[i] = obs.heights[i] - row.dot(beta);
  }
  return r;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// ---------------------------------------------------------------------------------------
// The residual's spectral level in each band, relative to its mean level
// ---------------------------------------------------------------------------------------
// For a white residual of variance s2, a sinusoid fitted at any frequency has E[c^2 + s^2] =
// 4 s2 / n; the ratio of the band's mean c^2 + s^2 to that is the factor the white covariance
// of a constituent in the band is scaled by. Frequencies spaced 1/length across the band (at
// most 64), none below 1/length and none within 1/length of a fitted constituent (the fit took
// the residual's power there, unless that leaves none); a band with no frequency above 1/length
// is taken as white.
std::array<double, kBands.size()> bandLevels(const Observations& obs, const std::vector<double>& r, double lengthHours,
                                             const std::vector<double>& fittedCph) {
  std::array<double, kBands.size()> level{};
  level.fill(1.0);
  const double n = static_cast<double>(r.size());
  double s2 = 0.0;
  for (double v : r) s2 += v * v;
  s2 /= n;
  if (s2 <= 0.0) return level;
  const double t0 = obs.times.front();
  for (std::size_t b = 0; b < kBands.size(); ++b) {
    const double lo = std::max(kBands[b][0], 1.0 / lengthHours), hi = kBands[b][1];
    if (hi <= lo) continue;
    const int count = std::clamp(static_cast<int>((hi - lo) * lengthHours), 1, kMostBandFrequencies);
    const double step = (hi - lo) / count;
    std::vector<std::complex<double>> sums(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double hours = (obs.times[i] - t0) / 3600.0;
      // e^{i w t} at the band's first frequency, then multiplied by e^{i dw t} to the next.
      // (std::polar takes no negative modulus: the residual multiplies the unit phasor.)
      std::complex<double> z = r[i] * std::polar(1.0, 2.0 * kPi * (lo + 0.5 * step) * hours);
      const std::complex<double> rotate = std::polar(1.0, 2.0 * kPi * step * hours);
      for (int j = 0; j < count; ++j) {
        sums[static_cast<std::size_t>(j)] += z;
        z *= rotate;
      }
    }
    // The frequencies clear of the fitted constituents; every one where none is (a short record).
    double mean = 0.0, all = 0.0;
    int used = 0;
    for (int j = 0; j < count; ++j) {
      const double f = lo + (j + 0.5) * step;
      const double power = std::norm(sums[static_cast<std::size_t>(j)]) * 4.0 / (n * n);
      all += power;
      const bool nearFitted = std::any_of(fittedCph.begin(), fittedCph.end(), [&](double c) { return std::fabs(f - c) < 1.0 / lengthHours; });
      if (nearFitted) continue;
      mean += power;
      ++used;
    }
    level[b] = (used > 0 ? mean / used : all / count) / (4.0 * s2 / n);
  }
  return level;
}

std::size_t bandOf(double cph) {
  std::size_t best = 0;
  double distance = 1e9;
  for (std::size_t b = 0; b < kBands.size(); ++b) {
    if (cph >= kBands[b][0] && cph <= kBands[b][1]) return b;
    const double d = std::min(std::fabs(cph - kBands[b][0]), std::fabs(cph - kBands[b][1]));
    if (d < distance) {
      distance = d;
      best = b;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------
// The choice of constituents
// ---------------------------------------------------------------------------------------

struct Choice {
  std::vector<int> fitted;
  std::string description;
  std::vector<std::string> warnings;
};

Choice chooseNamed(const std::vector<std::string>& names, double lengthHours, double rayleigh) {
  Choice choice;
  const double least = rayleigh / lengthHours;  // cycles per hour
  for (const std::string& name : names) {
    const int index = tableIndex(name);
    if (std::find(choice.fitted.begin(), choice.fitted.end(), index) != choice.fitted.end()) continue;
    const double f = cyclesPerHour(index);
    std::string refusal;
    if (f < least) {
      refusal = "needs " + daysText(rayleigh / f) + " to be told from the mean";
    }
    for (int kept : choice.fitted) {
      if (!refusal.empty()) break;
      const double df = std::fabs(f - cyclesPerHour(kept));
      if (df < least) {
        refusal = "needs " + daysText(rayleigh / std::max(df, 1e-12)) + " to be told from " + std::string(model::constituent(kept).name);
      }
    }
    if (refusal.empty()) {
      choice.fitted.push_back(index);
    } else {
      choice.warnings.push_back(std::string(model::constituent(index).name) + " left out by the Rayleigh criterion (R = " +
                                fixed(rayleigh, 2) + "): it " + refusal + "; the record is " + daysText(lengthHours));
    }
  }
  choice.description = "as named, each at least R/length from the mean and from those named before it (R = " + fixed(rayleigh, 2) + ")";
  return choice;
}

// The warnings of a record: gaps of more than a day and more than ten of its median steps.
std::vector<std::string> gapWarnings(const Observations& obs, double medianStep) {
  std::vector<std::string> warnings;
  const double longGap = std::max(86400.0, 10.0 * medianStep);
  std::size_t gaps = 0;
  double longest = 0.0, longestAt = 0.0;
  for (std::size_t i = 1; i < obs.times.size(); ++i) {
    const double gap = obs.times[i] - obs.times[i - 1];
    if (gap > longGap) {
      ++gaps;
      if (gap > longest) {
        longest = gap;
        longestAt = obs.times[i - 1];
      }
    }
  }
  if (gaps > 0) {
    const auto days = static_cast<std::int64_t>(std::floor(longestAt / 86400.0));
    const auto ymd = [days] {
      // Civil date of a day count (days since 1970-01-01), Hinnant's algorithm.
      const std::int64_t z = days + 719468;
      const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
      const std::int64_t doe = z - era * 146097;
      const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      const std::int64_t mp = (5 * doy + 2) / 153;
      const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
      const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
      const std::int64_t y = yoe + era * 400 + (m <= 2);
      char text[64];
      std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                    static_cast<long long>(d));
      return std::string(text);
    }();
    warnings.push_back(std::to_string(gaps) + (gaps == 1 ? " gap" : " gaps") + " longer than " + fixed(longGap / 86400.0, 1) +
                       " days; the longest " + fixed(longest / 86400.0, 1) + " days from " + ymd);
  }
  return warnings;
}

}  // namespace

std::vector<int> rayleighChoice(double lengthHours, double rayleigh) {
  std::vector<int> chosen;
  const double least = rayleigh / lengthHours;
  for (const Comparison& row : kStandard) {
    const int index = tableIndex(row.name);
    const double against = row.against.empty() ? 0.0 : cyclesPerHour(tableIndex(row.against));
    if (std::fabs(cyclesPerHour(index) - against) >= least) chosen.push_back(index);
  }
  return chosen;
}

Inference parseInference(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ':')) parts.push_back(part);
  auto bad = [&text](const std::string& why) {
    return AnalysisError("--infer " + text + ": " + why + " (NAME:REF:RATIO:PHASE, e.g. S2:M2:0.38:-19)");
  };
  if (parts.size() != 4) throw bad("four parts are needed");
  Inference inference;
  inference.name = parts[0];
  inference.reference = parts[1];
  try {
    std::size_t used = 0;
    inference.ratio = std::stod(parts[2], &used);
    if (used != parts[2].size()) throw bad("the ratio is not a number");
    inference.phaseOffsetDegrees = std::stod(parts[3], &used);
    if (used != parts[3].size()) throw bad("the phase is not a number");
  } catch (const std::logic_error&) {
    throw bad("the ratio and the phase must be numbers");
  }
  if (!std::isfinite(inference.ratio) || inference.ratio <= 0.0) throw bad("the ratio must be above 0");
  if (!std::isfinite(inference.phaseOffsetDegrees)) throw bad("the phase must be a number");
  tableIndex(inference.name);
  tableIndex(inference.reference);
  return inference;
}

Analysis analyse(const Observations& obs, const AnalysisOptions& options) {
  Analysis result;
  const std::size_t n = obs.times.size();
  if (n < 2) throw AnalysisError(std::to_string(n) + (n == 1 ? " observation" : " observations") + ": an analysis needs a record of many");
  if (!(options.rayleigh >= 0.0) || !std::isfinite(options.rayleigh)) throw AnalysisError("--rayleigh must be 0 or more");
  result.start = obs.times.front();
  result.end = obs.times.back();
  result.count = n;
  result.rayleigh = options.rayleigh;
  result.referenceTime = 0.5 * (result.start + result.end);
  const double lengthHours = (result.end - result.start) / 3600.0;
  {
    std::vector<double> steps(n - 1);
    for (std::size_t i = 1; i < n; ++i) steps[i - 1] = obs.times[i] - obs.times[i - 1];
    result.medianStepSeconds = median(steps);
  }

  // The constituents.
  Choice choice;
  if (options.constituents.empty()) {
    choice.fitted = rayleighChoice(lengthHours, options.rayleigh);
    choice.description = "Rayleigh criterion, R = " + fixed(options.rayleigh, 2) + " (Foreman's comparison pairs)";
  } else {
    choice = chooseNamed(options.constituents, lengthHours, options.rayleigh);
  }
  result.selection = choice.description;
  result.warnings = choice.warnings;
  // Above the Nyquist frequency of the median step nothing can be told apart.
  const double nyquist = 1.0 / (2.0 * result.medianStepSeconds / 3600.0);
  std::erase_if(choice.fitted, [&](int index) {
    if (cyclesPerHour(index) < nyquist) return false;
    result.warnings.push_back(std::string(model::constituent(index).name) + " left out: its period is under two of the record's steps");
    return true;
  });

  // Inference: the inferred constituents leave the fitted list and join their references.
  std::vector<int> inferred;
  std::vector<std::vector<Tied>> tied;
  std::vector<Inference> inferences;
  for (const Inference& inference : options.infer) {
    const int index = tableIndex(inference.name);
    const int reference = tableIndex(inference.reference);
    if (index == reference) throw AnalysisError("--infer " + inference.name + ": a constituent cannot be inferred from itself");
    std::erase(choice.fitted, index);
    inferences.push_back(inference);
  }
  for (const Inference& inference : inferences) {
    const int reference = tableIndex(inference.reference);
    if (std::find(choice.fitted.begin(), choice.fitted.end(), reference) == choice.fitted.end()) {
      throw AnalysisError("--infer " + inference.name + ": its reference " + inference.reference +
                          " is not among the fitted constituents (the record or the list leaves it out)");
    }
  }
  if (choice.fitted.empty()) {
    throw AnalysisError("no constituent can be fitted to a record of " + daysText(lengthHours) + " (the Rayleigh criterion, R = " +
                        fixed(options.rayleigh, 2) + ", leaves none)");
  }
  tied.resize(choice.fitted.size());
  for (const Inference& inference : inferences) {
    const int reference = tableIndex(inference.reference);
    const auto k = static_cast<std::size_t>(std::find(choice.fitted.begin(), choice.fitted.end(), reference) - choice.fitted.begin());
    const double offset = inference.phaseOffsetDegrees * kPi / 180.0;
    tied[k].push_back({static_cast<int>(choice.fitted.size() + inferred.size()), inference.ratio, std::cos(offset), std::sin(offset)});
    inferred.push_back(tableIndex(inference.name));
  }

  result.nodal = options.nodal;
  Design design(choice.fitted, tied, inferred, options.trend, result.referenceTime, options.nodal);
  const Eigen::Index m = design.columns();
  if (static_cast<Eigen::Index>(n) <= m) {
    throw AnalysisError(std::to_string(n) + " observations for " + std::to_string(m) + " unknowns (" +
                        std::to_string(choice.fitted.size()) + " constituents, the mean" + (options.trend ? " and the trend" : "") +
                        "): a longer record is needed");
  }
  for (const std::string& w : gapWarnings(obs, result.medianStepSeconds)) result.warnings.push_back(w);

  // The least-squares solution (normal equations, LDL'), then reweighted for IRLS.
  Eigen::MatrixXd xtx;
  Eigen::VectorXd xty;
  Eigen::VectorXd beta;
  Eigen::LDLT<Eigen::MatrixXd> ldlt;
  auto solve = [&](const std::vector<double>* weights) {
    normalEquations(design, obs, weights, xtx, xty);
    ldlt.compute(xtx);
    const Eigen::VectorXd d = ldlt.vectorD().cwiseAbs();
    if (ldlt.info() != Eigen::Success || d.minCoeff() <= 1e-13 * d.maxCoeff()) {
      throw AnalysisError("the constituents cannot be told apart by this record (the least-squares system is singular); "
                          "name fewer with --constituents or raise --rayleigh");
    }
    beta = ldlt.solve(xty);
  };
  solve(nullptr);
  std::vector<double> r = residuals(design, obs, beta);
  std::vector<double> weights;
  result.method = "OLS";
  if (options.method == FitMethod::irls) {
    int iteration = 0;
    for (; iteration < kIrlsIterations; ++iteration) {
      std::vector<double> deviations(n);
      const double centre = median(r);
      for (std::size_t i = 0; i < n; ++i) deviations[i] = std::fabs(r[i] - centre);
      const double scale = median(deviations) / 0.6745;
      if (scale <= 0.0) break;
      weights.assign(n, 1.0);
      for (std::size_t i = 0; i < n; ++i) {
        const double u = r[i] / (kCauchyTuning * scale);
        weights[i] = 1.0 / (1.0 + u * u);
      }
      const Eigen::VectorXd previous = beta;
      solve(&weights);
      r = residuals(design, obs, beta);
      if ((beta - previous).cwiseAbs().maxCoeff() <= 1e-7 * std::max(1.0, beta.cwiseAbs().maxCoeff())) {
        ++iteration;
        break;
      }
    }
    result.method = "IRLS, Cauchy weights (tuning 2.385), " + std::to_string(iteration) + " iterations";
  }

  // Statistics of the fit.
  double mean = 0.0;
  for (double h : obs.heights) mean += h;
  mean /= static_cast<double>(n);
  double ss = 0.0, rss = 0.0, wrss = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    ss += (obs.heights[i] - mean) * (obs.heights[i] - mean);
    rss += r[i] * r[i];
    wrss += (weights.empty() ? 1.0 : weights[i]) * r[i] * r[i];
  }
  result.observedStd = std::sqrt(ss / static_cast<double>(n));
  result.residualRms = std::sqrt(rss / static_cast<double>(n));
  result.varianceExplained = ss > 0.0 ? 100.0 * (1.0 - rss / ss) : 0.0;
  result.mean = beta(0);
  result.trendPerYear = options.trend ? beta(1) : 0.0;

  // Covariance: white, then scaled by the band's spectral level.
  const double sigma2 = wrss / static_cast<double>(static_cast<Eigen::Index>(n) - m);
  const Eigen::MatrixXd covariance = ldlt.solve(Eigen::MatrixXd::Identity(m, m)) * sigma2;
  std::array<double, kBands.size()> level{};
  level.fill(1.0);
  if (!options.whiteNoise) {
    std::vector<double> fittedCph;
    for (int index : choice.fitted) fittedCph.push_back(cyclesPerHour(index));
    for (int index : inferred) fittedCph.push_back(cyclesPerHour(index));
    level = bandLevels(obs, r, std::max(lengthHours, 1.0), fittedCph);
  }
  result.intervals = options.whiteNoise
                         ? "95 %, linearised, white noise (least-squares covariance)"
                         : "95 %, linearised, coloured noise (least-squares covariance scaled by the residual's spectral level "
                           "in each constituent's band, as UTide's default)";

  const int first = options.trend ? 2 : 1;
  auto constants = [&](int index, double a, double b, double saa, double sab, double sbb, double scale) {
    FittedConstituent c;
    c.constituent = index;
    c.name = std::string(model::constituent(index).name);
    c.speedDegreesPerHour = model::constituent(index).speedDegreesPerHour;
    c.amplitude = std::hypot(a, b);
    c.phase = model::reduceDegrees(std::atan2(b, a) * 180.0 / kPi);
    saa *= scale;
    sab *= scale;
    sbb *= scale;
    const double a2 = c.amplitude * c.amplitude;
    const double varA = a2 > 0.0 ? (a * a * saa + 2.0 * a * b * sab + b * b * sbb) / a2 : saa;
    const double varG = a2 > 0.0 ? (b * b * saa - 2.0 * a * b * sab + a * a * sbb) / (a2 * a2) : 0.0;
    c.amplitudeCi = kZ95 * std::sqrt(std::max(varA, 0.0));
    c.phaseCi = std::min(180.0, kZ95 * std::sqrt(std::max(varG, 0.0)) * 180.0 / kPi);
    c.snr = varA > 0.0 ? a2 / varA : 0.0;
    return c;
  };
  for (std::size_t k = 0; k < choice.fitted.size(); ++k) {
    const int col = first + 2 * static_cast<int>(k);
    const double scale = level[bandOf(cyclesPerHour(choice.fitted[k]))];
    FittedConstituent c = constants(choice.fitted[k], beta(col), beta(col + 1), covariance(col, col), covariance(col, col + 1),
                                    covariance(col + 1, col + 1), scale);
    // The inferred constituents of this reference: tied amplitude and phase, the same relative error.
    for (const Tied& t : tied[k]) {
      FittedConstituent i = c;
      i.constituent = inferred[static_cast<std::size_t>(t.term) - choice.fitted.size()];
      i.name = std::string(model::constituent(i.constituent).name);
      i.speedDegreesPerHour = model::constituent(i.constituent).speedDegreesPerHour;
      i.amplitude = t.ratio * c.amplitude;
      i.amplitudeCi = t.ratio * c.amplitudeCi;
      i.phase = model::reduceDegrees(c.phase - std::atan2(t.sinOffset, t.cosOffset) * 180.0 / kPi);
      i.inferredFrom = c.name;
      result.constituents.push_back(i);
    }
    result.constituents.push_back(c);
  }
  std::stable_sort(result.constituents.begin(), result.constituents.end(),
                   [](const FittedConstituent& a, const FittedConstituent& b) { return a.amplitude > b.amplitude; });
  return result;
}

std::vector<double> predictAnalysis(const Analysis& analysis, const std::vector<double>& times) {
  model::Harmonics harmonics;
  harmonics.meanLevel = analysis.mean;
  harmonics.nodal = analysis.nodal;
  for (const FittedConstituent& c : analysis.constituents) harmonics.terms.push_back({c.constituent, c.amplitude, c.phase});
  std::vector<double> heights = modelHeights(harmonics, times);
  for (std::size_t i = 0; i < times.size(); ++i) {
    heights[i] += analysis.trendPerYear * (times[i] - analysis.referenceTime) / kSecondsPerYear;
  }
  return heights;
}

}  // namespace zorval::analysis
