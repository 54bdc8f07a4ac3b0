#include "sky/observer.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace zorval::sky {

namespace {

// The Earth's rotation rate, radians per second of UT1 (IERS Conventions 2010, 5.4.4:
// 1.00273781191135448 revolutions per UT1 day).
constexpr double kEarthRotationRate = ERFA_D2PI * 1.00273781191135448 / ERFA_DAYSEC;

double degreesToRadians(double degrees) {
  // Reduce first, so that 360 and -360 give exactly 0.
  return std::fmod(degrees, 360.0) * ERFA_DD2R;
}

}  // namespace

Observer makeObserver(const Place& place) {
  Observer o{};
  const double phi = degreesToRadians(place.latitudeDegrees);
  const double lambda = degreesToRadians(place.longitudeDegrees);
  double xyz[3] = {0.0, 0.0, 0.0};
  eraGd2gc(ERFA_WGS84, lambda, phi, place.heightMetres, xyz);
  for (int i = 0; i < 3; ++i) {
    o.position[i] = xyz[i] / ERFA_DAU;
  }
  const double sp = std::sin(phi);
  const double cp = std::cos(phi);
  const double sl = std::sin(lambda);
  const double cl = std::cos(lambda);
  o.up[0] = cp * cl;
  o.up[1] = cp * sl;
  o.up[2] = sp;
  o.east[0] = -sl;
  o.east[1] = cl;
  o.east[2] = 0.0;
  o.meridian[0] = cl;
  o.meridian[1] = sl;
  o.meridian[2] = 0.0;
  o.cosLatitude = cp;
  o.sinLatitude = sp;
  return o;
}

void earthRotation(double utcSeconds, double& sinTheta, double& cosTheta) {
  // ERA = 2 pi (0.7790572732640 + 1.00273781191135448 Tu), Tu = JD(UT1) - 2451545.0 (IERS
  // Conventions 2010, 5.4.4), with the whole days of Tu taken out before they are multiplied.
  constexpr double kJ2000UnixSeconds = 946728000.0;  // 2000-01-01 12:00 UT
  const double tu = (utcSeconds - kJ2000UnixSeconds) / ERFA_DAYSEC;
  const double whole = std::floor(tu);
  double turns = (tu - whole) + 0.7790572732640 + 0.00273781191135448 * tu;
  turns -= std::floor(turns);
  // The nearest quarter turn exactly, the rest within an eighth of a turn.
  const double quarters = std::round(turns * 4.0);
  const double rest = (turns - 0.25 * quarters) * ERFA_D2PI;
  const double s = std::sin(rest);
  const double c = std::cos(rest);
  switch (static_cast<int>(quarters) & 3) {
    case 0: sinTheta = s; cosTheta = c; break;
    case 1: sinTheta = c; cosTheta = -s; break;
    case 2: sinTheta = -s; cosTheta = -c; break;
    default: sinTheta = -c; cosTheta = s; break;
  }
}

Sight look(const Track& track, Body body, const Observer& o, double utcSeconds) {
  const Motion m = track.at(body, utcSeconds);
  double s = 0.0;
  double c = 0.0;
  earthRotation(utcSeconds, s, c);
  // Into the terrestrial frame, then from the place.
  const double gx = c * m.position[0] + s * m.position[1];
  const double gy = -s * m.position[0] + c * m.position[1];
  const double r[3] = {gx - o.position[0], gy - o.position[1], m.position[2] - o.position[2]};
  const double dr[3] = {c * m.velocity[0] + s * m.velocity[1] + kEarthRotationRate * gy,
                        -s * m.velocity[0] + c * m.velocity[1] - kEarthRotationRate * gx,
                        m.velocity[2]};
  const double rr = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  const double rho = std::sqrt(rr);
  const double u = r[0] * o.up[0] + r[1] * o.up[1] + r[2] * o.up[2];
  const double du = dr[0] * o.up[0] + dr[1] * o.up[1] + dr[2] * o.up[2];
  const double rdr = r[0] * dr[0] + r[1] * dr[1] + r[2] * dr[2];
  Sight out;
  out.distanceAu = rho;
  out.sinAltitude = u / rho;
  out.sinAltitudeRate = du / rho - u * rdr / (rr * rho);
  const double e = r[0] * o.east[0] + r[1] * o.east[1];
  const double n = r[0] * o.meridian[0] + r[1] * o.meridian[1];
  const double de = dr[0] * o.east[0] + dr[1] * o.east[1];
  const double dn = dr[0] * o.meridian[0] + dr[1] * o.meridian[1];
  out.westOfMeridian = -e;
  out.towardsMeridian = n;
  const double across = e * e + n * n;
  out.hourAngleRate = across > 0.0 ? (n * -de + e * dn) / across : 0.0;
  out.cosDeclination = std::sqrt(r[0] * r[0] + r[1] * r[1]) / rho;
  out.sinDeclination = r[2] / rho;
  return out;
}

int checkPlace(const Place& place) {
  const bool ok = std::isfinite(place.latitudeDegrees) && std::isfinite(place.longitudeDegrees) &&
                  std::isfinite(place.heightMetres) && std::fabs(place.latitudeDegrees) <= 90.0 &&
                  std::fabs(place.longitudeDegrees) <= 360.0 && place.heightMetres >= -1000.0 &&
                  place.heightMetres <= 10000.0;
  return ok ? kOk : kBadPlace;
}

int checkTime(double utcSeconds) {
  // 1000-01-01 and 4000-01-01 00:00 UT in seconds from 1970, and a week either side, for a
  // local day at either end of the years.
  constexpr double kFirst = -30610224000.0;
  constexpr double kEnd = 64060588800.0;
  constexpr double kWeek = 7.0 * ERFA_DAYSEC;
  const bool ok = std::isfinite(utcSeconds) && utcSeconds >= kFirst - kWeek && utcSeconds <= kEnd + kWeek;
  return ok ? kOk : kBadTime;
}

}  // namespace zorval::sky
