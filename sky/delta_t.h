// Delta T: Terrestrial Time minus Universal Time, the clock the ephemerides run on minus the
// Earth's rotation that rising and setting follow.
#pragma once

namespace zorval::sky {

//  deltaTSeconds: TT - UT at an instant.
//
//  Given:    year   double   decimal year, e.g. 2026.5 for the middle of 2026
//  Returned: seconds (TT - UT)
//
//  Notes: the polynomials of Espenak and Meeus, fitted to the values of Morrison and Stephenson
//  (2004) before 1950 and to observation after; from 2150 the parabola -20 + 32 u^2,
//  u = (year - 1820) / 100. The uncertainty is about 55 s at the year 1000, a second over
//  1900-2025, and grows without bound in the future (some minutes by 2500, hours by 4000):
//  the Earth's rotation cannot be predicted.
//
//  Reference: F. Espenak and J. Meeus, Five Millennium Canon of Solar Eclipses: -1999 to +3000,
//  NASA TP-2006-214141 (2006), section 2.6.
double deltaTSeconds(double year);

}  // namespace zorval::sky
