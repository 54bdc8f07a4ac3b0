// zorval-model-extremes: the continuous model's highs and lows of one station file, one a line,
// for checks against other predictors (tools/catalogue/check-model-accuracy.mjs).
//
//   zorval-model-extremes STATION.json FROM TO [DATUM]
//
// FROM and TO are seconds since 1970-01-01 UTC; heights are metres above DATUM (default the
// station's chart datum; mean sea level when the station gives neither). Each line:
//   H|L <seconds since 1970, 3 decimals> <metres, 6 decimals>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/events.h"
#include "model/station_file.h"

namespace {

bool parseSeconds(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorval::model;
  double from = 0.0, to = 0.0;
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("zorval-model-extremes %s\n", ZORVAL_VERSION);
    return 0;
  }
  if (argc < 4 || argc > 5 || !parseSeconds(argv[2], from) || !parseSeconds(argv[3], to)) {
    std::fprintf(stderr, "usage: zorval-model-extremes STATION.json FROM TO [DATUM]\n");
    return 2;
  }
  const StationRead read = readStationFile(argv[1]);
  if (!read.station) {
    std::fprintf(stderr, "zorval-model-extremes: %s\n", read.error.c_str());
    return 1;
  }
  StationFile station = *read.station;
  const std::string datum = argc == 5 ? argv[4] : station.chartDatum;
  if (const auto msl = meanSeaLevelAbove(station, datum)) {
    station.harmonics.meanLevel = *msl;
  } else if (argc == 5) {
    std::fprintf(stderr, "zorval-model-extremes: %s has no datum %s and MSL\n", argv[1], datum.c_str());
    return 1;
  }
  for (const Extreme& e : findExtremes(station.harmonics, from, to)) {
    std::printf("%c %.3f %.6f\n", e.high ? 'H' : 'L', e.time, e.height);
  }
  return 0;
}
