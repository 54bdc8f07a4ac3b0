// The harmonic sum.
#include "model/tide_sum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"

// heightsAt's loop (addTerm below) is built for processors with AVX-512, with AVX2 and for any
// x86-64, and the loader picks the one the processor runs; each copy takes its cosines from the
// C library's vector functions (libmvec: 8, 4 or 2 at a call, within 4 units in the last place
// of std::cos), declared here for the compiler.
// (Not under ThreadSanitizer, whose run-time starts after the loader's choice is made.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZORVAL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
extern "C" double cos(double) noexcept __attribute__((simd("notinbranch")));
#else
#define ZORVAL_VECTOR_CLONES
#endif

namespace zorval::model {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Days from 1970-01-01 to 1 January of a year (H. Hinnant's days_from_civil).
std::int64_t daysToYear(std::int64_t year) {
  const std::int64_t y = year - 1;  // January counts in the year before's era (March-based)
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + 306;  // 1 January: day 306 of a March year
  return era * 146097 + doe - 719468;
}

}  // namespace

const char* nodalName(NodalConvention convention) {
  return convention == NodalConvention::year ? "year" : "continuous";
}

double yearStartSeconds(int year) { return static_cast<double>(daysToYear(year)) * kSecondsPerDay; }

int yearOf(double unixSeconds) {
  // 1970 + days / 365.2425 is within a year; the starts settle it.
  int year = 1970 + static_cast<int>(std::floor(unixSeconds / (365.2425 * kSecondsPerDay)));
  while (yearStartSeconds(year) > unixSeconds) --year;
  while (yearStartSeconds(year + 1) <= unixSeconds) ++year;
  return year;
}

double yearMiddleSeconds(int year) { return 0.5 * (yearStartSeconds(year) + yearStartSeconds(year + 1)); }

YearlyArgument yearlyArgument(int index, int year) {
  const RuleValues middle = ruleValues(astronomyAt(yearMiddleSeconds(year)));
  const NodeCorrection c = nodeCorrection(index, middle);
  return {c.f, reduceDegrees(equilibriumArgument(index, astronomyAt(yearStartSeconds(year))) + c.u)};
}

YearNodes yearNodes(const Harmonics& harmonics, int year) {
  YearNodes y;
  y.year = year;
  y.start = yearStartSeconds(year);
  const Astronomy start = astronomyAt(y.start);
  const RuleValues middle = ruleValues(astronomyAt(yearMiddleSeconds(year)));
  const std::size_t n = harmonics.terms.size();
  y.f.resize(n);
  y.argument.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const HarmonicTerm& term = harmonics.terms[k];
    const NodeCorrection c = nodeCorrection(term.constituent, middle);
    y.f[k] = c.f;
    y.argument[k] = reduceDegrees(equilibriumArgument(term.constituent, start) + c.u) - term.phaseDegrees;
  }
  return y;
}

BoundaryTerms boundaryTerms(const Harmonics& harmonics, const YearNodes& year, std::int64_t span) {
  BoundaryTerms b;
  b.span = span;
  const double hours = (static_cast<double>(span) * kSecondsPerSpan - year.start) / 3600.0;
  const std::size_t n = harmonics.terms.size();
  b.f = year.f;
  b.argument.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The whole turns of V over the hours dropped first (V0 + speed t, t up to a year or so).
    const double turn = constituent(harmonics.terms[k].constituent).speedDegreesPerHour * hours;
    b.argument[k] = year.argument[k] + (turn - 360.0 * std::floor(turn / 360.0));
  }
  return b;
}

std::int64_t dayOf(double unixSeconds) { return static_cast<std::int64_t>(std::floor(unixSeconds / kSecondsPerDay)); }

std::int64_t spanOf(double unixSeconds) {
  return static_cast<std::int64_t>(std::floor(unixSeconds / kSecondsPerSpan));
}

SpanBoundary spanBoundary(std::int64_t span) {
  SpanBoundary b;
  b.span = span;
  b.astronomy = astronomyAt(static_cast<double>(span) * kSecondsPerSpan);
  b.rules = ruleValues(b.astronomy);
  return b;
}

BoundaryTerms boundaryTerms(const Harmonics& harmonics, const SpanBoundary& boundary) {
  BoundaryTerms b;
  b.span = boundary.span;
  const std::size_t n = harmonics.terms.size();
  b.f.resize(n);
  b.argument.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const HarmonicTerm& term = harmonics.terms[k];
    const NodeCorrection c = nodeCorrection(term.constituent, boundary.rules);
    b.f[k] = c.f;
    b.argument[k] = equilibriumArgument(term.constituent, boundary.astronomy) + c.u - term.phaseDegrees;
  }
  return b;
}

SpanTerms spanTerms(const Harmonics& harmonics, std::int64_t span) {
  return spanTerms(harmonics, boundaryTerms(harmonics, spanBoundary(span)),
                   boundaryTerms(harmonics, spanBoundary(span + 1)));
}

SpanTerms spanTerms(const Harmonics& harmonics, const BoundaryTerms& start, const BoundaryTerms& end) {
  SpanTerms d;
  d.span = start.span;
  d.meanLevel = harmonics.meanLevel;
  const std::size_t n = harmonics.terms.size();
  d.amplitude.resize(n);
  d.growth.resize(n);
  d.phase.resize(n);
  d.speed.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const HarmonicTerm& term = harmonics.terms[k];
    // The span's advance: the constituent's turn over the span plus the small change of u.
    const double nominal = constituent(term.constituent).speedDegreesPerHour * kHoursPerSpan;
    // (Half-turn reduction by rounding: exact to 1e-13 degrees here, and a tenth of fmod's cost.)
    const double excess = end.argument[k] - start.argument[k] - nominal;
    const double advance = nominal + (excess - 360.0 * std::nearbyint(excess / 360.0));
    d.amplitude[k] = start.f[k] * term.amplitude;
    // Node factors are positive by their formulas; a zero one stays zero over the span.
    d.growth[k] = start.f[k] > 0.0 && end.f[k] > 0.0 ? std::log(end.f[k] / start.f[k]) / kHoursPerSpan : 0.0;
    d.phase[k] = (start.argument[k] - 360.0 * std::floor(start.argument[k] / 360.0)) * kRadiansPerDegree;
    d.speed[k] = advance / kHoursPerSpan * kRadiansPerDegree;
  }
  return d;
}

Level evaluate(const SpanTerms& d, double tau) {
  // Term k is Re(a e^{(g + i w) tau + i phase}): its n-th derivative multiplies it by (g + i w)^n.
  Level level;
  level.height = d.meanLevel;
  for (std::size_t k = 0; k < d.phase.size(); ++k) {
    const double angle = d.phase[k] + d.speed[k] * tau;
    const double a = d.amplitude[k] * std::exp(d.growth[k] * tau);
    const double re = a * std::cos(angle), im = a * std::sin(angle);
    const double g = d.growth[k], w = d.speed[k];
    level.height += re;
    level.rate += g * re - w * im;
    level.acceleration += (g * g - w * w) * re - 2.0 * g * w * im;
  }
  return level;
}

double sumBound(const Harmonics& harmonics) {
  double bound = std::fabs(harmonics.meanLevel);
  for (const HarmonicTerm& t : harmonics.terms) {
    const double speed = 1.0 + constituent(t.constituent).speedDegreesPerHour * std::numbers::pi / 180.0;
    bound += kLargestNodeFactor * std::fabs(t.amplitude) * speed * speed * speed;
  }
  return bound;
}

Level levelAt(const Harmonics& harmonics, double unixSeconds) {
  const std::int64_t span = spanOf(unixSeconds);
  SpanTerms d;
  if (harmonics.nodal == NodalConvention::year) {
    const YearNodes year = yearNodes(harmonics, yearOf(unixSeconds));
    d = spanTerms(harmonics, boundaryTerms(harmonics, year, span), boundaryTerms(harmonics, year, span + 1));
  } else {
    d = spanTerms(harmonics, span);
  }
  return evaluate(d, (unixSeconds - static_cast<double>(span) * kSecondsPerSpan) / 3600.0);
}

namespace {

// The loop of heightsAt: one term's part of the height at each of n instants.
// height[j] += a e^(g tau[j]) cos(phase + w tau[j]) for j < n; e^x by its series to x^5, exact to
// a part in 1e-20 for the growth of a node factor over a span (|g tau| under 1e-3).
ZORVAL_VECTOR_CLONES void addTerm(std::size_t n, const double* tau, double a, double g, double phase, double w,
                                  double* height) {
#pragma omp simd
  for (std::size_t j = 0; j < n; ++j) {
    const double x = g * tau[j];
    const double e = 1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x * (1.0 / 24.0 + x / 120.0))));
    height[j] += a * e * std::cos(phase + w * tau[j]);
  }
}

}  // namespace

void heightsAt(const Harmonics& harmonics, const double* unixSeconds, std::size_t count, double* heights) {
  // The instants in order of their span, as given when they already are (the common case of a
  // time series).
  std::vector<std::int64_t> spans(count);
  for (std::size_t j = 0; j < count; ++j) spans[j] = spanOf(unixSeconds[j]);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!std::is_sorted(spans.begin(), spans.end())) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return spans[a] < spans[b]; });
  }
  // Run by run of instants in one span (in the yearly convention, of one year: a span across
  // 1 January is two runs, each with its year's terms): the terms levelAt would take, once,
  // then the terms one by one over the run's hours into the span.
  const bool yearly = harmonics.nodal == NodalConvention::year;
  std::vector<double> tau, height;
  YearNodes year;
  for (std::size_t first = 0; first < count;) {
    const std::int64_t span = spans[order[first]];
    const double start = static_cast<double>(span) * kSecondsPerSpan;
    std::size_t last = first;
    while (last < count && spans[order[last]] == span) ++last;
    SpanTerms d;
    if (yearly) {
      const int y = yearOf(unixSeconds[order[first]]);
      const double yearEnd = yearStartSeconds(y + 1);
      if (start + kSecondsPerSpan > yearEnd || start < yearStartSeconds(y)) {
        // The span holds a year's start: this run is the instants of the first one's year.
        const auto inYear = [&](std::size_t j) { return yearOf(unixSeconds[j]) == y; };
        last = static_cast<std::size_t>(std::stable_partition(order.begin() + static_cast<std::ptrdiff_t>(first),
                                                              order.begin() + static_cast<std::ptrdiff_t>(last), inYear) -
                                        order.begin());
      }
      if (year.f.empty() || year.year != y) year = yearNodes(harmonics, y);
      d = spanTerms(harmonics, boundaryTerms(harmonics, year, span), boundaryTerms(harmonics, year, span + 1));
    } else {
      d = spanTerms(harmonics, span);
    }
    const std::size_t n = last - first;
    tau.resize(n);
    height.assign(n, d.meanLevel);
    for (std::size_t j = 0; j < n; ++j) tau[j] = (unixSeconds[order[first + j]] - start) / 3600.0;
    for (std::size_t k = 0; k < d.phase.size(); ++k) {
      addTerm(n, tau.data(), d.amplitude[k], d.growth[k], d.phase[k], d.speed[k], height.data());
    }
    for (std::size_t j = 0; j < n; ++j) heights[order[first + j]] = height[j];
    first = last;
  }
}

}  // namespace zorval::model
