#include "tools/tides/search_query.h"

namespace zorval::tides {

std::vector<Listed> searchStations(Catalogue& catalogue, const SearchQuery& query) {
  std::vector<Listed> listed;
  if (query.latitude && query.longitude) {
    if (*query.latitude < -90 || *query.latitude > 90 || *query.longitude < -180 || *query.longitude > 180) {
      throw Failure("--near: latitude -90 to 90 and longitude -180 to 180");
    }
    const auto nearest = catalogue.nearest(*query.latitude, *query.longitude, query.count);
    std::vector<std::string> references;
    for (const auto& [station, km] : nearest) references.push_back(station->referenceSourceId);
    catalogue.findIds(references);
    for (const auto& [station, km] : nearest) listed.push_back({station, catalogue.reference(*station), km});
    return listed;
  }
  const std::vector<Match> matches = catalogue.search(query.text);
  std::vector<std::string> references;
  for (const Match& match : matches) references.push_back(match.station->referenceSourceId);
  catalogue.findIds(references);
  for (const Match& match : matches) listed.push_back({match.station, catalogue.reference(*match.station), -1.0});
  if (listed.empty()) throw Failure("no station matches \"" + query.text + "\"");
  return listed;
}

}  // namespace zorval::tides
