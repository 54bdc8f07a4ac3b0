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
// The track is laid from a multiple of 64 days since 1970 (its frames are 16 nodes of 4 days
// apart), and sampled from there: its nodes, its frames and the brackets are then the same
// whatever the range, and so is every phase found (to the bit).
constexpr double kGridSeconds = 64.0 * ERFA_DAYSEC;
// The bisection stops when the crossing is bracketed to this.
constexpr double kResolutionSeconds = 0.5;

double elongation(const Track& track, double utc) {
  double fraction = 0.0, degrees = 0.0;
  moonPhaseAt(track, utc, fraction, degrees);
  return degrees;
}

// The quarter (0 to 3) the elongation is in: [0, 90) is 0, ..., [270, 360) is 3.
int quarterOf(double degrees) { return static_cast<int>(std::floor(degrees / 90.0)) & 3; }

// The elongation less the phase's angle, reduced to -180 .. 180 degrees.
double pastPhase(double degrees, int phase) {
  return std::remainder(degrees - 90.0 * phase, 360.0);
}

}  // namespace

//  findMoonPhases: the principal phases in [from, to).
//  Given:    fromUtc, toUtc   double   seconds from 1970 UT, years 1000 to 3999, at most
//                                      kMaxSpanDays apart
//  Returned: out              the phases in time order (empty on an error)
//            status           kOk, kBadTime, kSpanTooLong
//  Notes:    The elongation is sampled once a day on a fixed grid; each change of quarter is
//            bracketed and bisected to half a second. Accuracy is that of the track's places (ERFA's Moon98
//            and Plan94): the moon's longitude to a few arcseconds, a few seconds of time.
//  Reference: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), chapter 49 (the definition).
int findMoonPhases(double fromUtc, double toUtc, std::vector<PhaseEvent>& out) {
  out.clear();
  if (checkTime(fromUtc) != kOk || checkTime(toUtc) != kOk) {
    return kBadTime;
  }
  if (!(toUtc >= fromUtc) || toUtc - fromUtc > kMaxSpanDays * ERFA_DAYSEC) {
    return kSpanTooLong;
  }
  const double gridFrom = std::floor(fromUtc / kGridSeconds) * kGridSeconds;
  const Track track(gridFrom, toUtc, Bodies::both);
  double a = gridFrom;
  int quarterA = quarterOf(elongation(track, a));
  while (a < toUtc) {
    const double b = a + kStepSeconds;
    const int quarterB = quarterOf(elongation(track, b));
    if (quarterB != quarterA) {
      // The phase entered is the quarter's lower bound: below it at lo, at or past it at hi.
      double lo = a, hi = b;
      while (hi - lo > kResolutionSeconds) {
        const double mid = 0.5 * (lo + hi);
        (pastPhase(elongation(track, mid), quarterB) < 0.0 ? lo : hi) = mid;
      }
      const double at = 0.5 * (lo + hi);
      if (at >= fromUtc && at < toUtc) out.push_back({at, static_cast<PrincipalPhase>(quarterB)});
    }
    a = b;
    quarterA = quarterB;
  }
  return kOk;
}

std::string_view principalPhaseName(PrincipalPhase phase) {
  static constexpr std::array<std::string_view, 4> kNames = {"new moon", "first quarter", "full moon",
                                                             "third quarter"};
  return kNames[static_cast<std::size_t>(phase)];
}

}  // namespace zorval::sky
