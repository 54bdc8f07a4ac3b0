// The predict command's work: one station's high and low waters (and moon phases) over a range
// of days, filtered, as a plain record every output form is made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "forecast/clock.h"
#include "forecast/range.h"
#include "forecast/sky_events.h"

namespace zorval::tides {

enum class Only { both, high, low };

struct PredictQuery {
  std::string station;   // a name or words of one; or
  std::string sourceId;  // the station's source id
  std::int64_t firstDay = 0;  // days from 1970-01-01
  int dayCount = 7;           // 1 to kMaxRangeDays
  bool metres = false;
  bool moon = false;
  ModelTime time = ModelTime::station;
  Only only = Only::both;
  std::optional<double> below, above;  // heights in the unit asked for
  SkyOptions sky;                      // --sun, --moon's rising and setting, --daylight
};

// A name that several stations answer: every one of them, best first (copies: the message
// outlives the catalogue).
struct AmbiguousStation : Failure {
  AmbiguousStation(const std::string& message, const std::vector<const Station*>& stations) : Failure(message) {
    for (const Station* s : stations) candidates.push_back(*s);
  }
  std::vector<Station> candidates;
};

// Everything a prediction's output shows.
struct PredictionOutput {
  const Station* station = nullptr;
  const Station* reference = nullptr;  // null for a reference station, and when not listed
  StationDetails details;
  int standardMinutesEast = 0;  // the station's standard time
  std::int64_t firstDay = 0;
  int dayCount = 0;
  bool metres = false;
  ModelTime time = ModelTime::station;
  std::vector<Event> events;
  std::vector<int> offsets;       // minutes east of UTC of each event's shown time
  long long stampUtcSeconds = 0;  // when the prediction is made (the calendar's stamp)
  std::string filters;            // what the filters keep, for a calendar's name ("low waters below 0 ft")
};

// Throws Failure, or AmbiguousStation.
PredictionOutput predictTides(Catalogue& catalogue, const PredictQuery& query);

// Why a constants file cannot be predicted from by zorval-tides, or nothing: every line, the
// header's mean level included, must be two finite numbers (blank lines only at the end).
std::string constantsLineProblem(const std::string& text);

}  // namespace zorval::tides
