// The one checker of what a request asks: name/value pairs, from the command line's options or
// from a query string, turned into a TideRequest or a CurrentRequest, with one set of refusal
// texts. The front ends only say where the pairs come from and how a refusal names one
// ("--level" on the command line, "level" in a query string).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forecast/current_query.h"
#include "forecast/model_tides.h"
#include "forecast/predict_query.h"

namespace zorval::tides {

// What predict asks of a tide station on the model, and of a current station.
using TideRequest = ModelPredictQuery;
using CurrentRequest = CurrentQuery;

// The pairs of one request. Each value is looked up by its name ("from", "level", "units").
class RequestValues {
 public:
  virtual ~RequestValues() = default;
  // The value given for a name, or null when it was not given. A flag given bare is "".
  virtual const std::string* find(std::string_view name) = 0;
  // How a refusal names the value: "--level" or "level".
  virtual std::string shown(std::string_view name) const = 0;
  // How a refusal names a value given so: "--method model" or "method=model".
  virtual std::string shown(std::string_view name, std::string_view value) const = 0;

  bool given(std::string_view name) { return find(name) != nullptr; }
};

// Values given as pairs; refusals name them with a prefix ("--" for options).
class GivenValues : public RequestValues {
 public:
  GivenValues(std::vector<std::pair<std::string, std::string>> pairs, std::string prefix)
      : pairs_(std::move(pairs)), prefix_(std::move(prefix)) {}
  const std::string* find(std::string_view name) override;
  std::string shown(std::string_view name) const override { return prefix_ + std::string(name); }
  std::string shown(std::string_view name, std::string_view value) const override {
    return shown(name) + " " + std::string(value);
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::string prefix_;
};

// --- One value ---

// A decimal number as people write it: an optional sign, digits with at most one point, an
// optional exponent ("-1.5", "2", ".5", "1e17"); not "inf", "0x10", " 1" or "1,5".
// Nothing when not given. Throws Failure: "--level must be a number, not "abc"".
std::optional<double> numberOf(RequestValues& in, std::string_view name);
// The same of a text, naming it `shown` ("the latitude of --near").
double parseNumber(const std::string& text, const std::string& shown);
// A whole number of decimal digits only, from low to high; fallback when not given.
int wholeOf(RequestValues& in, std::string_view name, int low, int high, int fallback);
// The same of a text.
int parseWhole(const std::string& text, const std::string& shown, int low, int high);
// One of the choices, the first when not given. Throws Failure "--time must be station, utc or local, not "x"".
std::string choiceOf(RequestValues& in, std::string_view name, const std::vector<std::string>& choices);
// A flag: given bare, "true" or "1" is set; "false" or "0" is not.
bool flagOf(RequestValues& in, std::string_view name);
// A date YYYY-MM-DD of the years kFirstYear to kLastYear, as days from 1970-01-01.
std::optional<std::int64_t> dateOf(RequestValues& in, std::string_view name);

// daylight: sun (given bare or as sun), civil or nautical.
Daylight daylightOf(const std::string& word, const std::string& shown);
// time: station (the default), utc or local.
ModelTime clockOf(RequestValues& in);
// units of heights: ft or m; the station's own when not given.
model::Units tideUnitsOf(RequestValues& in);
// units of a current's speeds: kn (the default) or m/s.
SpeedUnit speedUnitOf(RequestValues& in);
// nodal: year or continuous; nothing when not given.
std::optional<model::NodalConvention> nodalOf(RequestValues& in);
// kind: tide or current; empty when not given.
std::string stationKindOf(RequestValues& in);

// The values that go with tide stations only, refused for the current station `name`.
void refuseTideValues(RequestValues& in, const std::string& name, std::initializer_list<const char*> names);
// Every value that goes with tide stations only.
inline constexpr std::initializer_list<const char*> kTideOnlyValues = {"datum", "level", "below", "above", "moon",
                                                                      "sun", "daylight", "coefficient-above"};

// --- Ranges ---

// How long a range may be, and how long it is when only its start is given.
struct RangeLimits {
  int defaultDays = 7;
  int mostDays = 3660;
};

// The range of a model's answer: from `from` (a date or a date and time in the shown clock;
// default today) for `days` or to `to` (a date: to its end), in seconds since 1970 UTC.
std::pair<double, double> rangeOf(RequestValues& in, const ModelStation& station, ModelTime clock, std::int64_t today,
                                  RangeLimits limits);

// The days of a table's answer or a graph: from `from` (a date; default today) for `days` or to
// `to` (a date, the last day). The first day (days from 1970-01-01) and the count.
std::pair<std::int64_t, int> dayRangeOf(RequestValues& in, std::int64_t today, RangeLimits limits);

// --- Whole requests ---

// predict of a tide station on the model: time, units, datum, only, below, above, level,
// interval, sun, moon, daylight, coefficient-above, and the range. Throws Failure.
TideRequest tideRequest(RequestValues& in, const ModelStation& station, std::int64_t today, RangeLimits limits);
// predict on the table engine (method table): the model's values refused; time, units (ft, the
// default, or m), only, below, above, moon, sun, daylight, and the days from `from` (default
// today) for `days` or to `to`. The station is the caller's. Throws Failure.
PredictQuery tableRequest(RequestValues& in, std::int64_t today, RangeLimits limits);
// predict of a current station: the tide-only values refused, time, units, only, and the range.
CurrentRequest currentRequest(RequestValues& in, const CurrentSource& current, std::int64_t today, RangeLimits limits);
// interval of a current station's velocity, checked against its range: nothing when not given.
std::optional<int> currentIntervalOf(RequestValues& in, const CurrentRequest& request);

}  // namespace zorval::tides
