/*
 * Turns named text values into typed requests for the tide model, the table method and the
 * currents. Small readers look up one value, give a default or nothing when it is absent, and
 * throw Failure with the value's shown name when it is malformed; the three request builders are
 * put together from them. The clock is read before the range in the model and current requests,
 * because the range's instants depend on it. Those two get a start and an end in seconds, while
 * the table method gets a first day and a count of days.
 */
#include "forecast/request.h"

#include <cmath>
#include <cstdlib>

#include "forecast/dates.h"

namespace zorval::tides {
namespace {

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// "a, b or c".
std::string listed(const std::vector<std::string>& choices) {
  std::string list;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The first item is tested before the last, so a single choice is listed without " or ".
    list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  return list;
}

// An optional sign, digits with at most one point, an optional exponent of digits.
bool isDecimal(const std::string& v) {
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9') {
      digits = true;
    } else if (v[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // "5." and ".5" pass; "." or a bare sign does not.
  if (!digits) return false;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    const std::size_t first = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    // An exponent mark needs digits after it: "1e" is refused.
    if (i == first) return false;
  }
  return i == v.size();
}

}  // namespace

Daylight daylightOf(const std::string& word, const std::string& shown) {
  if (word.empty() || word == "sun") return Daylight::sun;
  if (word == "civil") return Daylight::civil;
  if (word == "nautical") return Daylight::nautical;
  throw Failure(shown + " must be civil or nautical (or sun, or nothing, for sunrise to sunset), not " + quoted(word));
}

// The first pair of the name wins. The pointer leads into the stored pairs, so it holds only while
// they are unchanged.
const std::string* GivenValues::find(std::string_view name) {
  for (const auto& [key, value] : pairs_) {
    if (key == name) return &value;
  }
  return nullptr;
}

double parseNumber(const std::string& text, const std::string& shown) {
  const double value = text.size() <= 32 && isDecimal(text) ? std::strtod(text.c_str(), nullptr) : NAN;
  // Catches both the text refused above, turned into NAN, and a well-formed number too large for a
  // double, such as "1e999", which std::strtod makes infinite.
  if (!std::isfinite(value)) throw Failure(shown + " must be a number, not " + quoted(text));
  return value;
}

std::optional<double> numberOf(RequestValues& in, std::string_view name) {
  const std::string* value = in.find(name);
  // Nothing given stays distinct from 0, which is a valid height or level.
  if (value == nullptr) return std::nullopt;
  return parseNumber(*value, in.shown(name));
}

int parseWhole(const std::string& text, const std::string& shown, int low, int high) {
  const std::string bad = shown + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + quoted(text);
  // At most nine digits, so the sum below reaches 999999999 at the most and cannot overflow a
  // 32-bit int.
  if (text.empty() || text.size() > 9) throw Failure(bad);
  int value = 0;
  for (char c : text) {
    // No sign is accepted, so a negative number fails here whatever the limits are.
    if (c < '0' || c > '9') throw Failure(bad);
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) throw Failure(bad);
  return value;
}

int wholeOf(RequestValues& in, std::string_view name, int low, int high, int fallback) {
  const std::string* value = in.find(name);
  // The fallback is returned as it is, without a check against the limits.
  return value == nullptr ? fallback : parseWhole(*value, in.shown(name), low, high);
}

std::string choiceOf(RequestValues& in, std::string_view name, const std::vector<std::string>& choices) {
  const std::string* value = in.find(name);
  // The first choice is the default, so the order of the list matters and it must not be empty.
  // Callers with another meaning for an absent value test for it first.
  if (value == nullptr) return choices.front();
  for (const std::string& choice : choices) {
    if (*value == choice) return choice;
  }
  throw Failure(in.shown(name) + " must be " + listed(choices) + ", not " + quoted(*value));
}

bool flagOf(RequestValues& in, std::string_view name) {
  const std::string* value = in.find(name);
  if (value == nullptr) return false;
  // A flag given bare arrives as an empty value and counts as true.
  if (value->empty() || *value == "true" || *value == "1") return true;
  if (*value == "false" || *value == "0") return false;
  throw Failure(in.shown(name) + " must be true or false, not " + quoted(*value));
}

std::optional<std::int64_t> dateOf(RequestValues& in, std::string_view name) {
  const std::string* value = in.find(name);
  if (value == nullptr) return std::nullopt;
  return parseDate(*value, in.shown(name));
}

ModelTime clockOf(RequestValues& in) {
  const std::string time = choiceOf(in, "time", {"station", "utc", "local"});
  return time == "utc" ? ModelTime::utc : time == "local" ? ModelTime::local : ModelTime::station;
}

model::Units tideUnitsOf(RequestValues& in) {
  // Tested first because choiceOf would answer "ft" for an absent value, and the station's own
  // default would be lost.
  if (!in.given("units")) return model::Units::stationDefault;
  return choiceOf(in, "units", {"ft", "m"}) == "m" ? model::Units::metres : model::Units::feet;
}

SpeedUnit speedUnitOf(RequestValues& in) {
  const std::string* units = in.find("units");
  if (units == nullptr || *units == "kn") return SpeedUnit::knots;
  if (*units == "m/s") return SpeedUnit::metresPerSecond;
  throw Failure(in.shown("units") + " for a current station must be kn or m/s, not " + quoted(*units));
}

std::optional<model::NodalConvention> nodalOf(RequestValues& in) {
  // An absent value leaves the convention open instead of falling to "year", the first choice.
  if (!in.given("nodal")) return std::nullopt;
  return choiceOf(in, "nodal", {"year", "continuous"}) == "year" ? model::NodalConvention::year
                                                                 : model::NodalConvention::continuous;
}

std::string stationKindOf(RequestValues& in) {
  if (!in.given("kind")) return {};
  return choiceOf(in, "kind", {"tide", "current"});
}

void refuseTideValues(RequestValues& in, const std::string& name, std::initializer_list<const char*> names) {
  for (const char* value : names) {
    if (in.given(value)) throw Failure(in.shown(value) + " goes with tide stations; " + name + " is a current station");
  }
}

std::pair<double, double> rangeOf(RequestValues& in, const ModelStation& station, ModelTime clock, std::int64_t today,
                                  RangeLimits limits) {
  std::string todayText;
  // Today is written out and parsed like a given date, so the default start is also 0 h of the
  // shown clock.
  appendDate(todayText, today);
  const std::string* from = in.find("from");
  const double start = parseInstant(from != nullptr ? *from : todayText, in.shown("from"), station, clock);
  const std::string* to = in.find("to");
  if (to != nullptr && in.given("days")) {
    throw Failure("give " + in.shown("days") + " or " + in.shown("to") + ", not both");
  }
  double end = 0.0;
  if (to != nullptr) {
    bool dateOnly = true;
    end = parseInstant(*to, in.shown("to"), station, clock, &dateOnly);
    // A last date is included whole: 2025-03-10 ends the range at 2025-03-11 0 h, while a date
    // with a time ends it at that instant.
    if (dateOnly) end = afterShownDays(station, clock, end, 1);  // a date: to its end (the next day's start)
    if (!(end > start)) throw Failure(in.shown("to") + " " + *to + " is not after " + in.shown("from"));
  } else {
    // Whole days of the shown clock (with local time 23 or 25 hours over a change).
    end = afterShownDays(station, clock, start, wholeOf(in, "days", 1, limits.mostDays, limits.defaultDays));
  }
  // A change back of the clocks adds an hour to a range of whole days: 7 days can last 604800 +
  // 3600 seconds, which must still pass a limit of 7. The last second is a margin.
  if (end - start > limits.mostDays * 86400.0 + 3601.0) {
    throw Failure("the range holds more than " + std::to_string(limits.mostDays) + " days");
  }
  requireRangeInYears(station, clock, end);
  return {start, end};
}

TideRequest tideRequest(RequestValues& in, const ModelStation& station, std::int64_t today, RangeLimits limits) {
  TideRequest q;
  // The sky at the station's position: sunrise and sunset, moonrise and moonset and the
  // principal phases as events; daylight keeps the tides from sunrise to sunset (given bare or
  // as sun), or from a civil or nautical dawn to its dusk.
  q.sky.sun = flagOf(in, "sun");
  q.sky.moon = flagOf(in, "moon");
  if (const std::string* daylight = in.find("daylight")) q.sky.daylight = daylightOf(*daylight, in.shown("daylight"));
  q.time = clockOf(in);
  q.units = tideUnitsOf(in);
  if (const std::string* datum = in.find("datum")) q.datum = *datum;
  // Left empty when absent, since choiceOf would otherwise pick "high" and drop the low waters.
  if (in.given("only")) q.only = choiceOf(in, "only", {"high", "low"});
  q.below = numberOf(in, "below");
  q.above = numberOf(in, "above");
  if (q.below && q.above && *q.below <= *q.above) {
    // Both limits are quoted as they were typed, not as parsed; the lookups cannot be null here
    // because both numbers were read from them.
    throw Failure(in.shown("below") + " " + *in.find("below") + " and " + in.shown("above") + " " + *in.find("above") +
                  " keep nothing: no height is below the one and above the other");
  }
  q.level = numberOf(in, "level");
  if (in.given("interval")) {
    q.intervalMinutes = wholeOf(in, "interval", 1, 1440, 60);
    if (q.level) throw Failure("give " + in.shown("interval") + " or " + in.shown("level") + ", not both");
  }
  if (in.given("coefficient-above")) {
    q.coefficientAbove = wholeOf(in, "coefficient-above", 0, 200, 0);
    // Refused here by the station's own data, before the range is worked out.
    if (!station.tide.coefficientReference) {
      throw Failure(station.name + " takes no tide coefficient: the French Atlantic and Channel coasts take Brest's");
    }
  }
  std::tie(q.from, q.to) = rangeOf(in, station, q.time, today, limits);
  // Needs the finished range, so it comes after rangeOf. At one height a minute the limit is
  // reached after about 1,388 days.
  if (q.intervalMinutes && (q.to - q.from) / 60.0 / *q.intervalMinutes > 2e6) {
    throw Failure(in.shown("interval") + " " + std::to_string(static_cast<int>(*q.intervalMinutes)) +
                  " over this range gives more than 2,000,000 heights");
  }
  return q;
}

std::pair<std::int64_t, int> dayRangeOf(RequestValues& in, std::int64_t today, RangeLimits limits) {
  const std::int64_t first = dateOf(in, "from").value_or(today);
  const std::optional<std::int64_t> last = dateOf(in, "to");
  if (last && in.given("days")) throw Failure("give " + in.shown("days") + " or " + in.shown("to") + ", not both");
  int count = 0;
  if (last) {
    if (*last < first) throw Failure(in.shown("to") + " " + *in.find("to") + " is before the first day");
    // Compared in 64 bits before the cast to int below, so a very distant last day cannot wrap
    // into a small count.
    if (*last - first + 1 > limits.mostDays) {
      throw Failure("the range holds " + std::to_string(*last - first + 1) + " days; at most " + std::to_string(limits.mostDays));
    }
    // Both end days count: the 10th to the 12th is 3 days, and the same day twice is 1.
    count = static_cast<int>(*last - first + 1);
  } else {
    count = wholeOf(in, "days", 1, limits.mostDays, limits.defaultDays);
  }
  int lastYear = 0, month = 0, day = 0;
  // The last day is first + count - 1; checking it covers a range given by its count as well as
  // one given by its end.
  civilFromDays(first + count - 1, lastYear, month, day);
  if (lastYear > kLastYear) throw Failure("the range ends after the year " + std::to_string(kLastYear));
  return {first, count};
}

PredictQuery tableRequest(RequestValues& in, std::int64_t today, RangeLimits limits) {
  // Values that only the model understands are refused, so that they are not silently ignored.
  for (const char* modelOnly : {"datum", "level", "interval", "nodal", "coefficient-above"}) {
    if (in.given(modelOnly)) throw Failure(in.shown(modelOnly) + " goes with the model (" + in.shown("method", "model") + ")");
  }
  PredictQuery q;
  q.time = clockOf(in);
  // Feet when no unit is given; there is no station default here as in tideUnitsOf.
  q.metres = choiceOf(in, "units", {"ft", "m"}) == "m";
  if (in.given("only")) q.only = choiceOf(in, "only", {"high", "low"}) == "high" ? Only::high : Only::low;
  q.below = numberOf(in, "below");
  q.above = numberOf(in, "above");
  if (q.below && q.above && *q.below <= *q.above) {
    throw Failure(in.shown("below") + " " + *in.find("below") + " and " + in.shown("above") + " " + *in.find("above") +
                  " keep nothing: no height is below the one and above the other");
  }
  // One value sets two switches: this one makes predictRange add the phases, the next is for
  // applySky.
  q.moon = flagOf(in, "moon");
  q.sky.moon = q.moon;  // the moon's rising and setting too
  q.sky.sun = flagOf(in, "sun");
  if (const std::string* daylight = in.find("daylight")) q.sky.daylight = daylightOf(*daylight, in.shown("daylight"));
  std::tie(q.firstDay, q.dayCount) = dayRangeOf(in, today, limits);
  return q;
}

CurrentRequest currentRequest(RequestValues& in, const CurrentSource& current, std::int64_t today, RangeLimits limits) {
  // Comes first, so a value meant for tides is named as such before any other value is read.
  refuseTideValues(in, current.station.name, kTideOnlyValues);
  CurrentRequest q;
  q.time = clockOf(in);
  q.unit = speedUnitOf(in);
  if (const std::string* only = in.find("only")) {
    if (*only != "slack" && *only != "max") {
      throw Failure(in.shown("only") + " for a current station must be slack or max, not " + quoted(*only));
    }
    q.only = *only == "slack" ? CurrentOnly::slack : CurrentOnly::max;
  }
  // The range is read on the clock of the station that shownStation gives for the current.
  std::tie(q.from, q.to) = rangeOf(in, shownStation(current), q.time, today, limits);
  return q;
}

std::optional<int> currentIntervalOf(RequestValues& in, const CurrentRequest& request) {
  if (!in.given("interval")) return std::nullopt;
  const int minutes = wholeOf(in, "interval", 1, 1440, 60);
  // The range must already be in the request, so this is called after currentRequest. Ten days at
  // 1 minute are 14,400 steps, far below the limit.
  if ((request.to - request.from) / 60.0 / minutes > 2e6) {
    throw Failure(in.shown("interval") + " " + std::to_string(minutes) + " over this range gives more than 2,000,000 steps");
  }
  return minutes;
}

}  // namespace zorval::tides
