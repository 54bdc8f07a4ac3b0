// The principal phases of the moon: the instants at which the moon's apparent geocentric
// ecliptic longitude less the sun's passes 0, 90, 180 and 270 degrees.
#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sky/observer.h"
#include "sky/sky.h"
#include "sky/track.h"

namespace zorval::sky {

namespace {

// The elongation in longitude grows by 10.9 to 15.4 degrees a day (the moon's apsides make
// the spread): a step of a day holds at most one quarter's crossing, and stays inside the
// track's margin past the end.
constexpr double kStepSeconds = ERFA_DAYSEC;
static_assert(kStepSeconds <= Track::kMarginDays * ERFA_DAYSEC);
// The search stops when the crossing is bracketed to this, or the elongation is this near the
// phase (0.0005" of arc, a thousandth of a second of time).
constexpr double kResolutionSeconds = 0.5;
constexpr double kResolutionDegrees = 1.5e-7;

// The ecliptic pole of date at nodes 64 days apart on the same fixed grid (where the track takes
// its frames), and linearly between them. The pole moves by precession about 0.14" a day and by
// nutation, whose terms that bend between two nodes (half a year, a fortnight) leave a straight
// line by under 1"; a tilt of the pole moves the two longitudes alike but for the moon's latitude
// (under a tenth of it): the elongation stays within 0.1" of the exact pole's, a fifth of a
// second of time.
class PoleTrack {
 public:
  static constexpr double kStepSeconds = 64.0 * ERFA_DAYSEC;
  PoleTrack(double from, double to) : base_(std::floor(from / kStepSeconds) * kStepSeconds - kStepSeconds) {
    for (double t = base_; t <= to + 2.0 * kStepSeconds; t += kStepSeconds) {
      std::array<double, 3> p{};
      eclipticPoleAt(t, p.data());
      nodes_.push_back(p);
    }
  }
  void at(double utc, double pole[3]) const {
    const double x = (utc - base_) / kStepSeconds;
    const auto k = std::min(static_cast<std::size_t>(std::max(0.0, std::floor(x))), nodes_.size() - 2);
    const double u = x - static_cast<double>(k);
    double norm = 0.0;
    for (int i = 0; i < 3; ++i) {
      pole[i] = nodes_[k][static_cast<std::size_t>(i)] * (1.0 - u) + nodes_[k + 1][static_cast<std::size_t>(i)] * u;
      norm += pole[i] * pole[i];
    }
    norm = std::sqrt(norm);
    for (int i = 0; i < 3; ++i) pole[i] /= norm;
  }

 private:
  double base_;
  std::vector<std::array<double, 3>> nodes_;
};

double elongation(const Track& track, const PoleTrack& poles, double utc) {
  double fraction = 0.0, degrees = 0.0, pole[3];
  poles.at(utc, pole);
  moonPhaseAt(track, utc, pole, fraction, degrees);
  return degrees;
}

// The quarter (0 to 3) the elongation is in: [0, 90) is 0, ..., [270, 360) is 3.
int quarterOf(double degrees) { return static_cast<int>(std::floor(degrees / 90.0)) & 3; }

// The elongation less the phase's angle, reduced to -180 .. 180 degrees.
double pastPhase(double degrees, int phase) {
  return std::remainder(degrees - 90.0 * phase, 360.0);
}

}  // namespace

double phasesTrackStart(double fromUtc) { return std::floor(fromUtc / kStepSeconds) * kStepSeconds; }

void phasesOnTrack(const Track& track, double fromUtc, double toUtc, std::vector<PhaseEvent>& out) {
  out.clear();
  const double first = phasesTrackStart(fromUtc);
  const PoleTrack poles(first, toUtc);
  double a = first;
  int quarterA = quarterOf(elongation(track, poles, a));
  while (a < toUtc) {
    const double b = a + kStepSeconds;
    const int quarterB = quarterOf(elongation(track, poles, b));
    if (quarterB != quarterA) {
      // The phase entered is the quarter's lower bound: below it at lo, at or past it at hi.
      // Regula falsi with the Illinois rule (the elongation is smooth and nearly linear over a
      // day: a few steps), bisecting where a step would leave the bracket.
      double lo = a, hi = b;
      double fLo = pastPhase(elongation(track, poles, lo), quarterB);
      double fHi = pastPhase(elongation(track, poles, hi), quarterB);
      double at = 0.5 * (lo + hi);
      int side = 0;
      for (int k = 0; k < 60 && hi - lo > kResolutionSeconds; ++k) {
        double mid = fHi != fLo ? hi - fHi * (hi - lo) / (fHi - fLo) : 0.5 * (lo + hi);
        if (!(mid > lo && mid < hi)) mid = 0.5 * (lo + hi);
        const double f = pastPhase(elongation(track, poles, mid), quarterB);
        at = mid;
        if (std::fabs(f) < kResolutionDegrees) break;
        if (f < 0.0) {
          lo = mid;
          fLo = f;
          if (side == -1) fHi *= 0.5;
          side = -1;
        } else {
          hi = mid;
          fHi = f;
          if (side == 1) fLo *= 0.5;
          side = 1;
        }
        at = 0.5 * (lo + hi);
      }
      if (at >= fromUtc && at < toUtc) out.push_back({at, static_cast<PrincipalPhase>(quarterB)});
    }
    a = b;
    quarterA = quarterB;
  }
}

//  findMoonPhases: the principal phases in [from, to).
//  Given:    fromUtc, toUtc   double   seconds from 1970 UT, years 1000 to 3999, at most
//                                      kMaxSpanDays apart
//  Returned: out              the phases in time order (empty on an error)
//            status           kOk, kBadTime, kSpanTooLong
//  Notes:    The elongation is sampled at each 0 h UT, on the track's places (the same from any
//            track: its nodes and frames lie on fixed lattices) and an ecliptic pole
//            interpolated from nodes 64 days apart on another; each change of quarter is
//            bracketed and found by regula falsi to a thousandth of a second (or bisected to
//            half a second where that is slower). A phase is then the same, to the bit,
//            whatever the range. Accuracy is that of the track's places (ERFA's Moon98 and
//            Plan94): the moon's longitude to a few arcseconds, a few seconds of time.
//  Reference: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), chapter 49 (the definition).
int findMoonPhases(double fromUtc, double toUtc, std::vector<PhaseEvent>& out) {
  out.clear();
  if (checkTime(fromUtc) != kOk || checkTime(toUtc) != kOk) {
    return kBadTime;
  }
  if (!(toUtc >= fromUtc) || toUtc - fromUtc > kMaxSpanDays * ERFA_DAYSEC) {
    return kSpanTooLong;
  }
  const Track track(phasesTrackStart(fromUtc), toUtc, Bodies::both);
  phasesOnTrack(track, fromUtc, toUtc, out);
  return kOk;
}

std::string_view principalPhaseName(PrincipalPhase phase) {
  static constexpr std::array<std::string_view, 4> kNames = {"new moon", "first quarter", "full moon",
                                                             "third quarter"};
  return kNames[static_cast<std::size_t>(phase)];
}

}  // namespace zorval::sky
