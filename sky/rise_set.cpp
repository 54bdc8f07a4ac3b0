// Rising, setting and twilight: between two culminations of a body its altitude changes one
// way, so each line (the horizon, a twilight depth) is crossed there at most once. The search
// finds the culminations in turn, looks at which lines lie between their altitudes, and
// refines each crossing by Newton's method inside its bracket.
#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "sky/observer.h"
#include "sky/sky.h"
#include "sky/track.h"

namespace zorval::sky {

namespace {

// Standard refraction at the horizon, 34' (the value of almanacs since Newcomb).
constexpr double kHorizonRefraction = 34.0 / 60.0 * ERFA_DD2R;

// Radii: the sun's nominal radius (IAU 2015 Resolution B3, 695 700 km) and the moon's mean
// radius (IAU WGCCRE 2015, 1737.4 km), in au.
constexpr double kSunRadiusAu = 695700.0e3 / ERFA_DAU;
constexpr double kMoonRadiusAu = 1737.4e3 / ERFA_DAU;

// The mean intervals between two upper culminations: the solar day, and the lunar day of
// 24 h 50.47 min (the synodic month of 29.530589 days against the solar day).
constexpr double kSolarDaySeconds = ERFA_DAYSEC;
constexpr double kLunarDaySeconds = ERFA_DAYSEC * 29.530589 / 28.530589;

// The search stops refining once a step is below half a second, and after this many steps
// in any case (Newton's method converges in two or three; bisection halves 12 h to 1 s in 16).
constexpr double kToleranceSeconds = 0.5;
constexpr int kMaxSteps = 40;

// A line that a body crosses, with the events of crossing it upwards and downwards.
struct LineOf {
  Body body;
  Line line;
  double depth;         // radians below the horizon of the centre, before the semidiameter
  double radiusAu;      // the body's radius for the upper limb, 0 for the centre
  EventKind rising;
  EventKind setting;
};

constexpr std::array<LineOf, kLineCount> kLines = {{
    {Body::sun, Line::horizon, kHorizonRefraction, kSunRadiusAu, EventKind::sunrise, EventKind::sunset},
    {Body::sun, Line::civil, 6.0 * ERFA_DD2R, 0.0, EventKind::civilDawn, EventKind::civilDusk},
    {Body::sun, Line::nautical, 12.0 * ERFA_DD2R, 0.0, EventKind::nauticalDawn, EventKind::nauticalDusk},
    {Body::sun, Line::astronomical, 18.0 * ERFA_DD2R, 0.0, EventKind::astronomicalDawn,
     EventKind::astronomicalDusk},
    {Body::moon, Line::moonHorizon, kHorizonRefraction, kMoonRadiusAu, EventKind::moonrise,
     EventKind::moonset},
}};
static_assert(std::size(kLines) == kLineCount);

// How far the sight is above a line: the sine of the altitude less the line's sine (the limb
// on the line for a body with a radius): sin(-(depth + s)), s the semidiameter, sin s = R / d.
double above(const LineOf& line, const Sight& sight) {
  static const std::array<double, kLineCount> sinDepth = [] {
    std::array<double, kLineCount> out{};
    for (size_t i = 0; i < kLineCount; ++i) {
      out[i] = std::sin(kLines[i].depth);
    }
    return out;
  }();
  static const std::array<double, kLineCount> cosDepth = [] {
    std::array<double, kLineCount> out{};
    for (size_t i = 0; i < kLineCount; ++i) {
      out[i] = std::cos(kLines[i].depth);
    }
    return out;
  }();
  const size_t i = static_cast<size_t>(line.line);
  const double sinS = line.radiusAu / sight.distanceAu;
  const double cosS = std::sqrt(1.0 - sinS * sinS);
  return sight.sinAltitude + (sinDepth[i] * cosS + cosDepth[i] * sinS);
}

double hourAngle(const Sight& sight) {
  return std::atan2(sight.westOfMeridian, sight.towardsMeridian);
}

double wrapPi(double angle) {
  return angle - ERFA_D2PI * std::round(angle / ERFA_D2PI);
}

struct Culmination {
  double t;     // UT seconds
  bool upper;   // on the meridian above the pole (hour angle 0) or below it (hour angle pi)
  Sight sight;
};

class Search {
 public:
  Search(const Track& track, const Observer& observer, Body body)
      : track_(track), observer_(observer), body_(body),
        rate_(ERFA_D2PI / (body == Body::sun ? kSolarDaySeconds : kLunarDaySeconds)) {}

  Sight look(double t) const { return sky::look(track_, body_, observer_, t); }

  //  culminations: those from the last one at or before from to the first one at or after to.
  std::vector<Culmination> culminations(double from, double to) const {
    std::vector<Culmination> out;
    const double halfDay = ERFA_DPI / rate_;
    const Sight first = look(from);
    bool upper = hourAngle(first) >= 0.0;
    Culmination c = refine(from - (upper ? hourAngle(first) : hourAngle(first) + ERFA_DPI) / rate_, upper);
    if (c.t > from) {
      c = refine(c.t - halfDay, !upper);
    }
    out.push_back(c);
    // Bounded: one culmination each half lunar day at least, with room to spare.
    const size_t most = static_cast<size_t>((to - from) / (0.8 * halfDay)) + 4;
    // Each guess from the one before: the culmination of the same kind before it and the
    // length of the last cycle, which upper and lower culminations share.
    while (out.back().t < to && out.size() < most) {
      const Culmination& last = out.back();
      const size_t n = out.size();
      const double guess = n >= 3 ? out[n - 2].t + (out[n - 1].t - out[n - 3].t) : last.t + halfDay;
      Culmination next = refine(guess, !last.upper);
      // A step that did not move on (it cannot happen with a sane track) ends the walk.
      if (next.t <= last.t + 0.5 * halfDay) {
        break;
      }
      out.push_back(next);
    }
    return out;
  }

  //  crossing: the instant in (a, b) at which the body crosses the line, given that it is
  //  below the line at a and above it at b or the other way round.
  double crossing(const LineOf& line, const Culmination& a, const Culmination& b) const {
    // The first guess on the daily circle through the two culminations, as if the
    // declination held: sin h = A + B cos H, with A and B from the altitudes there.
    const Sight& upperSight = a.upper ? a.sight : b.sight;
    const Sight& lowerSight = a.upper ? b.sight : a.sight;
    const double middle = 0.5 * (upperSight.sinAltitude + lowerSight.sinAltitude);  // A
    const double half = 0.5 * (upperSight.sinAltitude - lowerSight.sinAltitude);    // B
    const double lineSin = upperSight.sinAltitude - above(line, upperSight);
    const double cosH = half > 0.0 ? std::clamp((lineSin - middle) / half, -1.0, 1.0) : 0.0;
    const double fromUpper = std::acos(cosH) / ERFA_DPI;  // of the way from the upper culmination
    const double w = a.upper ? fromUpper : 1.0 - fromUpper;
    const double span = b.t - a.t;

    // Newton's method from there, inside the bracket (a, b).
    double lowT = a.t;
    double highT = b.t;
    const bool belowAtA = above(line, a.sight) < 0.0;
    double x = std::clamp(a.t + w * span, lowT + 1.0, highT - 1.0);
    for (int step = 0; step < kMaxSteps; ++step) {
      const Sight s = look(x);
      const double f = above(line, s);
      if ((f < 0.0) == belowAtA) {
        lowT = x;
      } else {
        highT = x;
      }
      double next = s.sinAltitudeRate != 0.0 ? x - f / s.sinAltitudeRate : 0.5 * (lowT + highT);
      if (!(next > lowT && next < highT)) {
        next = 0.5 * (lowT + highT);
      } else {
        // The error left after a Newton step is about f'' dx^2 / (2 f'), with f'' from the
        // daily circle, -(sin h - A) rate^2: once below the tolerance the step is the answer.
        const double dx = next - x;
        const double left = std::fabs((s.sinAltitude - middle) * rate_ * rate_ * dx * dx /
                                      (2.0 * s.sinAltitudeRate));
        if (left < 0.4 * kToleranceSeconds) {
          return next;
        }
      }
      if (std::fabs(next - x) < kToleranceSeconds || highT - lowT < kToleranceSeconds) {
        return next;
      }
      x = next;
    }
    return x;
  }

 private:
  //  refine: the culmination nearest a guess, the true extreme of the altitude, which the
  //  changing declination moves off the meridian by seconds for the sun and up to minutes for
  //  the moon at high latitudes. Newton's method on the altitude's rate, after steps by the
  //  hour angle while the guess is more than an hour off; a sight within kNearSeconds of the
  //  answer is carried to it on the parabola of the altitude: at the extreme,
  //  sin h = sin h(t) + (t_extreme - t)/2 (d sin h/dt)(t).
  Culmination refine(double t, bool upper) const {
    constexpr double kNearSeconds = 30.0;
    constexpr double kFarSeconds = 3600.0;
    const double target = upper ? 0.0 : ERFA_DPI;
    // d2(sin h)/dt2 = -cos(lat) cos(dec) cos(H) rate^2 on the daily circle.
    const double sign = upper ? -1.0 : 1.0;
    Sight s = look(t);
    for (int step = 0; step < kMaxSteps; ++step) {
      const double rate = s.hourAngleRate > 0.1 * rate_ ? s.hourAngleRate : rate_;
      const double meridianT = t - wrapPi(hourAngle(s) - target) / rate;
      if (std::fabs(meridianT - t) > kFarSeconds) {
        t = meridianT;
        s = look(t);
        continue;
      }
      const double curvature = sign * observer_.cosLatitude * s.cosDeclination * rate * rate;
      const double extremeT = std::fabs(curvature) < 1e-14 ? meridianT : t - s.sinAltitudeRate / curvature;
      if (std::fabs(extremeT - meridianT) > kFarSeconds) {
        // No extreme near the meridian (a body near the pole of the sky at a place near the
        // Earth's pole): the meridian passage bounds the pieces as well as any instant.
        return {meridianT, upper, std::fabs(meridianT - t) < kNearSeconds ? s : look(meridianT)};
      }
      if (std::fabs(extremeT - t) < kNearSeconds) {
        s.sinAltitude += 0.5 * s.sinAltitudeRate * (extremeT - t);
        s.sinAltitudeRate = 0.0;
        return {extremeT, upper, s};
      }
      t = extremeT;
      s = look(t);
    }
    return {t, upper, s};
  }

  const Track& track_;
  const Observer& observer_;
  Body body_;
  double rate_;  // mean rate of the hour angle, radians per second
};

bool wants(Bodies bodies, Body body) {
  const int bit = body == Body::sun ? static_cast<int>(Bodies::sun) : static_cast<int>(Bodies::moon);
  return (static_cast<int>(bodies) & bit) != 0;
}

int checkAll(const Place& place, double from, double to) {
  if (checkPlace(place) != kOk) {
    return kBadPlace;
  }
  if (checkTime(from) != kOk || checkTime(to) != kOk) {
    return kBadTime;
  }
  if (!(to >= from) || to - from > kMaxSpanDays * ERFA_DAYSEC) {
    return kSpanTooLong;
  }
  return kOk;
}

// The events of a track's bodies in [from, to), and for each line the sight of it at from.
void search(const Track& track, const Observer& observer, double from, double to, Bodies bodies,
            std::vector<Event>& out, std::array<double, kLineCount>* aboveAtFrom) {
  std::vector<Event> sunEvents;
  std::vector<Event> moonEvents;
  for (const Body body : {Body::sun, Body::moon}) {
    if (!wants(bodies, body)) {
      continue;
    }
    const Search s(track, observer, body);
    if (aboveAtFrom != nullptr) {
      const Sight start = s.look(from);
      for (const LineOf& line : kLines) {
        if (line.body == body) {
          (*aboveAtFrom)[static_cast<size_t>(line.line)] = above(line, start);
        }
      }
    }
    const std::vector<Culmination> culminations = s.culminations(from, to);
    std::vector<Event>& list = body == Body::sun ? sunEvents : moonEvents;
    for (size_t i = 0; i + 1 < culminations.size(); ++i) {
      const Culmination& a = culminations[i];
      const Culmination& b = culminations[i + 1];
      // The lines in the order the body crosses them: the deepest first on the way up.
      for (size_t n = 0; n < kLineCount; ++n) {
        const LineOf& line = kLines[b.upper ? kLineCount - 1 - n : n];
        if (line.body != body) {
          continue;
        }
        const bool upAtA = above(line, a.sight) >= 0.0;
        const bool upAtB = above(line, b.sight) >= 0.0;
        if (upAtA == upAtB) {
          continue;
        }
        const double t = s.crossing(line, a, b);
        if (t >= from && t < to) {
          list.push_back({t, upAtB ? line.rising : line.setting});
        }
      }
    }
  }
  // Each body's events are in time order already (a refined crossing stays inside its bracket
  // and the lines are taken in the order they are crossed); a stable sort settles the rare
  // pair that rounding put out of order, at the cost of one pass otherwise.
  const auto earlier = [](const Event& x, const Event& y) { return x.utcSeconds < y.utcSeconds; };
  for (std::vector<Event>* list : {&sunEvents, &moonEvents}) {
    if (!std::is_sorted(list->begin(), list->end(), earlier)) {
      std::stable_sort(list->begin(), list->end(), earlier);
    }
  }
  out.resize(sunEvents.size() + moonEvents.size());
  std::merge(sunEvents.begin(), sunEvents.end(), moonEvents.begin(), moonEvents.end(), out.begin(), earlier);
}

Line lineOf(EventKind kind) {
  for (const LineOf& line : kLines) {
    if (line.rising == kind || line.setting == kind) {
      return line.line;
    }
  }
  return Line::horizon;
}

}  // namespace

int findEvents(const Place& place, double from, double to, Bodies bodies, std::vector<Event>& out) {
  out.clear();
  const int status = checkAll(place, from, to);
  if (status != kOk) {
    return status;
  }
  const Track track(from, to, bodies);
  const Observer observer = makeObserver(place);
  search(track, observer, from, to, bodies, out, nullptr);
  return kOk;
}

int findEventsAndPhases(const Place& place, double from, double to, Bodies bodies, std::vector<Event>& events,
                        std::vector<PhaseEvent>& phases) {
  events.clear();
  phases.clear();
  const int status = checkAll(place, from, to);
  if (status != kOk) {
    return status;
  }
  // The track's places do not depend on the interval it covers: one from the phases' start
  // serves both searches.
  const Track track(phasesTrackStart(from), to, Bodies::both);
  const Observer observer = makeObserver(place);
  search(track, observer, from, to, bodies, events, nullptr);
  phasesOnTrack(track, from, to, phases);
  return kOk;
}

int findDay(const Place& place, double dayStart, double dayEnd, DaySky& out) {
  out = DaySky{};
  const int status = checkAll(place, dayStart, dayEnd);
  if (status != kOk) {
    return status;
  }
  const Track track(dayStart, dayEnd, Bodies::both);
  const Observer observer = makeObserver(place);
  std::array<double, kLineCount> aboveAtStart{};
  search(track, observer, dayStart, dayEnd, Bodies::both, out.events, &aboveAtStart);
  for (size_t i = 0; i < kLineCount; ++i) {
    const bool crossed = std::any_of(out.events.begin(), out.events.end(), [i](const Event& e) {
      return static_cast<size_t>(lineOf(e.kind)) == i;
    });
    out.standing[i] = crossed ? Standing::crosses
                              : (aboveAtStart[i] >= 0.0 ? Standing::aboveAllDay : Standing::belowAllDay);
  }
  return kOk;
}

}  // namespace zorval::sky
