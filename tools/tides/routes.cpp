#include "tools/tides/routes.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <tuple>

#include <nlohmann/json.hpp>

#include "tools/tides/params.h"
#include "forecast/range.h"
#include "forecast/dates.h"
#include "catalogue/text.h"
#include "tools/tides/web_assets.h"

namespace zorval::tides {
namespace {

constexpr int kMaxGraphDays = 31;
constexpr int kMaxCalendarDays = 400;
constexpr int kMaxListed = 100;

const char* kJson = "application/json; charset=utf-8";

// The steps of an answer at an interval, at most: about 30 MB of JSON (a tide's height takes
// about 74 bytes, a current's step 121), refused before any is computed, so that no request
// makes the server hold more.
constexpr long kMaxAnswerHeights = 400'000;
constexpr long kMaxAnswerSteps = 250'000;

void refuseLargeAnswer(double steps, long most, const char* what) {
  if (steps <= static_cast<double>(most)) return;
  throw Refusal(413, "the range at this interval gives " + std::to_string(static_cast<long long>(steps)) + " " + what +
                         "; an answer holds at most " + std::to_string(most) + ": ask for fewer days or a longer interval");
}

Reply error(int status, const std::string& message) {
  nlohmann::ordered_json doc;
  doc["error"] = message;
  doc["status"] = status;
  // A message quotes the request, whose bytes may not be UTF-8 (a method is not checked): those
  // become U+FFFD rather than an exception.
  return {status, kJson, doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", {}};
}

// A 64-bit FNV-1a hash of the body, as a strong entity tag.
std::string entityTag(const std::string& body) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : body) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

// The common predict parameters: units, time, only, below, above; the range is the caller's.
PredictQuery predictQuery(Parameters& p, const std::string& id) {
  PredictQuery q;
  q.sourceId = id;
  q.metres = p.choice("units", {"ft", "m"}) == "m";
  const std::string time = p.choice("time", {"station", "utc", "local"});
  q.time = time == "utc" ? TimeMode::utc : time == "local" ? TimeMode::local : TimeMode::station;
  if (const std::optional<std::string> only = p.text("only")) {
    if (*only != "high" && *only != "low") throw Refusal(400, "only must be high or low, not \"" + *only + "\"");
    q.only = *only == "high" ? Only::high : Only::low;
  }
  q.below = p.number("below");
  q.above = p.number("above");
  if (q.below && q.above && *q.below <= *q.above) {
    throw Refusal(400, "below " + *p.text("below") + " and above " + *p.text("above") +
                           " keep nothing: no height is below the one and above the other");
  }
  return q;
}

// The range: from (default today) and days (default 7, at most most) or to.
void rangeOf(Parameters& p, PredictQuery& q, std::int64_t today, int defaultDays, int most) {
  q.firstDay = p.date("from").value_or(today);
  const std::optional<std::int64_t> last = p.date("to");
  const bool haveDays = p.text("days").has_value();
  if (last && haveDays) throw Refusal(400, "give days or to, not both");
  if (last) {
    if (*last < q.firstDay) throw Refusal(400, "to is before the first day");
    if (*last - q.firstDay + 1 > most) {
      throw Refusal(400, "the range holds " + std::to_string(*last - q.firstDay + 1) + " days; at most " + std::to_string(most));
    }
    q.dayCount = static_cast<int>(*last - q.firstDay + 1);
  } else {
    q.dayCount = p.whole("days", 1, most, defaultDays);
  }
  int lastYear = 0, m = 0, d = 0;
  civilFromDays(q.firstDay + q.dayCount - 1, lastYear, m, d);
  if (lastYear > kLastYear) throw Refusal(400, "the range ends after the year " + std::to_string(kLastYear));
}

// The range of a model's answer: from `from` (a date or a date and time in the shown clock;
// default today) for `days` (at most `most`) or to `to` (a date: to its end). Seconds since 1970.
std::pair<double, double> rangeOf(Parameters& p, const ModelStation& station, ModelTime clock, std::int64_t today,
                                  int defaultDays, int most) {
  struct {
    double from = 0.0, to = 0.0;
    ModelTime time;
  } q;
  q.time = clock;
  const auto instant = [&](const std::string& text, const char* name, bool* dateOnly) {
    try {
      return parseInstant(text, name, station, q.time, dateOnly);
    } catch (const Failure& failure) {
      throw Refusal(400, failure.what());
    }
  };
  std::string todayText;
  appendDate(todayText, today);
  q.from = instant(p.text("from").value_or(todayText), "from", nullptr);
  const std::optional<std::string> to = p.text("to");
  const bool haveDays = p.text("days").has_value();
  if (to && haveDays) throw Refusal(400, "give days or to, not both");
  if (to) {
    bool dateOnly = true;
    q.to = instant(*to, "to", &dateOnly);
    if (dateOnly) q.to += 86400.0;  // a date: to its end
    if (!(q.to > q.from)) throw Refusal(400, "to " + *to + " is not after from");
    if (q.to - q.from > most * 86400.0 + 1.0) throw Refusal(400, "the range holds more than " + std::to_string(most) + " days");
  } else {
    q.to = q.from + p.whole("days", 1, most, defaultDays) * 86400.0;
  }
  try {
    requireRangeInYears(station, q.time, q.to);
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
  }
  return {q.from, q.to};
}

// nodal=year|continuous: the node factors' convention in place of the station's source's.
std::optional<model::NodalConvention> nodalOf(Parameters& p) {
  const std::optional<std::string> n = p.text("nodal");
  if (!n) return std::nullopt;
  if (*n != "year" && *n != "continuous") throw Refusal(400, "nodal must be year or continuous, not \"" + *n + "\"");
  return *n == "year" ? model::NodalConvention::year : model::NodalConvention::continuous;
}
void useNodal(ModelStation& station, Parameters& p) {
  if (const std::optional<model::NodalConvention> n = nodalOf(p)) model::useNodal(station.tide, *n);
}
void useNodal(CurrentSource& current, Parameters& p) {
  if (const std::optional<model::NodalConvention> n = nodalOf(p)) current.reference.harmonics.nodal = *n;
}

// The model's predict parameters, as predict reads its options: time, units (default the
// station's own), datum, only, below, above, level, interval; the range from `from` (a date or a
// date and time; default today) for `days` (at most `most`) or to `to`.
ModelPredictQuery modelQuery(Parameters& p, const ModelStation& station, std::int64_t today, int defaultDays, int most) {
  ModelPredictQuery q;
  const std::string time = p.choice("time", {"station", "utc", "local"});
  q.time = time == "utc" ? ModelTime::utc : time == "local" ? ModelTime::local : ModelTime::station;
  if (const std::optional<std::string> units = p.text("units")) {
    if (*units != "ft" && *units != "m") throw Refusal(400, "units must be ft or m, not \"" + *units + "\"");
    q.units = *units == "m" ? model::Units::metres : model::Units::feet;
  }
  q.datum = p.text("datum").value_or("");
  if (const std::optional<std::string> only = p.text("only")) {
    if (*only != "high" && *only != "low") throw Refusal(400, "only must be high or low, not \"" + *only + "\"");
    q.only = *only;
  }
  q.below = p.number("below");
  q.above = p.number("above");
  if (q.below && q.above && *q.below <= *q.above) {
    throw Refusal(400, "below " + *p.text("below") + " and above " + *p.text("above") +
                           " keep nothing: no height is below the one and above the other");
  }
  // The sky: sunrise and sunset, moonrise and moonset as events; daylight keeps the tides from
  // sunrise to sunset (daylight or daylight=sun), or from a civil or nautical dawn to its dusk.
  q.sky.sun = p.flag("sun");
  q.sky.moon = p.flag("moon");
  if (const std::optional<std::string> daylight = p.text("daylight")) {
    try {
      q.sky.daylight = parseDaylight(*daylight);
    } catch (const Failure&) {
      throw Refusal(400, "daylight must be civil or nautical (or sun, or nothing, for sunrise to sunset), not \"" + *daylight + "\"");
    }
  }
  q.level = p.number("level");
  if (p.text("interval")) {
    q.intervalMinutes = p.whole("interval", 1, 1440, 60);
    if (q.level) throw Refusal(400, "give interval or level, not both");
  }
  std::tie(q.from, q.to) = rangeOf(p, station, q.time, today, defaultDays, most);
  if (q.intervalMinutes) refuseLargeAnswer((q.to - q.from) / 60.0 / *q.intervalMinutes, kMaxAnswerHeights, "heights");
  return q;
}

// A current station refuses the parameters of tides; `what` names the answer.
void refuseTideParameters(Parameters& p, const CurrentSource& current, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (p.text(name)) throw Refusal(400, std::string(name) + " goes with tide stations; " + current.station.name + " is a current station");
  }
}

// A current station's units (kn, the default, or m/s).
SpeedUnit speedUnitOf(Parameters& p) {
  const std::optional<std::string> units = p.text("units");
  if (!units) return SpeedUnit::knots;
  if (*units != "kn" && *units != "m/s") throw Refusal(400, "units for a current station must be kn or m/s, not \"" + *units + "\"");
  return *units == "kn" ? SpeedUnit::knots : SpeedUnit::metresPerSecond;
}

// A current station's `only`: slack (the divers' calendar) or max.
CurrentOnly currentOnlyOf(Parameters& p) {
  const std::optional<std::string> only = p.text("only");
  if (!only) return CurrentOnly::all;
  if (*only != "slack" && *only != "max") throw Refusal(400, "only for a current station must be slack or max, not \"" + *only + "\"");
  return *only == "slack" ? CurrentOnly::slack : CurrentOnly::max;
}

ModelTime clockOf(Parameters& p) {
  const std::string time = p.choice("time", {"station", "utc", "local"});
  return time == "utc" ? ModelTime::utc : time == "local" ? ModelTime::local : ModelTime::station;
}

// A current station's query from the parameters its routes share: the tide-only ones refused,
// the clock, the units, `only`, and the range (defaultDays from today unless given, at most most).
CurrentQuery currentQueryOf(Parameters& p, const CurrentSource& current, std::int64_t today, int defaultDays,
                            int most) {
  refuseTideParameters(p, current, {"datum", "level", "below", "above", "moon", "sun", "daylight"});
  CurrentQuery q;
  q.time = clockOf(p);
  q.unit = speedUnitOf(p);
  q.only = currentOnlyOf(p);
  std::tie(q.from, q.to) = rangeOf(p, shownStation(current), q.time, today, defaultDays, most);
  return q;
}

// The station id of "/prefix/{id}.suffix", or empty when the path is not of that form.
std::string idBetween(const std::string& path, const std::string& prefix, const std::string& suffix) {
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return {};
  }
  return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

Reply answer(const Request& request, Service& service) {
  if (request.method != "GET" && request.method != "HEAD") {
    Reply r = error(405, "the method " + request.method + " is not allowed; GET and HEAD are");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const Target target = parseTarget(request.target);
  const std::string& path = target.path;
  // Segments "..": refused before anything looks at the path.
  if (("/" + path + "/").find("/../") != std::string::npos || ("/" + path + "/").find("/./") != std::string::npos) {
    throw Refusal(400, "the path holds a . or .. segment");
  }
  Parameters p(target.parameters);

  if (const WebAsset* asset = findWebAsset(path)) {
    p.finish();
    return {200, std::string(asset->contentType), std::string(asset->bytes), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/search") {
    const std::string text = p.required("q");
    const int count = p.whole("count", 1, kMaxListed, 20);
    p.finish();
    return {200, kJson, service.search(text, static_cast<std::size_t>(count)), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/nearest") {
    const std::optional<double> lat = p.number("lat"), lon = p.number("lon");
    const int count = p.whole("count", 1, kMaxListed, 10);
    p.finish();
    if (!lat || !lon) throw Refusal(400, "nearest needs lat and lon");
    if (*lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) {
      throw Refusal(400, "latitude -90 to 90 and longitude -180 to 180, not " + fixed(*lat, 4) + "," + fixed(*lon, 4));
    }
    return {200, kJson, service.nearest(*lat, *lon, count), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/station") {
    const std::string id = p.required("id");
    p.finish();
    return {200, kJson, service.station(id), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/extremes") {
    const std::string id = p.required("id");
    if (p.choice("method", {"model", "table"}) == "table") {
      // The interactive program's engine and windows, as predict --method table.
      for (const char* modelOnly : {"datum", "level", "interval", "sun", "daylight"}) {
        if (p.text(modelOnly)) throw Refusal(400, std::string(modelOnly) + " goes with the model (method=model)");
      }
      PredictQuery q = predictQuery(p, id);
      rangeOf(p, q, request.today, 7, kMaxRangeDays);
      q.moon = p.flag("moon");
      q.sky.moon = q.moon;  // the moon's rising and setting too, as predict --moon gives them
      p.finish();
      return {200, kJson, service.prediction(q, Format::json, request.nowUtcSeconds), {{"Cache-Control", "no-cache"}}};
    }
    if (std::optional<CurrentSource> current = service.currentSource(id)) {
      // A current station: slack water and the greatest flood and ebb, as predict gives them.
      useNodal(*current, p);
      const CurrentQuery q = currentQueryOf(p, *current, request.today, 7, kMaxRangeDays);
      const std::optional<int> interval = p.text("interval") ? std::optional<int>(p.whole("interval", 1, 1440, 60)) : std::nullopt;
      p.finish();
      if (interval) refuseLargeAnswer((q.to - q.from) / 60.0 / *interval, kMaxAnswerSteps, "steps");
      std::string body;
      try {
        if (interval) {
          body = currentSamplesText(currentSamples(*current, q, *interval * 60.0), Format::json);
        } else {
          CurrentPrediction prediction = predictCurrents(*current, q);
          prediction.stampUtcSeconds = request.nowUtcSeconds;
          body = currentPredictionText(prediction, Format::json);
        }
      } catch (const Failure& failure) {
        throw Refusal(400, failure.what());
      }
      return {200, kJson, std::move(body), {{"Cache-Control", "no-cache"}}};
    }
    ModelStation station = service.modelStation(id);
    useNodal(station, p);
    const ModelPredictQuery q = modelQuery(p, station, request.today, 7, kMaxRangeDays);
    p.finish();
    return {200, kJson, service.modelPredict(station, q, Format::json, request.nowUtcSeconds), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/at") {
    // The water at an instant (default now), as zorval-tides at answers.
    const std::string id = p.required("id");
    const std::string time = p.choice("time", {"station", "utc", "local"});
    const ModelTime clock = time == "utc" ? ModelTime::utc : time == "local" ? ModelTime::local : ModelTime::station;
    if (std::optional<CurrentSource> current = service.currentSource(id)) {
      // A current station: flooding or ebbing, how fast, and the next slack, as at answers.
      useNodal(*current, p);
      if (p.text("datum")) throw Refusal(400, "datum goes with tide stations; " + current->station.name + " is a current station");
      CurrentQuery q;
      q.time = clock;
      if (const std::optional<std::string> u = p.text("units")) {
        if (*u != "kn" && *u != "m/s") throw Refusal(400, "units for a current station must be kn or m/s, not \"" + *u + "\"");
        q.unit = *u == "kn" ? SpeedUnit::knots : SpeedUnit::metresPerSecond;
      }
      const std::string at = p.text("at").value_or("now");
      p.finish();
      try {
        const double instant = at == "now" ? static_cast<double>(request.nowUtcSeconds) : parseInstant(at, "at", shownStation(*current), q.time);
        return {200, kJson, currentStateText(currentState(*current, q, instant), Format::json), {{"Cache-Control", "no-cache"}}};
      } catch (const Failure& failure) {
        throw Refusal(400, failure.what());
      }
    }
    ModelStation station = service.modelStation(id);
    useNodal(station, p);
    model::Units units = model::Units::stationDefault;
    if (const std::optional<std::string> u = p.text("units")) {
      if (*u != "ft" && *u != "m") throw Refusal(400, "units must be ft or m, not \"" + *u + "\"");
      units = *u == "m" ? model::Units::metres : model::Units::feet;
    }
    const std::string datum = p.text("datum").value_or("");
    const std::string at = p.text("at").value_or("now");
    p.finish();
    double instant = static_cast<double>(request.nowUtcSeconds);
    if (at != "now") {
      try {
        instant = parseInstant(at, "at", station, clock);
      } catch (const Failure& failure) {
        throw Refusal(400, failure.what());
      }
    }
    return {200, kJson, service.modelAtInstant(station, instant, datum, units, clock, Format::json), {{"Cache-Control", "no-cache"}}};
  }
  if (std::string id = idBetween(path, "/calendar/", ".ics"); !id.empty()) {
    // Always from today, so that a subscribed calendar rolls forward by itself. Made once a
    // day (its stamp is the day's start), so that it is the same all day and can be cached.
    for (const char* notHere : {"from", "to", "interval"}) {
      if (p.text(notHere)) throw Refusal(400, std::string("a calendar starts today and takes days, not ") + notHere);
    }
    if (std::optional<CurrentSource> current = service.currentSource(id)) {
      // A current station: one event each slack, greatest flood and ebb (only=slack: the
      // divers' calendar), as predict --format ics gives them.
      useNodal(*current, p);
      const CurrentQuery q = currentQueryOf(p, *current, request.today, 60, kMaxCalendarDays);
      p.finish();
      const long long stamp = request.today * 86400;
      std::string body;
      try {
        CurrentPrediction prediction = predictCurrents(*current, q);
        prediction.stampUtcSeconds = stamp;
        body = currentPredictionText(prediction, Format::ics);
      } catch (const Failure& failure) {
        throw Refusal(400, failure.what());
      }
      Reply r{200, "text/calendar; charset=utf-8", std::move(body), {}};
      r.headers.emplace_back("Last-Modified", httpDate(stamp));
      r.headers.emplace_back("Cache-Control", "public, max-age=3600");
      return r;
    }
    ModelStation station = service.modelStation(id);
    useNodal(station, p);
    const ModelPredictQuery q = modelQuery(p, station, request.today, 60, kMaxCalendarDays);
    p.finish();
    const long long stamp = request.today * 86400;
    Reply r{200, "text/calendar; charset=utf-8", service.modelPredict(station, q, Format::ics, stamp), {}};
    r.headers.emplace_back("Last-Modified", httpDate(stamp));
    r.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return r;
  }
  for (const char* kind : {".svg", ".png"}) {
    if (std::string id = idBetween(path, "/graph/", kind); !id.empty()) {
      GraphQuery g;
      if (const std::optional<CurrentSource> current = service.currentSource(id)) {
        // A current station: its velocity along the flood axis, in kn or m/s.
        refuseTideParameters(p, *current, {"datum", "only", "below", "above"});
        g.speed = speedUnitOf(p);
        g.prediction.sourceId = id;
        const ModelTime clock = clockOf(p);
        g.prediction.time = clock == ModelTime::utc ? TimeMode::utc : clock == ModelTime::local ? TimeMode::local : TimeMode::station;
        rangeOf(p, g.prediction, request.today, 2, kMaxGraphDays);
      } else {
        g.stationUnits = !p.text("units").has_value();
        g.prediction = predictQuery(p, id);
        rangeOf(p, g.prediction, request.today, 2, kMaxGraphDays);
        g.datum = p.text("datum").value_or("");
      }
      g.widthPx = p.whole("width", 200, 4000, 800);
      g.heightPx = p.whole("height", 200, 4000, 400);
      g.nowUtcSeconds = request.nowUtcSeconds;
      p.finish();
      const bool asPng = kind == std::string(".png");
      std::string body = service.graph(g, asPng);
      if (body.empty()) throw Failure("the graph could not be drawn");
      return {200, asPng ? "image/png" : "image/svg+xml; charset=utf-8", std::move(body), {{"Cache-Control", "no-cache"}}};
    }
  }
  throw Refusal(404, "no such page: " + path);
}

}  // namespace

std::string httpDate(long long utcSeconds) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
       "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
  return headers;
}

Reply route(const Request& request, Service& service) {
  Reply reply;
  try {
    reply = answer(request, service);
  } catch (const Refusal& refusal) {
    reply = error(refusal.status, refusal.what());
  } catch (const Failure& failure) {
    // The catalogue's own trouble (a file it names cannot be read): the server's fault.
    reply = error(500, service.inCatalogue(failure.what()));
  } catch (const std::exception& e) {
    reply = error(500, std::string("internal error: ") + e.what());
  }
  if (reply.status == 200) {
    const std::string tag = entityTag(reply.body);
    reply.headers.emplace_back("ETag", tag);
    std::string lastModified;
    for (const auto& [name, value] : reply.headers) {
      if (name == "Last-Modified") lastModified = value;
    }
    const bool unchanged = !request.ifNoneMatch.empty() ? request.ifNoneMatch.find(tag) != std::string::npos || request.ifNoneMatch == "*"
                                                        : !lastModified.empty() && request.ifModifiedSince == lastModified;
    if (unchanged) {
      reply.status = 304;
      reply.body.clear();
    }
  }
  return reply;
}

}  // namespace zorval::tides
