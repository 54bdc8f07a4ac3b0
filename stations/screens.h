// The selection screens one by one: the listing browser, the vicinity search and the
// details screen, with the pure steps they are built from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "engine/corrections.h"
#include "engine/units.h"
#include "stations/file_problems.h"
#include "catalogue/substation.h"

namespace zorval {

// --- Positions that name a station ---

// The position a selection answer names, when it is 1 to 300 and holds a station (a
// non-empty name); nothing otherwise. The value is rounded half to even first.
std::optional<std::int16_t> stationAt(const SubstationTable& table, double answer);

// The first position whose name is `name` exactly, if any (empty names never match).
std::optional<std::int16_t> findStationByName(const SubstationTable& table, std::string_view name);

// --- Listing browser ---

inline constexpr int kListingPageRows = 18;  // stations per page

// The latitude of the listing: sign, degrees in 2 columns, ":", minutes in 2 (6 columns);
// blanks when both are 0. 40, 5 gives "+40:05"; 0, -30 gives "- 0:30".
std::string latitudePieces(std::int16_t degrees, std::int16_t minutes);
// The longitude of the listing: the same with degrees in 3 columns (7 columns).
// -73, 59 gives "- 73:59"; 0, -30 gives "-  0:30".
std::string longitudePieces(std::int16_t degrees, std::int16_t minutes);

// Shows the paged listing from page 0. Returns the position selected with S, or nothing
// when the user left with X. Leaves printing set to the whole screen.
std::optional<std::int16_t> browseListing(Console& console, const SubstationTable& table);

// --- Vicinity search ---

// Degrees of an entry typed as degrees.minutes(seconds): 40.3 gives 40.5, 40.28 gives
// 40 + 28/60; minutes of 60 or more simply add up.
float entryDegrees(float entry);

// Whether a station lies strictly inside the box of half width w degrees of latitude (and
// w / cos(latitude) of longitude) around the user's position, across the date line too.
bool inSearchBox(float userLatitude, float userLongitude, float stationLatitude,
                 float stationLongitude, double halfWidth);

// Asks for the user's position and lists the stations near it. Returns the position
// selected, or nothing when nothing was near and the listing that followed was left with X.
std::optional<std::int16_t> searchVicinity(Console& console, const SubstationTable& table);

// --- Details screen ---

enum class DetailsAnswer {
  confirmed,  // y: predict for this station
  declined,   // n: back to the method menu
  exit,       // x: leave the selection
};

// Shows the details of a station and waits for y, n or x. Reads the region's notes file
// when the station has a note; a notes file that cannot be read goes to `problems`.
DetailsAnswer showDetails(Console& console, const SubstationEntry& entry, std::string_view stationName,
                          std::int16_t regionNumber, HeightUnit unit, SelectionFileProblems& problems,
                          StationCorrections& corrections);

// Waits for Y or N in either case, ignoring every other key; returns 'Y' or 'N'.
char waitYesNo(Console& console);

}  // namespace zorval
