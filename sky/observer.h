// A place on the rotating Earth looking at a body of the Track: its altitude, the rate of it,
// and its hour angle.
#pragma once

#include "sky/sky.h"
#include "sky/track.h"

namespace zorval::sky {

struct Observer {
  double position[3];  // geocentric, terrestrial frame, au
  double up[3];        // unit normal of the ellipsoid
  double east[3];      // unit vector east
  double meridian[3];  // unit vector in the equator towards the place's meridian
  double cosLatitude;
  double sinLatitude;
};

//  makeObserver: the vectors of a place (WGS84).
Observer makeObserver(const Place& place);

// What the observer sees of a body at an instant.
struct Sight {
  double sinAltitude = 0.0;     // sine of the geometric altitude of the centre
  double sinAltitudeRate = 0.0; // its time derivative, per second
  double westOfMeridian = 0.0;  // the hour angle H as two components, au:
  double towardsMeridian = 0.0; // H = atan2(westOfMeridian, towardsMeridian), positive west
  double hourAngleRate = 0.0;   // dH/dt, radians per second
  double cosDeclination = 0.0;  // of the topocentric place
  double sinDeclination = 0.0;
  double distanceAu = 0.0;      // topocentric
};

//  earthRotation: the sine and cosine of the Earth's rotation angle at an instant (UT seconds
//  from 1970, UT1 = UTC).
void earthRotation(double utcSeconds, double& sinTheta, double& cosTheta);

//  look: the sight of a body from the observer at an instant (UT seconds).
//  Notes: the Earth's rotation angle is taken at UT1 = UTC; polar motion is neglected.
Sight look(const Track& track, Body body, const Observer& observer, double utcSeconds);

//  checkPlace, checkTime: kOk, or kBadPlace / kBadTime for what the functions of sky.h refuse.
int checkPlace(const Place& place);
int checkTime(double utcSeconds);

}  // namespace zorval::sky
