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

// nodal=year|continuous: the node factors' convention in place of the station's source's.
void useNodal(ModelStation& station, Parameters& p) {
  if (const auto n = refusing([&] { return nodalOf(p); })) model::useNodal(station.tide, *n);
}
void useNodal(CurrentSource& current, Parameters& p) {
  if (const auto n = refusing([&] { return nodalOf(p); })) current.reference.harmonics.nodal = *n;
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
      PredictQuery q = refusing([&] { return tableRequest(p, request.today, {7, kMaxRangeDays}); });
      q.sourceId = id;
      p.finish();
      return {200, kJson, service.prediction(q, Format::json, request.nowUtcSeconds), {{"Cache-Control", "no-cache"}}};
    }
    if (std::optional<CurrentSource> current = service.currentSource(id)) {
      // A current station: slack water and the greatest flood and ebb, as predict gives them.
      useNodal(*current, p);
      const CurrentRequest q = refusing([&] { return currentRequest(p, *current, request.today, {7, kMaxRangeDays}); });
      const std::optional<int> interval = refusing([&] { return currentIntervalOf(p, q); });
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
    const TideRequest q = refusing([&] { return tideRequest(p, station, request.today, {7, kMaxRangeDays}); });
    p.finish();
    if (q.intervalMinutes) refuseLargeAnswer((q.to - q.from) / 60.0 / *q.intervalMinutes, kMaxAnswerHeights, "heights");
    return {200, kJson, service.modelPredict(station, q, Format::json, request.nowUtcSeconds), {{"Cache-Control", "no-cache"}}};
  }
  if (path == "/api/at") {
    // The water at an instant (default now), as zorval-tides at answers.
    const std::string id = p.required("id");
    const ModelTime clock = refusing([&] { return clockOf(p); });
    if (std::optional<CurrentSource> current = service.currentSource(id)) {
      // A current station: flooding or ebbing, how fast, and the next slack, as at answers.
      useNodal(*current, p);
      refusing([&] { refuseTideValues(p, current->station.name, kTideOnlyValues); });
      CurrentRequest q;
      q.time = clock;
      q.unit = refusing([&] { return speedUnitOf(p); });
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
    const model::Units units = refusing([&] { return tideUnitsOf(p); });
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
      const CurrentRequest q = refusing([&] { return currentRequest(p, *current, request.today, {60, kMaxCalendarDays}); });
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
    const TideRequest q = refusing([&] { return tideRequest(p, station, request.today, {60, kMaxCalendarDays}); });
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
        refusing([&] { refuseTideValues(p, current->station.name, {"datum", "only", "below", "above"}); });
        g.speed = refusing([&] { return speedUnitOf(p); });
      } else {
        g.stationUnits = !p.given("units");
        g.prediction.metres = p.choice("units", {"ft", "m"}) == "m";
        g.datum = p.text("datum").value_or("");
      }
      g.prediction.sourceId = id;
      g.prediction.time = refusing([&] { return clockOf(p); });
      std::tie(g.prediction.firstDay, g.prediction.dayCount) =
          refusing([&] { return dayRangeOf(p, request.today, {2, kMaxGraphDays}); });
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
