// The search command's work: the stations a text names, or the nearest to a position, as
// plain records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace zorval::tides {

struct SearchQuery {
  std::string text;  // words of a name; or
  std::optional<double> latitude, longitude;  // a position, degrees north and east
  int count = 10;    // how many of the nearest
  std::string kind;  // "tide" or "current": stations of that kind only; empty: every kind
};

// One station of a list, with its reference and, for a list of the nearest, its distance.
struct Listed {
  const Station* station = nullptr;
  const Station* reference = nullptr;  // null for a reference station, or when not listed
  double distanceKm = -1.0;            // below 0: no distance
};

// The stations, best first. Throws Failure (nothing found, a position out of range).
std::vector<Listed> searchStations(Catalogue& catalogue, const SearchQuery& query);

}  // namespace zorval::tides
