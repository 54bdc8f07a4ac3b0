/*
 * Answers a search in one of two ways: by position when both coordinates are given, otherwise by
 * the words of the text. Both ways filter by kind, pass the reference ids of the remaining
 * stations to findIds in one call, and only then ask for each station's reference. The text search
 * refuses an empty result.
 */
#include "forecast/search_query.h"

namespace zorval::tides {

std::vector<Listed> searchStations(Catalogue& catalogue, const SearchQuery& query) {
  std::vector<Listed> listed;
  if (query.latitude && query.longitude) {
    if (*query.latitude < -90 || *query.latitude > 90 || *query.longitude < -180 || *query.longitude > 180) {
      throw Failure("--near: latitude -90 to 90 and longitude -180 to 180");
    }
    // Of one kind: the nearest of every station, then the first `count` of that kind.
    auto nearest = catalogue.nearest(*query.latitude, *query.longitude, query.kind.empty() ? query.count : 1 << 30);
    // The cut to count has to follow the filter. With count 10 and kind "current", ten nearer tide
    // stations would otherwise take all ten places and leave nothing to list.
    if (!query.kind.empty()) {
      std::erase_if(nearest, [&](const auto& n) { return kindOf(*n.first) != query.kind; });
      if (nearest.size() > static_cast<std::size_t>(query.count)) nearest.resize(static_cast<std::size_t>(query.count));
    }
    std::vector<std::string> references;
    for (const auto& [station, km] : nearest) references.push_back(station->referenceSourceId);
    catalogue.findIds(references);
    for (const auto& [station, km] : nearest) listed.push_back({station, catalogue.reference(*station), km});
    return listed;
  }
  std::vector<Match> matches = catalogue.search(query.text);
  if (!query.kind.empty()) std::erase_if(matches, [&](const Match& m) { return kindOf(*m.station) != query.kind; });
  std::vector<std::string> references;
  for (const Match& match : matches) references.push_back(match.station->referenceSourceId);
  catalogue.findIds(references);
  for (const Match& match : matches) listed.push_back({match.station, catalogue.reference(*match.station), -1.0});
  if (listed.empty()) {
    throw Failure("no " + (query.kind.empty() ? std::string() : query.kind + " ") + "station matches \"" + query.text + "\"");
  }
  return listed;
}

}  // namespace zorval::tides
