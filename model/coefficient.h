// The French tide coefficient, as the French hydrographic service defines it: for each high
// water at Brest, the range of the semidiurnal tide alone (the sum of Brest's semidiurnal
// constituents, species 2, with their node factors) from that high water to the mean of the low
// waters on either side, against the mean range of the equinoctial spring tides at Brest, taken
// as 6.1 m (twice Brest's unit of height, 3.05 m): 100 x range / 6.1, a whole number, about 20 at
// the smallest neaps and 120 at the greatest springs. The French Atlantic and Channel coasts use
// Brest's coefficient for their own high waters: each takes the coefficient of the Brest high
// water it follows, by the lag of its semidiurnal tide behind Brest's (its M2 phase less Brest's).
#pragma once

#include <optional>
#include <vector>

#include "model/station_file.h"

namespace zorval::model {

// The station the coefficient is computed at, as the catalogue names it.
inline constexpr const char* kCoefficientStationId = "ticon/brest-822-fra-uhslc_fd";
// The mean equinoctial spring range at Brest (metres): coefficient 100.
inline constexpr double kBrestSpringRangeMetres = 6.1;

// A semidiurnal high water at Brest and its coefficient.
struct CoefficientTide {
  double time = 0.0;        // seconds since 1970-01-01 UTC (of the semidiurnal sum's high water)
  double range = 0.0;       // the semidiurnal range, metres
  int coefficient = 0;      // 100 x range / 6.1, rounded
};

// Brest's semidiurnal constants: the station's terms of species 2 (none when it has no M2).
Harmonics semidiurnalPart(const Harmonics& harmonics);

// Every semidiurnal high water at Brest in [from, to) with its coefficient.
// Given:    brest     Brest's station file (its harmonic constants)
//           from, to  seconds since 1970-01-01 UTC
std::vector<CoefficientTide> brestCoefficients(const StationFile& brest, double from, double to);

// Whether a station's tides take Brest's coefficient: a tide station with its own constants
// (M2 among them) in France on the Atlantic, Channel or North Sea coast (43 N to 51.5 N, west of
// 2.6 E: the Mediterranean coast is east of 3 E, and Corsica's and the overseas stations fall
// outside).
bool usesBrestCoefficient(const StationFile& station);

// The hours a station's semidiurnal tide follows Brest's: the difference of their M2 phases,
// taken between -3 and +9.3 hours (Dunkerque, the farthest up the Channel, follows by about 8).
// nullopt when either lacks M2.
std::optional<double> hoursAfterBrest(const Harmonics& station, const Harmonics& brest);

// The coefficient of each of a station's high waters (seconds since 1970 UTC, in time order):
// that of the Brest high water nearest to the time less the station's lag, or nullopt where no
// Brest high water is within 3 hours of it.
std::vector<std::optional<int>> coefficientsOf(const std::vector<double>& highWaters, double hoursAfterBrest,
                                               const StationFile& brest);

}  // namespace zorval::model
