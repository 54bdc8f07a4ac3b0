// A program of someone else's that links the installed libraries: Seattle's next high water
// after an instant, the station found by name in the catalogue and predicted by the model.
//
//   next_high DATA_FOLDER [SECONDS_SINCE_1970]     (default now)
//
// One line: "Seattle (noaa/9447130): next high 2027-01-04T12:29Z 11.40 ft above MLLW".
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "model/query.h"
#include "model/station_file.h"

namespace {

zorval::model::StationFile readStation(const zorval::tides::Catalogue& catalogue, const zorval::tides::Station& station) {
  const zorval::model::StationRead read = zorval::model::readStationFile(catalogue.stationFilePath(station).string());
  if (!read.station) throw std::runtime_error(read.error);
  return *read.station;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: next_high DATA_FOLDER [SECONDS_SINCE_1970]\n");
    return 2;
  }
  try {
    const double at = argc == 3 ? std::stod(argv[2]) : static_cast<double>(std::time(nullptr));
    zorval::tides::Catalogue catalogue(argv[1]);
    std::vector<const zorval::tides::Station*> ambiguous;
    const zorval::tides::Station* found = catalogue.resolve("Seattle", ambiguous, "tide");
    zorval::model::TideStation station{readStation(catalogue, *found), std::nullopt};
    if (const zorval::tides::Station* reference = catalogue.reference(*found)) {
      station.reference = readStation(catalogue, *reference);
    }
    zorval::model::TideQueryError error;
    const auto water = zorval::model::tideAt(station, at, "", zorval::model::Units::stationDefault, error);
    if (!water || !water->nextHigh) throw std::runtime_error(water ? "no high water within two days" : error.message);
    const std::time_t seconds = static_cast<std::time_t>(water->nextHigh->time + 30) / 60 * 60;  // to the minute
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%MZ", &utc);
    std::printf("%s (%s): next high %s %.2f %s above %s\n", found->name.c_str(), found->sourceId.c_str(), when,
                water->nextHigh->height, water->frame.feet ? "ft" : "m", water->frame.datum.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "next_high: %s\n", e.what());
    return 1;
  }
}
