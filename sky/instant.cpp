// The sky at an instant: the heights of the sun and the moon, the light, the moon's phase.
#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "sky/observer.h"
#include "sky/sky.h"
#include "sky/track.h"

namespace zorval::sky {

namespace {

constexpr double kHorizonRefraction = 34.0 / 60.0 * ERFA_DD2R;
constexpr double kSunRadiusAu = 695700.0e3 / ERFA_DAU;
constexpr double kMoonRadiusAu = 1737.4e3 / ERFA_DAU;

double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

//  moonPhase: the illuminated fraction and the elongation in longitude.
//  Given:    sun, moon   geocentric places (any one frame), au
//            pole        the ecliptic's north pole in the same frame, unit vector
//  Returned: illuminated fraction 0..1, and the moon's minus the sun's longitude, degrees
//  Reference: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), chapter 48, (48.2) and (48.3).
void moonPhase(const double sun[3], const double moon[3], const double pole[3], double& fraction,
               double& phaseDegrees) {
  const double r = std::sqrt(dot(sun, sun));
  const double d = std::sqrt(dot(moon, moon));
  const double cosElongation = dot(sun, moon) / (r * d);
  const double sinElongation = std::sqrt(std::max(0.0, 1.0 - cosElongation * cosElongation));
  const double phaseAngle = std::atan2(r * sinElongation, d - r * cosElongation);
  fraction = 0.5 * (1.0 + std::cos(phaseAngle));
  // The longitudes' difference: the angle between the projections on the ecliptic, signed by
  // the pole.
  double cross[3];
  eraPxp(const_cast<double*>(sun), const_cast<double*>(moon), cross);
  const double sinPart = dot(cross, pole);
  const double cosPart = dot(sun, moon) - dot(sun, pole) * dot(moon, pole);
  double degrees = std::atan2(sinPart, cosPart) * ERFA_DR2D;
  if (degrees < 0.0) {
    degrees += 360.0;
  }
  phaseDegrees = degrees;
}

}  // namespace

void eclipticPoleAt(double utc, double pole[3]) {
  // The ecliptic pole of date (Vondrak et al. 2011, good for millennia), into the frame of
  // the track's places.
  const Instant2 when = julianDates(utc);
  double poleGcrs[3];
  eraLtpecl(2000.0 + (when.tt1 - ERFA_DJ00 + when.tt2) / ERFA_DJY, poleGcrs);
  intermediateFromCelestial(when, poleGcrs, pole);
}

void moonPhaseAt(const Track& track, double utc, const double pole[3], double& fraction, double& phaseDegrees) {
  const Motion sunPlace = track.at(Body::sun, utc);
  const Motion moonPlace = track.at(Body::moon, utc);
  moonPhase(sunPlace.position, moonPlace.position, pole, fraction, phaseDegrees);
}

void moonPhaseAt(const Track& track, double utc, double& fraction, double& phaseDegrees) {
  double pole[3];
  eclipticPoleAt(utc, pole);
  moonPhaseAt(track, utc, pole, fraction, phaseDegrees);
}

int skyAt(const Place& place, double utc, Instant& out) {
  out = Instant{};
  if (checkPlace(place) != kOk) {
    return kBadPlace;
  }
  if (checkTime(utc) != kOk) {
    return kBadTime;
  }
  const Track track(utc, utc, Bodies::both);
  const Observer observer = makeObserver(place);
  const Sight sun = look(track, Body::sun, observer, utc);
  const Sight moon = look(track, Body::moon, observer, utc);
  const double sunAltitude = std::asin(sun.sinAltitude);
  const double moonAltitude = std::asin(moon.sinAltitude);
  out.sunAltitudeDegrees = sunAltitude * ERFA_DR2D;
  out.moonAltitudeDegrees = moonAltitude * ERFA_DR2D;
  out.sunUp = sunAltitude + std::asin(kSunRadiusAu / sun.distanceAu) >= -kHorizonRefraction;
  out.moonUp = moonAltitude + std::asin(kMoonRadiusAu / moon.distanceAu) >= -kHorizonRefraction;
  out.light = out.sunUp                         ? Light::day
              : out.sunAltitudeDegrees >= -6.0  ? Light::civilTwilight
              : out.sunAltitudeDegrees >= -12.0 ? Light::nauticalTwilight
              : out.sunAltitudeDegrees >= -18.0 ? Light::astronomicalTwilight
                                                : Light::night;

  moonPhaseAt(track, utc, out.moonIlluminated, out.moonPhaseDegrees);
  out.phase = static_cast<MoonPhase>(static_cast<int>(std::floor((out.moonPhaseDegrees + 22.5) / 45.0)) % 8);
  return kOk;
}

std::string_view eventName(EventKind kind) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "astronomical-dawn", "nautical-dawn", "civil-dawn", "sunrise", "sunset",
      "civil-dusk", "nautical-dusk", "astronomical-dusk", "moonrise", "moonset"};
  return kNames[static_cast<size_t>(kind)];
}

std::string_view lightName(Light light) {
  static constexpr std::array<std::string_view, 5> kNames = {
      "day", "civil twilight", "nautical twilight", "astronomical twilight", "night"};
  return kNames[static_cast<size_t>(light)];
}

std::string_view phaseName(MoonPhase phase) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "new moon", "waxing crescent", "first quarter", "waxing gibbous",
      "full moon", "waning gibbous", "third quarter", "waning crescent"};
  return kNames[static_cast<size_t>(phase)];
}

std::string_view statusText(int status) {
  switch (status) {
    case kOk: return "no error";
    case kBadPlace: return "the place is not on the Earth (latitude -90 to 90, longitude -360 to 360, height -1000 to 10000 m)";
    case kBadTime: return "the date is outside the years 1000 to 3999";
    case kSpanTooLong: return "the interval is longer than 4000 days or ends before it starts";
    default: return "unknown status";
  }
}

}  // namespace zorval::sky
