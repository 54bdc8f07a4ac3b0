// The station file of an analysis: one JSON object in the tide database's station shape, which
// `--harmonics` reads back and the model predicts from, with the datums of a long prediction of
// the fitted constants and the analysis' own record (intervals, method, warnings) beside them.
#pragma once

#include <string>

#include "analysis/harmonic_analysis.h"
#include "analysis/observations.h"
#include "model/tide_sum.h"

namespace zorval::analysis {

// Who the station is.
struct StationIdentity {
  std::string id;            // e.g. "local/my-gauge"
  std::string name;
  double latitude = 0.0;     // degrees north
  double longitude = 0.0;    // degrees east
  std::string timezone = "UTC";  // IANA name
};

// Tidal datums above the observations' zero, metres.
struct Datums {
  double msl = 0.0;          // the fitted mean at the reference time
  double mhhw = 0.0, mhw = 0.0, mlw = 0.0, mllw = 0.0;  // means over the prediction's tidal days
  double hat = 0.0, lat = 0.0;  // the highest and lowest predicted
  double from = 0.0, to = 0.0;  // the prediction's span, seconds since 1970 UTC
  std::string method;        // how they were made, for the file
};

// The years of the datums' prediction: 19, a whole cycle of the Moon's node (18.61 years) and more.
inline constexpr double kDatumYears = 19.0;

// The fitted constants as the model's harmonics, about the mean (meanLevel = the fitted mean).
model::Harmonics harmonicsOf(const Analysis& analysis);

// The datums from a prediction of kDatumYears centred on the analysis' reference time: the highs
// and lows of the model's event search, grouped by tidal days of 24.8412 hours (the lunar day,
// 360 / 14.4920521 degrees an hour) from its start; MHHW the mean of each day's higher high,
// MLLW of each day's lower low, MHW and MLW of every high and low; HAT and LAT the extremes.
Datums datumsOf(const Analysis& analysis);

// An instant as ISO 8601 UTC: "2010-01-01T00:00:00Z", or "2010-01-01T00:00Z" without seconds.
std::string isoUtc(double unixSeconds, bool seconds = true);

// The station file's text (JSON, indented).
std::string stationJson(const Analysis& analysis, const Datums& datums, const StationIdentity& identity,
                        const ObservationFile& file, const std::string& fileName);

}  // namespace zorval::analysis
