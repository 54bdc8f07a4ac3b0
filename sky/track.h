// The apparent places of the sun and the moon over an interval, from ERFA at nodes a few days
// apart and interpolated between them. The search for rising and setting asks for hundreds of
// positions a day; ERFA's series are evaluated once a node.
#pragma once

#include <vector>

#include "sky/sky.h"

namespace zorval::sky {

enum class Body : unsigned char { sun, moon };

// A geocentric apparent place (light time and annual aberration applied) in the celestial
// intermediate system of date (CIRS), with its rate.
struct Motion {
  double position[3];    // au
  double velocity[3];    // au per second
};

// The time arguments of an instant.
struct Instant2 {
  double ut1 = 0.0, ut2 = 0.0;  // Julian date UT in two parts
  double tt1 = 0.0, tt2 = 0.0;  // Julian date TT in two parts
};

//  julianDates: the Julian dates of an instant given in seconds from 1970-01-01 00:00 UT.
//  Notes: UT1 is taken as UTC; TT = UT + delta T (delta_t.h).
Instant2 julianDates(double utcSeconds);

//  intermediateFromCelestial: a GCRS vector in the CIRS of an instant (IAU 2006/2000B).
void intermediateFromCelestial(const Instant2& when, const double in[3], double out[3]);

class Track {
 public:
  //  Track: the places of the bodies asked for, from fromUtc - kMarginDays to toUtc + kMarginDays.
  //  Given:    fromUtc, toUtc   double   seconds from 1970 UT, toUtc - fromUtc <= kMaxSpanDays days
  //            bodies           which bodies to prepare (the others are not computed)
  Track(double fromUtc, double toUtc, Bodies bodies);

  //  at: the place of a body at an instant inside the interval (outside it, the nearest
  //  interval's polynomial is extended).
  Motion at(Body body, double utcSeconds) const;

  static constexpr double kMarginDays = 2.0;

 private:
  // The interpolating polynomial of one interval between nodes, per coordinate: the Newton
  // form of the Hermite interpolant through the positions and velocities of four nodes.
  struct Piece {
    double c[8][3];
  };
  double base_ = 0.0;       // UT seconds of node 0
  int pieceCount_ = 0;      // intervals 1 .. pieceCount_, piece i from node i to node i + 1
  std::vector<Piece> sun_;  // index i - 1 for interval i
  std::vector<Piece> moon_;
};

//  moonPhaseAt: the moon's illuminated fraction (0 to 1) and its apparent ecliptic longitude of
//  date less the sun's (degrees, 0 to 360), both geocentric, at an instant inside the track.
void moonPhaseAt(const Track& track, double utcSeconds, double& fraction, double& phaseDegrees);

//  phasesTrackStart: where a track for the phases in a range must begin (the 0 h UT at or
//  before its start); phasesOnTrack: the principal phases in [from, to) on such a track (both
//  bodies), as findMoonPhases gives them.
double phasesTrackStart(double fromUtc);
void phasesOnTrack(const Track& track, double fromUtc, double toUtc, std::vector<PhaseEvent>& out);

//  eclipticPoleAt: the ecliptic's north pole of date (Vondrak et al. 2011) in the CIRS of the
//  instant, the frame of the track's places; a unit vector.
void eclipticPoleAt(double utcSeconds, double pole[3]);

//  moonPhaseAt with the ecliptic pole given (eclipticPoleAt's, or one interpolated from it): the
//  same without the pole's precession and nutation at the instant, most of the cost.
void moonPhaseAt(const Track& track, double utcSeconds, const double pole[3], double& fraction,
                 double& phaseDegrees);

}  // namespace zorval::sky
