// Extremes, level crossings and even steps of the harmonic sum.
#include "model/events.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>

namespace zorval::model {
namespace {

constexpr double kSecondsPerHour = 3600.0;
// Newton's method stops when its step is below this many hours (0.4 milliseconds).
constexpr double kRootToleranceHours = 1e-7;
constexpr int kMostIterations = 60;
// A Newton step from the cubic's root longer than this (hours, 36 s) means the cubic was a poor
// guide: the safeguarded search takes over.
constexpr double kNewtonStepLimitHours = 0.01;
// A first step longer than this (hours, 18 s) is followed by another: after a shorter one the
// time is right to its square times the rate's curvature over its slope, under 0.1 s.
constexpr double kSecondStepHours = 5e-3;
constexpr int kStepsPerDay = static_cast<int>(kHoursPerDay / kSearchStepHours);
static_assert(kStepsPerDay * kSearchStepHours == kHoursPerDay);



// The day terms at any instant, recomputed only when the day changes (moving on a day, the
// boundary the two days share is computed once).
class DayCursor {
 public:
  explicit DayCursor(const Harmonics& harmonics) : harmonics_(harmonics) {}
  const DayTerms& at(std::int64_t day) {
    if (!valid_ || terms_.day != day) {
      BoundaryTerms start = valid_ && end_.day == day ? std::move(end_) : boundaryTerms(harmonics_, dayBoundary(day));
      end_ = boundaryTerms(harmonics_, dayBoundary(day + 1));
      terms_ = dayTerms(harmonics_, start, end_);
      valid_ = true;
    }
    return terms_;
  }
  Level levelAt(double unixSeconds) {
    const std::int64_t day = dayOf(unixSeconds);
    return evaluate(at(day), (unixSeconds - static_cast<double>(day) * kSecondsPerDay) / kSecondsPerHour);
  }

 private:
  const Harmonics& harmonics_;
  DayTerms terms_;
  BoundaryTerms end_;
  bool valid_ = false;
};

// The root of f in [lo, hi] where f(lo) and f(hi) differ in sign: Newton's method from the
// secant point, falling back to bisection whenever a step leaves the bracket.
// valueAndSlope(tau) returns {f, f'}.
template <typename F>
double refineRoot(double lo, double hi, double fLo, double fHi, F valueAndSlope) {
  if (fLo == 0.0) return lo;
  if (fHi == 0.0) return hi;
  double tau = lo + (hi - lo) * fLo / (fLo - fHi);
  if (!(tau > lo && tau < hi)) tau = 0.5 * (lo + hi);
  for (int k = 0; k < kMostIterations; ++k) {
    const auto [f, slope] = valueAndSlope(tau);
    if (f == 0.0) return tau;
    if ((f > 0.0) == (fLo > 0.0)) {
      lo = tau;
    } else {
      hi = tau;
    }
    double next = slope != 0.0 ? tau - f / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double step = std::fabs(next - tau);
    tau = next;
    if (step < kRootToleranceHours || hi - lo < kRootToleranceHours) break;
  }
  return tau;
}

// The rate at the grid points of one day with its own terms, tau = -0.5, 0, 0.5, ... 24.5
// (rates[j] at tau = (j - 1) h; the points beyond the day serve the cubics of its first and
// last steps). Each term's sine runs by the recurrence sin(x + (j+1)t) = 2 cos t sin(x + jt)
// - sin(x + (j-1)t), from exact values at the day's start: a multiply and a subtraction a term
// and a step. The amplitude's own slow change (f over the day) is left out of the rate, a part
// in 1e5 of it: the samples only find the steps that hold an event and a first estimate of it.
constexpr int kRatesPerDay = kStepsPerDay + 3;

void sampleDay(const DayTerms& d, std::vector<double>& rates) {
  const std::size_t n = d.phase.size();
  std::vector<double> previous(n), current(n), twoCos(n), aw(n), awDot(n);
  const double tau0 = -kSearchStepHours;
  for (std::size_t k = 0; k < n; ++k) {
    const double step = d.speed[k] * kSearchStepHours;
    previous[k] = std::sin(d.phase[k] + d.speed[k] * tau0 - step);
    current[k] = std::sin(d.phase[k] + d.speed[k] * tau0);
    twoCos[k] = 2.0 * std::cos(step);
    aw[k] = d.amplitude[k] * d.speed[k];
    awDot[k] = d.amplitudeRate[k] * d.speed[k];
  }
  rates.resize(kRatesPerDay);
  for (int j = 0; j < kRatesPerDay; ++j) {
    const double tau = tau0 + j * kSearchStepHours;
    double rate = 0.0;
#pragma omp simd reduction(+ : rate)
    for (std::size_t k = 0; k < n; ++k) {
      rate -= (aw[k] + awDot[k] * tau) * current[k];
      const double next = twoCos[k] * current[k] - previous[k];
      previous[k] = current[k];
      current[k] = next;
    }
    rates[static_cast<std::size_t>(j)] = rate;
  }
}

// The root in [0, 1] of the cubic Hermite interpolant of p(0) = p0, p'(0) = m0, p(1) = p1,
// p'(1) = m1 (p0 and p1 of opposite signs or one of them zero): Newton on the cubic from the
// secant point, kept inside the bracket.
double hermiteRoot(double p0, double m0, double p1, double m1) {
  if (p0 == 0.0) return 0.0;
  if (p1 == 0.0) return 1.0;
  // p(x) = p0 + m0 x + c x^2 + e x^3
  const double c = 3.0 * (p1 - p0) - 2.0 * m0 - m1;
  const double e = 2.0 * (p0 - p1) + m0 + m1;
  double lo = 0.0, hi = 1.0;
  double x = p0 / (p0 - p1);
  for (int k = 0; k < 30; ++k) {
    const double v = p0 + x * (m0 + x * (c + x * e));
    if ((v > 0.0) == (p0 > 0.0)) lo = x; else hi = x;
    const double slope = m0 + x * (2.0 * c + 3.0 * x * e);
    double next = slope != 0.0 ? x - v / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - x) < 1e-12) return next;
    x = next;
  }
  return x;
}

// Whether the cubic Hermite interpolant of p0, m0, p1, m1 on [0, 1] (p0 and p1 of one sign)
// comes within a margin of zero at its turning points: 5 % of the end values plus 1e-3.
bool cubicMayReachZero(double p0, double m0, double p1, double m1) {
  const double margin = 0.05 * (std::fabs(p0) + std::fabs(p1)) + 1e-3;
  // First a bound: p(x) = (1 - x) p0 + x p1 + x (1 - x) [(1 - x)(m0 - D) - x (m1 - D)] with
  // D = p1 - p0, whose last term is at most a quarter of max |m - D| in size.
  const double D = p1 - p0;
  const double dip = 0.25 * std::max(std::fabs(m0 - D), std::fabs(m1 - D));
  if (std::min(std::fabs(p0), std::fabs(p1)) - dip > margin) return false;
  const double c = 3.0 * (p1 - p0) - 2.0 * m0 - m1;
  const double e = 2.0 * (p0 - p1) + m0 + m1;
  // p'(x) = m0 + 2c x + 3e x^2 = 0
  double roots[2];
  int n = 0;
  if (std::fabs(e) < 1e-300) {
    if (c != 0.0) roots[n++] = -m0 / (2.0 * c);
  } else {
    const double disc = c * c - 3.0 * e * m0;
    if (disc >= 0.0) {
      const double r = std::sqrt(disc);
      roots[n++] = (-c + r) / (3.0 * e);
      roots[n++] = (-c - r) / (3.0 * e);
    }
  }
  for (int k = 0; k < n; ++k) {
    const double x = roots[k];
    if (!(x >= 0.0 && x <= 1.0)) continue;
    const double v = p0 + x * (m0 + x * (c + x * e));
    if ((p0 > 0.0 ? v : -v) < margin) return true;
  }
  return false;
}

// The rate's sign as the search counts it: positive, or not (an exact zero counts with the
// negative side, so a root falling on a grid point is seen by exactly one step).
bool rising(double rate) { return rate > 0.0; }

// One step of the grid: its start, the rates at the point before it, its ends and the point
// after it (the day's own), and the rate its end counts with for the sign (at midnight the next
// day's first sample, so that every grid point has one value).
struct Step {
  double tau = 0.0;                       // hours after 0 h of the step's day
  double before = 0.0, start = 0.0, end = 0.0, after = 0.0;  // metres per hour
  double endForSign = 0.0;
};

// The extremes in one step, refined with the terms of day `d`.
void extremesBetween(const DayTerms& d, const Step& g, std::vector<Extreme>& out) {
  const double dayStart = static_cast<double>(d.day) * kSecondsPerDay;
  const double h = kSearchStepHours;
  const double lo = g.tau, hi = g.tau + h;
  auto rateAndAcceleration = [&d](double tau) {
    const Level l = evaluate(d, tau);
    return std::pair<double, double>{l.rate, l.acceleration};
  };
  auto emit = [&](double a, double b, double rA, double rB) {
    const double tau = refineRoot(a, b, rA, rB, rateAndAcceleration);
    const Level l = evaluate(d, tau);
    out.push_back({dayStart + tau * kSecondsPerHour, l.height, rising(rA)});
  };
  // The cubic through the four rates, as values and slopes (per step) at the step's ends.
  const double r0 = g.start, r1 = g.end;
  const double m0 = (-2.0 * g.before - 3.0 * g.start + 6.0 * g.end - g.after) / 6.0;
  const double m1 = (g.before - 6.0 * g.start + 3.0 * g.end + 2.0 * g.after) / 6.0;
  if (rising(r0) != rising(g.endForSign)) {
    // The cubic's root (within seconds), then Newton on the exact sum.
    const double estimate = lo + h * hermiteRoot(r0, m0, r1 != 0.0 && rising(r1) == rising(r0) ? -r0 * 1e-12 : r1, m1);
    Level l = evaluate(d, estimate);
    double step = l.acceleration != 0.0 ? -l.rate / l.acceleration : 0.0;
    double tau = estimate + step;
    if (std::fabs(step) > kNewtonStepLimitHours || !(tau >= lo && tau <= hi)) {
      emit(lo, hi, r0, g.endForSign);  // an awkward step: the safeguarded search
      return;
    }
    for (int k = 0; k < 2 && std::fabs(step) > kSecondStepHours; ++k) {
      // A step this long leaves an error of its square: take another.
      l = evaluate(d, tau);
      step = l.acceleration != 0.0 ? -l.rate / l.acceleration : 0.0;
      if (std::fabs(step) < kNewtonStepLimitHours && tau + step >= lo && tau + step <= hi) {
        tau += step;
      } else {
        step = 0.0;
      }
    }
    const double height = l.height + step * (l.rate + 0.5 * l.acceleration * step);
    out.push_back({dayStart + tau * kSecondsPerHour, height, rising(r0)});
    return;
  }
  // No change of sign: where the cubic turns near zero inside the step (its error is far below
  // the margin), two extremes may lie on either side of its turning point.
  if (!cubicMayReachZero(r0, m0, r1, m1)) return;
  auto accelerationAndJerk = [&d](double tau) {
    const double dt = 1e-4;  // hours: the jerk by a central difference is ample for Newton
    const double q = evaluate(d, tau).acceleration;
    const double jerk = (evaluate(d, tau + dt).acceleration - evaluate(d, tau - dt).acceleration) / (2 * dt);
    return std::pair<double, double>{q, jerk};
  };
  const double q0 = evaluate(d, lo).acceleration, q1 = evaluate(d, hi).acceleration;
  if ((q0 > 0.0) == (q1 > 0.0)) return;
  const double tm = refineRoot(lo, hi, q0, q1, accelerationAndJerk);
  const double rm = evaluate(d, tm).rate;
  if (rising(rm) != rising(r0)) {
    emit(lo, tm, r0, rm);
    emit(tm, hi, rm, g.endForSign);
  }
}

// A crossing of `level` between two neighbouring extremes (the height monotonic between them),
// seconds since 1970: from the instant a half cosine through the two would cross, Newton's steps
// on the exact sum until one is under a second (the time then right to milliseconds). The start
// (the extremes alone) is the same from any range that holds both, so is the crossing. Returns
// the first extreme's time when a step fails (a zero rate, or a step out of the stretch), for the
// caller's safeguarded search.
double crossingBetweenExtremes(DayCursor& cursor, double ta, double tb, double ha, double hb, double level) {
  const double x = (level - ha) / (hb - ha);  // in (0, 1)
  double t = ta + (tb - ta) * std::acos(1.0 - 2.0 * x) / std::numbers::pi;
  constexpr double kLastStepSeconds = 1.0;
  for (int k = 0; k < 6; ++k) {
    const Level l = cursor.levelAt(t);
    if (l.rate == 0.0) return ta;
    const double step = -(l.height - level) / l.rate * kSecondsPerHour;
    if (!(t + step > ta && t + step < tb)) return ta;
    t += step;
    if (std::fabs(step) < kLastStepSeconds) return t;
  }
  return ta;
}

}  // namespace

std::vector<Extreme> findExtremes(const Harmonics& harmonics, double from, double to) {
  std::vector<Extreme> found;
  if (!(to > from)) return found;
  // One sequence of grid points, every half hour: a day's steps from 0 h to 24 h with its own
  // terms, the step across midnight taking the next day's first rate for its sign. The scan
  // starts a day early so that an event at the range's first instant is seen whatever the start.
  std::vector<double> rates, previousRates;
  DayTerms previousTerms;
  bool havePrevious = false;
  auto keep = [&](std::size_t before) {
    std::size_t kept = before;
    for (std::size_t k = before; k < found.size(); ++k) {
      if (found[k].time >= from && found[k].time < to) found[kept++] = found[k];
    }
    found.resize(kept);
  };
  // rates[j] is at tau = (j - 1) h: the step starting at grid point i uses rates[i .. i + 3].
  auto stepAt = [](const std::vector<double>& r, int i, double endForSign) {
    const std::size_t k = static_cast<std::size_t>(i);
    return Step{i * kSearchStepHours, r[k], r[k + 1], r[k + 2], r[k + 3], endForSign};
  };
  const std::int64_t last = dayOf(to) + 1;
  BoundaryTerms start = boundaryTerms(harmonics, dayBoundary(dayOf(from) - 1));
  for (std::int64_t day = dayOf(from) - 1; day <= last; ++day) {
    BoundaryTerms end = boundaryTerms(harmonics, dayBoundary(day + 1));
    DayTerms d = dayTerms(harmonics, start, end);
    start = std::move(end);
    sampleDay(d, rates);
    if (havePrevious) {
      // The previous day's last step, ending at this day's first grid point.
      const std::size_t before = found.size();
      extremesBetween(previousTerms, stepAt(previousRates, kStepsPerDay - 1, rates[1]), found);
      keep(before);
    }
    if (day == last) break;
    for (int i = 0; i + 1 < kStepsPerDay; ++i) {
      const std::size_t before = found.size();
      extremesBetween(d, stepAt(rates, i, rates[static_cast<std::size_t>(i + 2)]), found);
      keep(before);
    }
    previousRates.swap(rates);
    previousTerms = std::move(d);
    havePrevious = true;
  }
  return found;
}

std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, double from, double to) {
  if (!(to > from)) return {};
  return findCrossings(harmonics, level, findExtremes(harmonics, from, to), from, to);
}

std::vector<Crossing> findCrossings(const Harmonics& harmonics, double level, const std::vector<Extreme>& extremes,
                                    double from, double to) {
  std::vector<Crossing> found;
  if (!(to > from)) return found;
  DayCursor cursor(harmonics);
  // The monotonic stretches: from, each extreme, to.
  struct Point {
    double time;
    double height;
  };
  std::vector<Point> points;
  points.push_back({from, cursor.levelAt(from).height});
  for (const Extreme& e : extremes) points.push_back({e.time, e.height});
  points.push_back({to, cursor.levelAt(to).height});
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const Point& a = points[k];
    const Point& b = points[k + 1];
    const double da = a.height - level, db = b.height - level;
    // A crossing at a stretch's start belongs to it; one exactly at `to` is outside the range.
    if (!((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0) || (da == 0.0 && db != 0.0))) continue;
    double t = a.time;
    if (da != 0.0) {
      // Between two extremes the quick way; from `from` or to `to` (and where it fails) the
      // safeguarded search.
      if (k > 0 && k + 2 < points.size()) t = crossingBetweenExtremes(cursor, a.time, b.time, a.height, b.height, level);
      if (t == a.time) {
        // Newton on height - level in seconds from a.time.
        auto valueAndSlope = [&](double seconds) {
          const Level l = cursor.levelAt(a.time + seconds);
          return std::pair<double, double>{l.height - level, l.rate / kSecondsPerHour};
        };
        t = a.time + refineRoot(0.0, b.time - a.time, da, db, valueAndSlope);
      }
    }
    if (t >= from && t < to) found.push_back({t, db > da});
  }
  return found;
}

std::vector<double> heightsAtSteps(const Harmonics& harmonics, double from, double to, double stepSeconds) {
  std::vector<double> heights;
  if (!(stepSeconds > 0.0) || !(to > from)) return heights;
  // Day by day: exact cosines at the day's first two steps, then cos(x + (j+1)t) = 2 cos t
  // cos(x + jt) - cos(x + (j-1)t), a multiply and a subtraction a term and a step.
  const double stepHours = stepSeconds / kSecondsPerHour;
  std::int64_t k = 0;
  std::vector<double> previous, current, twoCos;
  std::int64_t day = dayOf(from);
  BoundaryTerms start = boundaryTerms(harmonics, dayBoundary(day));
  while (true) {
    const double first = from + static_cast<double>(k) * stepSeconds;
    if (!(first < to)) break;
    while (dayOf(first) > day) {
      ++day;
      start = boundaryTerms(harmonics, dayBoundary(day));
    }
    BoundaryTerms end = boundaryTerms(harmonics, dayBoundary(day + 1));
    const DayTerms d = dayTerms(harmonics, start, end);
    const double dayStart = static_cast<double>(day) * kSecondsPerDay;
    const double dayEnd = std::min(dayStart + kSecondsPerDay, to);
    const double tau0 = (first - dayStart) / kSecondsPerHour;
    const std::size_t n = d.phase.size();
    previous.resize(n);
    current.resize(n);
    twoCos.resize(n);
    for (std::size_t m = 0; m < n; ++m) {
      const double x = d.phase[m] + d.speed[m] * tau0;
      const double t = d.speed[m] * stepHours;
      current[m] = std::cos(x);
      previous[m] = std::cos(x - t);
      twoCos[m] = 2.0 * std::cos(t);
    }
    for (std::int64_t j = 0;; ++j) {
      const double t = from + static_cast<double>(k) * stepSeconds;
      if (!(t < dayEnd)) break;
      const double tau = tau0 + static_cast<double>(j) * stepHours;
      double height = d.meanLevel;
#pragma omp simd reduction(+ : height)
      for (std::size_t m = 0; m < n; ++m) {
        height += (d.amplitude[m] + d.amplitudeRate[m] * tau) * current[m];
        const double next = twoCos[m] * current[m] - previous[m];
        previous[m] = current[m];
        current[m] = next;
      }
      heights.push_back(height);
      ++k;
    }
    ++day;
    start = std::move(end);
  }
  return heights;
}

}  // namespace zorval::model
