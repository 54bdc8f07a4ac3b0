// The tide queries of zorval-tides and its server, on the continuous model: a station's highs and
// lows, level crossings and heights at steps over a range, and the water at one instant, in the
// station's units above a chosen datum. Plain records in, plain records out; no catalogue, no
// output form (the front ends format).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/station_file.h"

namespace zorval::model {

inline constexpr double kMetresPerFoot = 0.3048;

// A tide station ready to predict: its file, and for a subordinate its reference's.
struct TideStation {
  StationFile station;
  std::optional<StationFile> reference;  // for a subordinate
  std::optional<StationFile> coefficientReference;  // Brest, for a station whose high waters take
                                                    // its tide coefficient (model/coefficient.h)
};

enum class Units { stationDefault, feet, metres };

// What a query asks for.
struct TideRequest {
  double from = 0.0, to = 0.0;      // seconds since 1970-01-01 UTC, [from, to)
  std::string datum;                // empty: the station's chart datum
  Units units = Units::stationDefault;
  std::optional<double> level;      // crossings of this height (in the units asked for)
  std::optional<double> stepMinutes;  // heights at even steps of this many minutes
  bool extremes = true;             // the highs and lows (off when only steps are wanted)
  bool uids = true;                 // the events' calendar identifiers (off where none is shown)
};

enum class TideEventKind { high, low, rising, falling };
// The kind's word in every answer: "high", "low", "rising" or "falling".
const char* kindName(TideEventKind kind);

struct TideEvent {
  double time = 0.0;                // seconds since 1970-01-01 UTC
  TideEventKind kind = TideEventKind::high;
  double height = 0.0;              // in the units, above the datum (the level for a crossing)
  std::string uid;                  // stable: station, kind, UTC date and ordinal that day; empty
                                    // when the request asks for none
  std::optional<int> coefficient;   // a high water's tide coefficient, where the station takes
                                    // Brest's (TideStation::coefficientReference)
};

// The reference frame every answer states.
struct TideFrame {
  std::string datum;                // the datum the heights are above, e.g. "MLLW"
  double datumBelowMsl = 0.0;       // mean sea level above that datum, in the units
  bool feet = false;                // heights in feet (else metres)
  NodalConvention nodal = NodalConvention::continuous;  // of the sum the answer comes from
};

struct TidePrediction {
  TideFrame frame;
  std::vector<TideEvent> extremes;  // highs and lows in time order
  std::vector<TideEvent> crossings; // crossings of the level asked for, in time order
  std::vector<std::pair<double, double>> steps;  // (time, height) at each step
};

// The water at one instant.
struct TideNow {
  TideFrame frame;
  double time = 0.0;
  double height = 0.0;              // in the units, above the datum
  double ratePerHour = 0.0;         // in the units per hour; positive rising
  std::optional<TideEvent> previousHigh, previousLow, nextHigh, nextLow;
};

// A query that cannot be answered: the text says why ("no datum LAT at Seattle; it has MLLW,
// MSL, ...").
struct TideQueryError {
  std::string message;
};

// The node factors' convention the station's sums use (and its reference's), in place of the
// one its source analysed in.
void useNodal(TideStation& station, NodalConvention nodal);

// The units a station's heights default to: feet where the source publishes in feet (NOAA),
// metres elsewhere.
bool stationUsesFeet(const StationFile& station);

// The frame of a request at a station, or an error (a datum the station does not give).
std::optional<TideFrame> tideFrame(const TideStation& station, const std::string& datum, Units units,
                                   TideQueryError& error);

// Highs and lows, crossings and steps over [from, to), one continuous computation.
std::optional<TidePrediction> predictTides(const TideStation& station, const TideRequest& request,
                                           TideQueryError& error);

// The water at an instant, with the highs and lows on either side (searched up to 2 days away).
std::optional<TideNow> tideAt(const TideStation& station, double time, const std::string& datum, Units units,
                              TideQueryError& error);

// The heights at many instants (seconds since 1970-01-01 UTC, finite, in any order): at each,
// the height tideAt gives, in the frame's units above its datum. With stepSeconds the instants
// are times[0] + k stepSeconds, and the sum is carried from step to step as predictTides' steps
// are. Written to `heights` (count of them); the frame, or an error (a subordinate, whose
// heights between its highs and lows are not known; a datum the station does not give).
std::optional<TideFrame> tideHeights(const TideStation& station, const double* times, std::size_t count,
                                     std::optional<double> stepSeconds, const std::string& datum, Units units,
                                     double* heights, TideQueryError& error);

// The calendar identifier of an event: "<station id with / as ->-<kind>-<UTC yyyymmdd>-<n>",
// n counting that kind of event within the UTC day from 1. It stays the same when the range
// asked for changes, and when the event moves by minutes within its day.
std::string eventUid(const std::string& stationId, TideEventKind kind, double time, int ordinal);

}  // namespace zorval::model
