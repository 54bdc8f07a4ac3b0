// Extremes, level crossings and even steps of the harmonic sum.
#include "model/events.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/constituents.h"

namespace zorval::model {
namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// e^x for the tiny exponents of a node factor's growth over a step (under 1e-4): the series to
// the fourth power is exact to a part in 1e-20 there.
double smallExp(double x) {
  if (std::fabs(x) > 1e-4) return std::exp(x);
  return 1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0 + x / 24.0)));
}

// The rotation of each term over one step, e^{i w step}, for the constituents' own speeds: the
// sines and cosines are taken once, and each span's speed (its own by the small change of u over
// the span, under 1e-5 radians a step) turns them by the series of its excess.
struct NominalRotations {
  NominalRotations(const Harmonics& harmonics, double stepHours) : stepHours(stepHours) {
    const std::size_t n = harmonics.terms.size();
    speed.resize(n);
    cosine.resize(n);
    sine.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      speed[k] = constituent(harmonics.terms[k].constituent).speedDegreesPerHour * kRadiansPerDegree;
      cosine[k] = std::cos(speed[k] * stepHours);
      sine[k] = std::sin(speed[k] * stepHours);
    }
  }
  // e^{(g + i w) step} of term k, with w the span's speed and g the growth of its amplitude.
  std::pair<double, double> of(std::size_t k, double w, double g) const {
    const double d = (w - speed[k]) * stepHours;
    double c, s;
    if (std::fabs(d) < 1e-3) {
      c = 1.0 - 0.5 * d * d;
      s = d * (1.0 - d * d / 6.0);
    } else {
      c = std::cos(d);
      s = std::sin(d);
    }
    const double e = smallExp(g * stepHours);
    return {e * (cosine[k] * c - sine[k] * s), e * (sine[k] * c + cosine[k] * s)};
  }
  double stepHours;
  std::vector<double> speed, cosine, sine;
};

// The height and its first three derivatives at one grid point (metres, metres per hour^n).
struct Sample {
  double d[4] = {};
};

// The two loops below are most of a prediction's work. On x86-64 the compiler builds each twice,
// for processors with AVX2 and FMA (four terms an instruction) and for any x86-64, and the loader
// picks the one the processor runs.
// (Not under ThreadSanitizer, whose run-time starts after the loader's choice is made.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZORVAL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZORVAL_VECTOR_CLONES
#endif

// One grid point: the mean plus the terms, and their derivatives (c1, c2, c3: the factors
// (g + i w)^n), then each term carried one step on by its rotation r.
ZORVAL_VECTOR_CLONES Sample sumAndStep(std::size_t n, double mean, double* zr, double* zi, const double* rr,
                                       const double* ri, const double* c1r, const double* c1i, const double* c2r,
                                       const double* c2i, const double* c3r, const double* c3i) {
  double s0 = mean, s1 = 0.0, s2 = 0.0, s3 = 0.0;
#pragma omp simd reduction(+ : s0, s1, s2, s3)
  for (std::size_t k = 0; k < n; ++k) {
    const double x = zr[k], y = zi[k];
    s0 += x;
    s1 += c1r[k] * x - c1i[k] * y;
    s2 += c2r[k] * x - c2i[k] * y;
    s3 += c3r[k] * x - c3i[k] * y;
    zr[k] = x * rr[k] - y * ri[k];
    zi[k] = x * ri[k] + y * rr[k];
  }
  return Sample{{s0, s1, s2, s3}};
}

// One even step: the mean plus the terms' present values, then each term's recurrence
// y(j+1) = p y(j) - q y(j-1).
ZORVAL_VECTOR_CLONES double heightAndStep(std::size_t n, double mean, double* current, double* previous,
                                          const double* p, const double* q) {
  double height = mean;
#pragma omp simd reduction(+ : height)
  for (std::size_t m = 0; m < n; ++m) {
    const double y = current[m];
    height += y;
    current[m] = p[m] * y - q[m] * previous[m];
    previous[m] = y;
  }
  return height;
}

// Two even steps at once, the same recurrence twice a term (one pass over the terms for two
// heights): heights[0] and heights[1].
ZORVAL_VECTOR_CLONES void heightsAndTwoSteps(std::size_t n, double mean, double* current, double* previous,
                                             const double* p, const double* q, double* heights) {
  double first = mean, second = mean;
#pragma omp simd reduction(+ : first, second)
  for (std::size_t m = 0; m < n; ++m) {
    const double y0 = current[m];
    const double y1 = p[m] * y0 - q[m] * previous[m];
    first += y0;
    second += y1;
    current[m] = p[m] * y1 - q[m] * y0;
    previous[m] = y1;
  }
  heights[0] = first;
  heights[1] = second;
}

// The sum and its derivatives at the grid points of one span after another. In a span term k is
// Re z with z = a e^{(g + i w) tau + i phase}: it is started exactly at the span's start (one sine
// and cosine a term and a span) and carried from point to point by one complex multiply; its n-th
// derivative is Re (g + i w)^n z. A span's samples depend on that span's terms alone, so they are
// the same, to the bit, whatever range they serve.
class GridSampler {
 public:
  // `year`, when given, holds the node factors of the yearly convention (the year's sum is sampled
  // at every span asked for).
  GridSampler(const Harmonics& harmonics, double stepHours, const YearNodes* year = nullptr)
      : harmonics_(harmonics), rotations_(harmonics, stepHours), year_(year) {
    const std::size_t n = harmonics.terms.size();
    for (auto* v : {&zr_, &zi_, &rr_, &ri_, &c1r_, &c1i_, &c2r_, &c2i_, &c3r_, &c3i_}) v->resize(n);
  }

  // The samples at points first, first + 1, ... count - 1 of span `span` (point j at j H after
  // its start).
  // Points before `first` are stepped over, not summed, so every sample is the same however many
  // of the span are asked for.
  void sample(std::int64_t span, int first, int count, std::vector<Sample>& out) {
    BoundaryTerms start = haveEnd_ && end_.span == span ? std::move(end_) : boundaryAt(span);
    end_ = boundaryAt(span + 1);
    haveEnd_ = true;
    const SpanTerms t = spanTerms(harmonics_, start, end_);
    const std::size_t n = t.phase.size();
    fourthBound_ = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double a = t.amplitude[k], g = t.growth[k], w = t.speed[k];
      fourthBound_ += std::fabs(a) * w * w * w * w;
      zr_[k] = a * std::cos(t.phase[k]);
      zi_[k] = a * std::sin(t.phase[k]);
      const auto [rr, ri] = rotations_.of(k, w, g);
      rr_[k] = rr;
      ri_[k] = ri;
      c1r_[k] = g;
      c1i_[k] = w;
      c2r_[k] = g * g - w * w;
      c2i_[k] = 2.0 * g * w;
      c3r_[k] = c2r_[k] * g - c2i_[k] * w;
      c3i_[k] = c2r_[k] * w + c2i_[k] * g;
    }
    // (f grows by under a part in 1e3 over a span; the margin covers it.)
    fourthBound_ *= 1.01;
    out.resize(static_cast<std::size_t>(count - first));
    double* zr = zr_.data();
    double* zi = zi_.data();
    const double *rr = rr_.data(), *ri = ri_.data(), *c1r = c1r_.data(), *c1i = c1i_.data(), *c2r = c2r_.data(),
                 *c2i = c2i_.data(), *c3r = c3r_.data(), *c3i = c3i_.data();
    // (Points before `first` go through the same steps, their sums unused: the terms then reach
    // `first` by the same arithmetic as when the whole span is sampled.)
    for (int j = 0; j < count; ++j) {
      const Sample s = sumAndStep(n, t.meanLevel, zr, zi, rr, ri, c1r, c1i, c2r, c2i, c3r, c3i);
      if (j >= first) out[static_cast<std::size_t>(j - first)] = s;
    }
  }

  // A bound on the fourth derivative of the sum over the last span sampled (metres per hour^4):
  // every term at its largest at once.
  double fourthBound() const { return fourthBound_; }

 private:
  BoundaryTerms boundaryAt(std::int64_t span) const {
    return year_ != nullptr ? boundaryTerms(harmonics_, *year_, span) : boundaryTerms(harmonics_, spanBoundary(span));
  }

  const Harmonics& harmonics_;
  NominalRotations rotations_;
  const YearNodes* year_;
  BoundaryTerms end_;
  bool haveEnd_ = false;
  double fourthBound_ = 0.0;
  std::vector<double> zr_, zi_, rr_, ri_, c1r_, c1i_, c2r_, c2i_, c3r_, c3i_;
};

// The polynomial of degree 7 in x in [0, 1] (x in steps from the step's start) with the value and
// first three derivatives of both grid points at its ends: their two-point Hermite interpolant.
// Within a step it differs from the sum by at most H^8 max|h^(8)| / (8! 256): under 1e-7 m for
// the fastest constituents the database holds at their largest amplitudes, and its slope from the
// sum's rate by a few 1e-7 m/h (a few milliseconds of an extreme's time).
class Septic {
 public:
  Septic(const Sample& a, const Sample& b, double h) {
    const double y0 = a.d[0], y1 = a.d[1] * h, y2 = a.d[2] * h * h, y3 = a.d[3] * h * h * h;
    const double z0 = b.d[0], z1 = b.d[1] * h, z2 = b.d[2] * h * h, z3 = b.d[3] * h * h * h;
    c_[0] = y0;
    c_[1] = y1;
    c_[2] = y2 / 2.0;
    c_[3] = y3 / 6.0;
    const double r0 = z0 - (c_[0] + c_[1] + c_[2] + c_[3]);
    const double r1 = z1 - (c_[1] + 2.0 * c_[2] + 3.0 * c_[3]);
    const double r2 = z2 - (2.0 * c_[2] + 6.0 * c_[3]);
    const double r3 = z3 - 6.0 * c_[3];
    // The inverse of the conditions at x = 1 on c4 ... c7.
    c_[4] = 35.0 * r0 - 15.0 * r1 + 2.5 * r2 - r3 / 6.0;
    c_[5] = -84.0 * r0 + 39.0 * r1 - 7.0 * r2 + r3 / 2.0;
    c_[6] = 70.0 * r0 - 34.0 * r1 + 6.5 * r2 - r3 / 2.0;
    c_[7] = -20.0 * r0 + 10.0 * r1 - 2.0 * r2 + r3 / 6.0;
  }
  double value(double x) const {
    double v = c_[7];
    for (int k = 6; k >= 0; --k) v = v * x + c_[k];
    return v;
  }
  // Derivatives in x (per step).
  double slope(double x) const {
    double v = 7.0 * c_[7];
    for (int k = 6; k >= 1; --k) v = v * x + k * c_[k];
    return v;
  }
  double curvature(double x) const {
    double v = 42.0 * c_[7];
    for (int k = 6; k >= 2; --k) v = v * x + k * (k - 1) * c_[k];
    return v;
  }
  double third(double x) const {
    double v = 210.0 * c_[7];
    for (int k = 6; k >= 3; --k) v = v * x + k * (k - 1) * (k - 2) * c_[k];
    return v;
  }

 private:
  double c_[8];
};

// A value's side as the search counts it: positive, or not (an exact zero counts with the
// negative side, so a root falling on a grid point is seen by exactly one step).
bool positive(double v) { return v > 0.0; }

// The root in [lo, hi] of f, where f(lo) = fLo and f(hi) = fHi lie on different sides: Newton's
// method from the secant point, kept inside the bracket (bisection when a step leaves it).
template <typename F, typename Slope>
double bracketedRoot(double lo, double hi, double fLo, double fHi, F f, Slope slope) {
  if (fLo == 0.0) return lo;
  if (fHi == 0.0) return hi;
  const bool loPositive = positive(fLo);
  double x = lo + (hi - lo) * fLo / (fLo - fHi);
  if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
  for (int k = 0; k < 60; ++k) {
    const double v = f(x);
    if (v == 0.0) return x;
    if (positive(v) == loPositive) {
      lo = x;
    } else {
      hi = x;
    }
    const double s = slope(x);
    double next = s != 0.0 ? x - v / s : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double step = std::fabs(next - x);
    x = next;
    if (step < 1e-12 || hi - lo < 1e-12) break;
  }
  return x;
}

// The roots of the polynomial's slope s in [u, v] (x units), appended in order, where s(u) = su
// and s(v) = sv. By Taylor's theorem from u, with m4 a bound on the sum's fourth derivative (the
// slope's third) in x units: |s| stays above zero when |s(u)| > |s'(u)| w + |s''(u)| w^2 / 2 +
// m4 w^3 / 6, and s is monotonic when |s'(u)| > |s''(u)| w + m4 w^2 / 2, so it then has one root
// if its ends differ in sign and none if not. Otherwise the interval is halved, down to 1/32 of a
// step (two extremes closer than that, a few minutes at most, are below what the sum resolves).
void slopeRoots(const Septic& p, double u, double v, double su, double sv, double m4, int depth, double* out, int& n) {
  const double w = v - u;
  const double c = p.curvature(u), d = p.third(u);
  if (std::fabs(su) > std::fabs(c) * w + std::fabs(d) * w * w / 2.0 + m4 * w * w * w / 6.0) return;
  const bool change = positive(su) != positive(sv);
  if (std::fabs(c) > std::fabs(d) * w + m4 * w * w / 2.0 || depth == 5) {
    if (change && n < 4) {
      out[n++] = bracketedRoot(u, v, su, sv, [&p](double x) { return p.slope(x); },
                               [&p](double x) { return p.curvature(x); });
    }
    return;
  }
  const double mid = 0.5 * (u + v);
  const double sm = p.slope(mid);
  slopeRoots(p, u, mid, su, sm, m4, depth + 1, out, n);
  slopeRoots(p, mid, v, sm, sv, m4, depth + 1, out, n);
}

// The events of one step of the grid, from the samples at its ends (a at t0 seconds, b one step
// of h hours later; m4 bounds the sum's fourth derivative), kept where they fall in [from, to).
void stepEvents(const Sample& a, const Sample& b, double t0, double h, double m4, const double* level, double from,
                double to, Events& out) {
  // Most steps hold no event: by Taylor's theorem from a, the rate keeps its sign over the step
  // when |h'| > |h''| H + |h'''| H^2 / 2 + m4 H^3 / 6, and the height stays on its side of the
  // level when |h - level| > |h'| H + |h''| H^2 / 2 + |h'''| H^3 / 6 + m4 H^4 / 24.
  const double r1 = std::fabs(a.d[1]) * h, r2 = std::fabs(a.d[2]) * h * h, r3 = std::fabs(a.d[3]) * h * h * h;
  const double m4h = m4 * h * h * h * h;
  const bool noExtreme = std::fabs(a.d[1]) * h > r2 + r3 / 2.0 + m4h / 6.0;
  if (noExtreme && (level == nullptr || std::fabs(a.d[0] - *level) > r1 + r2 / 2.0 + r3 / 6.0 + m4h / 24.0)) return;
  const Septic p(a, b, h);
  double cuts[4];
  int n = 0;
  slopeRoots(p, 0.0, 1.0, a.d[1] * h, b.d[1] * h, m4 * h * h * h * h, 0, cuts, n);
  auto timeAt = [t0, h](double x) { return t0 + x * h * kSecondsPerHour; };
  // Highs and lows alternate from the side the rate starts on.
  bool high = positive(a.d[1]);
  double heights[4];
  for (int k = 0; k < n; ++k) {
    heights[k] = p.value(cuts[k]);
    const double t = timeAt(cuts[k]);
    if (t >= from && t < to) out.extremes.push_back({t, heights[k], high});
    high = !high;
  }
  if (level == nullptr) return;
  // Between extremes the height is monotonic: at most one crossing in each piece of the step.
  double xs[6] = {0.0}, vs[6] = {a.d[0]};
  for (int k = 0; k < n; ++k) {
    xs[k + 1] = cuts[k];
    vs[k + 1] = heights[k];
  }
  xs[n + 1] = 1.0;
  vs[n + 1] = b.d[0];
  auto offset = [&p, level](double x) { return p.value(x) - *level; };
  auto slope = [&p](double x) { return p.slope(x); };
  for (int k = 0; k <= n; ++k) {
    const double du = vs[k] - *level, dv = vs[k + 1] - *level;
    if (positive(du) == positive(dv)) continue;
    const double t = timeAt(bracketedRoot(xs[k], xs[k + 1], du, dv, offset, slope));
    if (t >= from && t < to) out.crossings.push_back({t, dv > du});
  }
}

}  // namespace

double searchStepHours(const Harmonics& harmonics) {
  double sum = 0.0;
  for (const HarmonicTerm& term : harmonics.terms) {
    const double w = constituent(term.constituent).speedDegreesPerHour * kRadiansPerDegree;
    const double w2 = w * w, w4 = w2 * w2;
    sum += std::fabs(term.amplitude) * w4 * w4;
  }
  constexpr double kTolerance = 1e-6;                  // metres
  constexpr double kFactor = 1.0 / (40320.0 * 256.0);  // 1 / (8! 4^4)
  double h = 1.0;
  while (h > 0.125 && std::pow(h, 8) * sum * kFactor > kTolerance) h /= 2.0;
  return h;
}

namespace {

// The events of one sum (the continuous one, or one year's held sum) in [from, to).
Events searchEvents(const Harmonics& harmonics, const YearNodes* year, double from, double to,
                    std::optional<double> level) {
  Events found;
  if (!(to > from)) return found;
  // One sequence of grid points, every step from the start of the span of `from` to the first point at
  // or after `to`; each step is searched from the samples at its two ends.
  const double h = searchStepHours(harmonics);
  const int pointsPerSpan = static_cast<int>(kHoursPerSpan / h);
  GridSampler sampler(harmonics, h, year);
  std::vector<Sample> samples;
  Sample previous;
  double previousTime = 0.0;
  bool havePrevious = false;
  const double* wanted = level ? &*level : nullptr;
  const double stepSeconds = h * kSecondsPerHour;
  // From the grid point before `from` (an event at `from` itself lies in the step ending there).
  std::int64_t span = spanOf(from);
  double spanStart = static_cast<double>(span) * kSecondsPerSpan;
  int first = static_cast<int>(std::floor((from - spanStart) / stepSeconds));
  if (from - spanStart == first * stepSeconds) --first;
  if (first < 0) {
    --span;
    spanStart -= kSecondsPerSpan;
    first += pointsPerSpan;
  }
  for (;; ++span, spanStart += kSecondsPerSpan, first = 0) {
    // The last span needs only the points up to the first at or after `to`.
    int count = pointsPerSpan;
    if (spanStart + kSecondsPerSpan > to) {
      count = std::min(pointsPerSpan, static_cast<int>(std::ceil((to - spanStart) / stepSeconds)) + 1);
    }
    sampler.sample(span, first, count, samples);
    for (int j = first; j < count; ++j) {
      const double t = spanStart + j * stepSeconds;
      const Sample& s = samples[static_cast<std::size_t>(j - first)];
      if (havePrevious) stepEvents(previous, s, previousTime, h, sampler.fourthBound(), wanted, from, to, found);
      previous = s;
      previousTime = t;
      havePrevious = true;
      if (t >= to) return found;
    }
  }
}

// How far from a year's boundary the two years' sums are searched, and how near the same event
// of the two must be to be taken as one: an hour (a year's change of u moves an event by up to
// about a quarter of an hour, K1's at a strongly diurnal station).
constexpr double kYearSeamSeconds = 3600.0;

// The events of the yearly convention: each year's sum over its own year, and where a boundary
// falls between two events of the same kind that the two sums place within the seam of each
// other, one of them. An event both sums place in the earlier year is the earlier year's, one
// both place in the later year the later's, and one the two place on opposite sides of the
// boundary (the earlier before it and the later after, or the other way round) the earlier
// year's: none is lost or found twice. The years' sums are searched over the range widened by
// the seam, so the answer inside the range does not depend on where the range starts.
template <typename Event, typename KindOf>
void mergeAtSeams(const std::vector<std::vector<Event>>& pieces, const std::vector<double>& starts, KindOf kindOf,
                  double from, double to, std::vector<Event>& out) {
  // keep[i][k]: event k of piece i stays. By default where it falls in its own year.
  std::vector<std::vector<char>> keep(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    keep[i].resize(pieces[i].size());
    for (std::size_t k = 0; k < pieces[i].size(); ++k) {
      keep[i][k] = pieces[i][k].time >= starts[i] && pieces[i][k].time < starts[i + 1];
    }
  }
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    const double seam = starts[i + 1];
    const std::vector<Event>& a = pieces[i];
    const std::vector<Event>& b = pieces[i + 1];
    std::vector<char> used(b.size(), 0);
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (std::fabs(a[k].time - seam) >= kYearSeamSeconds) continue;
      // The nearest unpaired event of the same kind of the later year's sum.
      std::size_t best = b.size();
      for (std::size_t j = 0; j < b.size(); ++j) {
        if (used[j] || kindOf(b[j]) != kindOf(a[k]) || std::fabs(b[j].time - seam) >= kYearSeamSeconds) continue;
        const double gap = std::fabs(b[j].time - a[k].time);
        if (gap < kYearSeamSeconds && (best == b.size() || gap < std::fabs(b[best].time - a[k].time))) best = j;
      }
      if (best == b.size()) continue;
      used[best] = 1;
      const bool later = a[k].time >= seam && b[best].time >= seam;
      keep[i][k] = !later;
      keep[i + 1][best] = later;
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t k = 0; k < pieces[i].size(); ++k) {
      const Event& e = pieces[i][k];
      if (keep[i][k] && e.time >= from && e.time < to) out.push_back(e);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Event& x, const Event& y) { return x.time < y.time; });
}

Events yearlyEvents(const Harmonics& harmonics, double from, double to, std::optional<double> level) {
  Events found;
  if (!(to > from)) return found;
  const double wideFrom = from - kYearSeamSeconds, wideTo = to + kYearSeamSeconds;
  std::vector<std::vector<Extreme>> extremes;
  std::vector<std::vector<Crossing>> crossings;
  std::vector<double> starts;
  for (int y = yearOf(wideFrom); yearStartSeconds(y) < wideTo; ++y) {
    const YearNodes year = yearNodes(harmonics, y);
    const double lo = std::max(wideFrom, year.start - kYearSeamSeconds);
    const double hi = std::min(wideTo, yearStartSeconds(y + 1) + kYearSeamSeconds);
    Events e = searchEvents(harmonics, &year, lo, hi, level);
    extremes.push_back(std::move(e.extremes));
    crossings.push_back(std::move(e.crossings));
    starts.push_back(year.start);
  }
  starts.push_back(yearStartSeconds(yearOf(wideFrom) + static_cast<int>(extremes.size())));
  mergeAtSeams(extremes, starts, [](const Extreme& e) { return e.high; }, from, to, found.extremes);
  mergeAtSeams(crossings, starts, [](const Crossing& c) { return c.rising; }, from, to, found.crossings);
  return found;
}

}  // namespace

Events findEvents(const Harmonics& harmonics, double from, double to, std::optional<double> level) {
  if (harmonics.nodal == NodalConvention::year) return yearlyEvents(harmonics, from, to, level);
  return searchEvents(harmonics, nullptr, from, to, level);
}

std::vector<Extreme> findExtremes(const Harmonics& harmonics, double from, double to) {
  return findEvents(harmonics, from, to).extremes;
}

std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, double from, double to) {
  return findEvents(harmonics, from, to, level).crossings;
}

namespace {

// Heights at from + k step below to, appended, of one sum (the continuous one, or a year's).
void stepHeights(const Harmonics& harmonics, const YearNodes* year, double from, double to, double stepSeconds,
                 std::vector<double>& heights) {
  if (!(to > from)) return;
  auto boundaryAt = [&](std::int64_t span) {
    return year != nullptr ? boundaryTerms(harmonics, *year, span) : boundaryTerms(harmonics, spanBoundary(span));
  };
  // Span by span: each term exact at the span's first step, then y(j+1) = p y(j) - q y(j-1), the
  // recurrence of a damped cosine (p = 2 Re r, q = |r|^2, r its complex factor a step).
  const double stepHours = stepSeconds / kSecondsPerHour;
  const NominalRotations rotations(harmonics, stepHours);
  const std::size_t n = harmonics.terms.size();
  std::vector<double> previous(n), current(n), p(n), q(n);
  std::int64_t k = 0;
  std::int64_t span = spanOf(from);
  BoundaryTerms start = boundaryAt(span);
  while (true) {
    const double first = from + static_cast<double>(k) * stepSeconds;
    if (!(first < to)) break;
    while (spanOf(first) > span) {
      ++span;
      start = boundaryAt(span);
    }
    BoundaryTerms end = boundaryAt(span + 1);
    const SpanTerms d = spanTerms(harmonics, start, end);
    const double spanStart = static_cast<double>(span) * kSecondsPerSpan;
    const double spanEnd = std::min(spanStart + kSecondsPerSpan, to);
    const double tau0 = (first - spanStart) / kSecondsPerHour;
    for (std::size_t m = 0; m < n; ++m) {
      const double a = d.amplitude[m] * std::exp(d.growth[m] * tau0);
      const double x = d.phase[m] + d.speed[m] * tau0;
      const double zr = a * std::cos(x), zi = a * std::sin(x);
      const auto [rr, ri] = rotations.of(m, d.speed[m], d.growth[m]);
      const double norm = rr * rr + ri * ri;
      current[m] = zr;
      previous[m] = (zr * rr + zi * ri) / norm;  // Re(z / r)
      p[m] = 2.0 * rr;
      q[m] = norm;
    }
    double* cur = current.data();
    double* prev = previous.data();
    const double* pp = p.data();
    const double* qq = q.data();
    // The rows of this span: two a pass while two remain, then the last one alone.
    std::int64_t rows = 0;
    while (from + static_cast<double>(k + rows) * stepSeconds < spanEnd) ++rows;
    for (; rows >= 2; rows -= 2, k += 2) {
      double two[2];
      heightsAndTwoSteps(n, d.meanLevel, cur, prev, pp, qq, two);
      heights.push_back(two[0]);
      heights.push_back(two[1]);
    }
    if (rows == 1) {
      heights.push_back(heightAndStep(n, d.meanLevel, cur, prev, pp, qq));
      ++k;
    }
    ++span;
    start = std::move(end);
  }
}

}  // namespace

std::vector<double> heightsAtSteps(const Harmonics& harmonics, double from, double to, double stepSeconds) {
  std::vector<double> heights;
  if (!(stepSeconds > 0.0) || !(to > from)) return heights;
  heights.reserve(static_cast<std::size_t>(std::ceil((to - from) / stepSeconds)));
  if (harmonics.nodal != NodalConvention::year) {
    stepHeights(harmonics, nullptr, from, to, stepSeconds, heights);
    return heights;
  }
  // Each year's rows from its own sum: rows from + k step, k from the first at or after the
  // year's start.
  std::int64_t k = 0;
  while (true) {
    const double first = from + static_cast<double>(k) * stepSeconds;
    if (!(first < to)) break;
    const int y = yearOf(first);
    const double end = std::min(to, yearStartSeconds(y + 1));
    std::int64_t last = k;  // the first row at or after `end`
    while (from + static_cast<double>(last) * stepSeconds < end) ++last;
    const YearNodes year = yearNodes(harmonics, y);
    const std::size_t before = heights.size();
    stepHeights(harmonics, &year, first, from + static_cast<double>(last) * stepSeconds - 0.5 * stepSeconds,
                stepSeconds, heights);
    k += static_cast<std::int64_t>(heights.size() - before);
    if (heights.size() == before) break;  // (cannot happen: the year holds `first`)
  }
  return heights;
}

}  // namespace zorval::model
