// zorval-tides on the continuous model: the station files of the catalogue (or a user's own
// constants) and the predict and at answers of model/query as records (formats/tide_formats.h
// writes them). The table engine's path (--method table) is predict_query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/query.h"
#include "catalogue/catalogue.h"
#include "forecast/clock.h"
#include "forecast/formats/output.h"
#include "forecast/sky_events.h"

namespace zorval::tides {

// A station ready for the model, with what the answers show of it.
struct ModelStation {
  model::TideStation tide;
  std::string name, id, zone;
  double latitude = 0.0, longitude = 0.0;
  std::optional<double> distanceKm;  // when found by position
  // The catalogue's record of the station and of its reference (a subordinate's), which its
  // JSON describes it by; none for a user's own station (--harmonics).
  std::optional<Station> listed, listedReference;
};

// A catalogue station's model file, and its reference's for a subordinate. Throws Failure.
ModelStation loadModelStation(Catalogue& catalogue, const Station& station);
// A station object in the database's shape given by the user (--harmonics FILE). Throws Failure
// naming the file and the fault (an unknown constituent by its name).
ModelStation loadHarmonicsFile(const std::string& path);
// The nearest tide station with a model file to a position, with its distance. Throws Failure.
ModelStation nearestModelStation(Catalogue& catalogue, double latitude, double longitude);

struct ModelPredictQuery {
  double from = 0.0, to = 0.0;        // seconds since 1970 UTC, [from, to)
  std::string datum;                  // empty: chart datum
  model::Units units = model::Units::stationDefault;
  std::optional<double> level;        // in the units
  std::optional<double> intervalMinutes;
  ModelTime time = ModelTime::station;
  std::string only;                   // "", "high" or "low"
  std::optional<double> below, above; // keep the highs and lows below / above these heights
  std::optional<int> coefficientAbove; // keep the high waters of this tide coefficient and more
  SkyOptions sky;                     // --sun, --moon, --daylight (forecast/sky_events.h)
};

// A stretch below or above the level: from one crossing to the next.
struct LevelStretch {
  double start = 0.0, end = 0.0;  // seconds since 1970 UTC
  bool below = false;
  std::string uid;  // its first crossing's
};

// The predict answer on the model as a record, every list in time order with the offset (minutes
// east of UTC) each of its times is shown at: the highs and lows the filters keep, the crossings
// of the level and the stretches between them, the heights at steps, the sky's events.
struct TideAnswer {
  model::TideFrame frame;  // datum, units, node factors
  std::vector<model::TideEvent> events, crossings;
  std::vector<std::pair<double, double>> steps;  // (seconds since 1970 UTC, height)
  std::vector<SkyMark> marks;
  std::vector<LevelStretch> spans;
  std::vector<int> eventOffsets, crossingOffsets, stepOffsets, markOffsets, startOffsets, endOffsets;
  int standard = 0;  // the station's standard offset at the range's start
};

// The predict answer's record; uids: the events' calendar identifiers made (JSON and iCalendar
// show them). Throws Failure.
TideAnswer tideAnswer(const ModelStation& station, const ModelPredictQuery& query, bool uids);

// The minutes east of UTC a station's times are shown in at each instant (seconds since 1970).
std::vector<int> shownOffsets(const ModelStation& station, ModelTime time, const std::vector<double>& instants);

// The at answer on the model as a record: the height at an instant, its rate an hour, the
// previous and next high and low (model::TideNow), the sky then, and the offset (minutes east of
// UTC) each of its times is shown at.
struct TideNowAnswer {
  double time = 0.0;  // seconds since 1970 UTC
  model::TideNow now;
  SkyNow sky;
  int offset = 0;  // of the instant
  int previousLowOffset = 0, previousHighOffset = 0, nextLowOffset = 0, nextHighOffset = 0;  // of those there are
  int skyNextOffset = 0;  // of the next sunrise or sunset, when there is one
};

// The at answer's record in the time shown (timeMode). Throws Failure.
TideNowAnswer tideNowAnswer(const ModelStation& station, double time, const std::string& datum, model::Units units,
                            ModelTime timeMode);

// A date "YYYY-MM-DD" or a date and time "YYYY-MM-DDTHH:MM[:SS]" (also with a space), in the
// shown time of the station (station standard time, UTC or local), or with its own offset in
// ISO 8601's forms ("Z", "+01:00", "+0100", "+01"), as seconds since 1970 UTC. A date alone is
// the first instant of that day of the shown clock (its 0 h; where the clocks skip midnight, the
// change). A local time the clocks skip or repeat is refused, the message naming the two
// readings with their offsets. Throws Failure naming the option.
double parseInstant(const std::string& text, const std::string& option, const ModelStation& station, ModelTime time,
                    bool* dateOnly = nullptr);

// The instant `days` days of the shown clock after `from`: the same clock time that many dates
// on (local midnight to local midnight with --time local: 23 or 25 hours over a change); a time
// the clocks skip then is taken at the change, one they repeat at its first reading.
double afterShownDays(const ModelStation& station, ModelTime time, double from, int days);

// The UTC minutes [first, end) whose local clock readings come twice in [from, to) (the hour
// before and after each change back), where text times show their offset; none but in local time.
std::vector<std::pair<long long, long long>> repeatedMinutes(const ModelStation& station, ModelTime time, double from,
                                                             double to);

// The rule of the years every range keeps (the table's days, the model's instants, the sky's
// events): it lies in the years kFirstYear to kLastYear of the station's shown time, that is it
// ends by 4000-01-01 0 h there (a date range's last day is at most 3999-12-31; it starts on or
// after 1000-01-01 by parseInstant). `to` in seconds since 1970. Throws Failure.
void requireRangeInYears(const ModelStation& station, ModelTime time, double to);

}  // namespace zorval::tides
