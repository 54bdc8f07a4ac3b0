#include "publish/feed.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "catalogue/failure.h"
#include "forecast/formats/current_output.h"
#include "model/currents.h"
#include "model/query.h"

namespace zorval::publish {
namespace {

using nlohmann::ordered_json;
using tides::Failure;

constexpr double kSecondsPerDay = 86400.0;

// A height or rate to hundredths, as at and predict give them.
double rounded(double value) { return std::round(value * 100.0) / 100.0 + 0.0; }

// "2027-03-08T11:23+00:00": an instant to the minute, in UTC (Home Assistant's timestamp form).
std::string isoUtc(double seconds) {
  std::string out;
  tides::appendIsoTime(out, seconds, 0);
  return out;
}

// The parts every sensor's configuration shares.
struct Device {
  std::string node;      // "ticon_brest_822_fra_uhslc_fd"
  std::string stationId, name, model;
};

class SensorWriter {
 public:
  SensorWriter(const FeedOptions& options, Device device) : options_(options), device_(std::move(device)) {}

  std::string base() const { return options_.topicPrefix + "/" + device_.node; }

  // One sensor: its object id, name, state topic (under the station's base) and value template,
  // and the fields Home Assistant defines for its kind.
  Message sensor(const std::string& object, const std::string& name, const std::string& topic, const std::string& value,
                 const ordered_json& extra) const {
    ordered_json c;
    c["name"] = name;
    c["unique_id"] = "zorval_" + device_.node + "_" + object;
    c["default_entity_id"] = "sensor." + device_.node + "_" + object;  // (object_id before Home Assistant 2025.10)
    c["state_topic"] = base() + "/" + topic;
    c["value_template"] = "{{ value_json." + value + " }}";
    for (const auto& [key, v] : extra.items()) c[key] = v;
    c["availability_topic"] = statusTopic(options_);
    c["payload_available"] = "online";
    c["payload_not_available"] = "offline";
    c["device"] = {{"identifiers", ordered_json::array({"zorval_" + device_.node})},
                   {"name", device_.name},
                   {"manufacturer", "ZORVAL"},
                   {"model", device_.model},
                   {"sw_version", options_.swVersion}};
    c["origin"] = {{"name", "zorval-tides"}, {"sw_version", options_.swVersion}};
    return {options_.discoveryPrefix + "/sensor/" + device_.node + "/" + object + "/config", c.dump(), true};
  }

 private:
  const FeedOptions& options_;
  Device device_;
};

ordered_json measurement(const std::string& unit, const char* deviceClass) {
  ordered_json j = {{"unit_of_measurement", unit}, {"state_class", "measurement"}};
  if (deviceClass) j["device_class"] = deviceClass;
  return j;
}
ordered_json timestamp() { return {{"device_class", "timestamp"}}; }
ordered_json states(std::initializer_list<const char*> options) {
  ordered_json list = ordered_json::array();
  for (const char* o : options) list.push_back(o);
  return {{"device_class", "enum"}, {"options", list}};
}

// An event as the feed's JSON gives it: time (UTC), height, and a high water's coefficient.
ordered_json eventJson(const model::TideEvent& e) {
  ordered_json j = {{"time", isoUtc(e.time)}, {"height", rounded(e.height)}};
  if (e.coefficient) j["coefficient"] = *e.coefficient;
  return j;
}

class TideFeed : public StationFeed {
 public:
  TideFeed(tides::ModelStation station, const TideFeedQuery& query, const FeedOptions& options)
      : station_(std::move(station)), query_(query), options_(options),
        writer_(options_, Device{nodeId(station_.id), station_.id, station_.name, "Tide predictions (" + station_.id + ")"}) {
    model::TideQueryError error;
    const std::optional<model::TideFrame> frame = model::tideFrame(station_.tide, query_.datum, query_.units, error);
    if (!frame) throw Failure(error.message);
    unit_ = frame->feet ? "ft" : "m";
  }

  std::vector<Message> discovery() const override {
    std::vector<Message> out;
    // A subordinate's heights are known at its high and low waters only: no height now.
    if (!subordinate()) {
      ordered_json height = measurement(unit_, "distance");
      height["json_attributes_topic"] = writer_.base() + "/week";
      height["icon"] = "mdi:waves";
      out.push_back(writer_.sensor("height", "Height", "now", "height", height));
      ordered_json rate = measurement(unit_ + "/h", nullptr);
      rate["icon"] = "mdi:swap-vertical";
      out.push_back(writer_.sensor("rate", "Rate", "now", "rate_per_hour", rate));
      out.push_back(writer_.sensor("tide", "Tide", "now", "state", states({"rising", "falling"})));
    }
    ordered_json nextHigh = timestamp();
    if (subordinate()) nextHigh["json_attributes_topic"] = writer_.base() + "/week";
    out.push_back(writer_.sensor("next_high", "Next high water", "events", "next_high.time", nextHigh));
    out.push_back(writer_.sensor("next_high_height", "Next high water height", "events", "next_high.height",
                                 measurement(unit_, "distance")));
    out.push_back(writer_.sensor("next_low", "Next low water", "events", "next_low.time", timestamp()));
    out.push_back(writer_.sensor("next_low_height", "Next low water height", "events", "next_low.height",
                                 measurement(unit_, "distance")));
    if (query_.level && !subordinate()) {
      char level[48];
      std::snprintf(level, sizeof level, "%.2f", *query_.level);
      out.push_back(writer_.sensor("next_level", "Next crossing of " + std::string(level) + " " + unit_, "events",
                                   "next_level.time", timestamp()));
    }
    if (station_.tide.coefficientReference) {
      ordered_json c = {{"state_class", "measurement"}, {"icon", "mdi:arrow-expand-vertical"}};
      out.push_back(writer_.sensor("coefficient", "Tide coefficient", "events", "next_high.coefficient", c));
    }
    return out;
  }

  std::vector<Message> state(double t) const override {
    model::TideQueryError error;
    std::vector<Message> out;
    std::optional<model::TideNow> now;
    if (!subordinate()) {
      now = model::tideAt(station_.tide, t, query_.datum, query_.units, error);
      if (!now) throw Failure(error.message);
      ordered_json n = {{"time", isoUtc(t)},
                        {"height", rounded(now->height)},
                        {"state", now->ratePerHour > 0.0 ? "rising" : "falling"},
                        {"rate_per_hour", rounded(now->ratePerHour)},
                        {"unit", unit_},
                        {"datum", now->frame.datum}};
      out.push_back({writer_.base() + "/now", n.dump(), true, true});
    }

    // The next days, as predict gives them from the instant's minute.
    const double from = std::floor(t / 60.0) * 60.0, to = from + options_.weekDays * kSecondsPerDay;
    model::TideRequest request;
    request.from = from - 30.0;
    request.to = to + 30.0;
    request.datum = query_.datum;
    request.units = query_.units;
    if (!subordinate()) request.level = query_.level;
    request.uids = false;
    const std::optional<model::TidePrediction> week = model::predictTides(station_.tide, request, error);
    if (!week) throw Failure(error.message);
    const auto shownInRange = [&](double time) {
      const double shown = std::floor((time + 30.0) / 60.0) * 60.0;
      return shown >= from && shown < to;
    };
    ordered_json events = ordered_json::array();
    for (const model::TideEvent& e : week->extremes) {
      if (!shownInRange(e.time)) continue;
      ordered_json j = {{"time", isoUtc(e.time)}, {"type", e.kind == model::TideEventKind::high ? "high" : "low"},
                        {"height", rounded(e.height)}};
      if (e.coefficient) j["coefficient"] = *e.coefficient;
      events.push_back(j);
    }
    // The next high and low: at's for a reference; a subordinate's from the same prediction.
    std::optional<model::TideEvent> nextHigh = now ? now->nextHigh : std::nullopt, nextLow = now ? now->nextLow : std::nullopt;
    for (const model::TideEvent& e : now ? std::vector<model::TideEvent>{} : week->extremes) {
      std::optional<model::TideEvent>& slot = e.kind == model::TideEventKind::high ? nextHigh : nextLow;
      if (e.time > t && !slot) slot = e;
    }
    ordered_json next = {{"next_high", nextHigh ? eventJson(*nextHigh) : ordered_json(nullptr)},
                         {"next_low", nextLow ? eventJson(*nextLow) : ordered_json(nullptr)}};
    if (query_.level && !subordinate()) {
      ordered_json crossing = nullptr;
      for (const model::TideEvent& c : week->crossings) {
        if (c.time > t) {
          crossing = {{"time", isoUtc(c.time)}, {"direction", c.kind == model::TideEventKind::rising ? "rising" : "falling"}};
          break;
        }
      }
      next["level"] = rounded(*query_.level);
      next["next_level"] = crossing;
    }
    next["unit"] = unit_;
    out.push_back({writer_.base() + "/events", next.dump(), true});
    ordered_json attributes = {{"station", station_.name}, {"source_id", station_.id}, {"from", isoUtc(from)},
                               {"to", isoUtc(to)},         {"unit", unit_},            {"datum", week->frame.datum},
                               {"events", events}};
    out.push_back({writer_.base() + "/week", attributes.dump(), true});
    return out;
  }

 private:
  bool subordinate() const { return station_.tide.station.offsets.has_value(); }

  tides::ModelStation station_;
  TideFeedQuery query_;
  const FeedOptions& options_;
  SensorWriter writer_;
  std::string unit_;
};

class CurrentFeed : public StationFeed {
 public:
  CurrentFeed(tides::CurrentSource source, tides::SpeedUnit unit, const FeedOptions& options)
      : source_(std::move(source)), unit_(unit), options_(options),
        writer_(options_, Device{nodeId(source_.station.id), source_.station.id, source_.station.name,
                                 "Tidal current predictions (" + source_.station.id + ")"}) {}

  std::vector<Message> discovery() const override {
    const std::string unit = tides::speedUnitText(unit_);
    std::vector<Message> out;
    ordered_json speed = measurement(unit, "speed");
    speed["json_attributes_topic"] = writer_.base() + "/week";
    out.push_back(writer_.sensor("speed", "Current speed", "now", "speed", speed));
    ordered_json direction = {{"unit_of_measurement", "°"}, {"icon", "mdi:compass-outline"}};
    out.push_back(writer_.sensor("direction", "Current direction", "now", "direction", direction));
    out.push_back(writer_.sensor("current", "Current", "now", "state", states({"flooding", "ebbing", "slack"})));
    out.push_back(writer_.sensor("next_slack", "Next slack water", "events", "next_slack.time", timestamp()));
    out.push_back(writer_.sensor("next_max", "Next greatest current", "events", "next_max.time", timestamp()));
    out.push_back(writer_.sensor("next_max_speed", "Next greatest current speed", "events", "next_max.speed",
                                 measurement(unit, "speed")));
    return out;
  }

  std::vector<Message> state(double t) const override {
    tides::CurrentQuery query;
    query.time = tides::ModelTime::utc;
    query.unit = unit_;
    const tides::CurrentState now = tides::currentState(source_, query, t);
    const auto speed = [&](double knots) { return std::stod(tides::speedText(std::fabs(knots), unit_, 2)); };
    std::vector<Message> out;
    const std::optional<double> direction = model::setDirection(source_.directions, now.velocity);
    ordered_json n = {{"time", isoUtc(t)},
                      {"speed", speed(now.velocity)},
                      {"direction", direction ? ordered_json(std::lround(*direction) % 360) : ordered_json(nullptr)},
                      {"state", speed(now.velocity) == 0.0 ? "slack" : now.velocity > 0.0 ? "flooding" : "ebbing"},
                      {"velocity", std::stod(tides::speedText(now.velocity, unit_, 2))},
                      {"unit", tides::speedUnitText(unit_)}};
    out.push_back({writer_.base() + "/now", n.dump(), true, true});
    const double from = std::floor(t / 60.0) * 60.0;
    query.from = from;
    query.to = from + options_.weekDays * kSecondsPerDay;
    const tides::CurrentPrediction week = tides::predictCurrents(source_, query);
    ordered_json events = ordered_json::array();
    ordered_json nextSlack = nullptr, nextMax = nullptr;
    for (const model::CurrentEvent& e : week.events) {
      ordered_json j = {{"time", isoUtc(e.time)}, {"type", tides::currentTypeName(e.kind)}, {"speed", speed(e.velocity)}};
      if (e.direction) j["direction"] = std::lround(*e.direction) % 360;
      if (e.time > t && nextSlack.is_null() && tides::keeps(tides::CurrentOnly::slack, e.kind)) nextSlack = j;
      if (e.time > t && nextMax.is_null() &&
          (e.kind == model::CurrentEventKind::maxFlood || e.kind == model::CurrentEventKind::maxEbb)) {
        nextMax = j;
      }
      events.push_back(j);
    }
    ordered_json next = {{"next_slack", nextSlack}, {"next_max", nextMax}, {"unit", tides::speedUnitText(unit_)}};
    out.push_back({writer_.base() + "/events", next.dump(), true});
    ordered_json attributes = {{"station", source_.station.name}, {"source_id", source_.station.id}, {"from", isoUtc(from)},
                               {"to", isoUtc(query.to)}, {"unit", tides::speedUnitText(unit_)}, {"events", events}};
    out.push_back({writer_.base() + "/week", attributes.dump(), true});
    return out;
  }

 private:
  tides::CurrentSource source_;
  tides::SpeedUnit unit_;
  const FeedOptions& options_;
  SensorWriter writer_;
};

}  // namespace

std::string statusTopic(const FeedOptions& options) { return options.topicPrefix + "/status"; }
std::string homeAssistantStatusTopic(const FeedOptions& options) { return options.discoveryPrefix + "/status"; }

std::string nodeId(const std::string& stationId) {
  std::string out;
  for (char c : stationId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '_';
  }
  return out.empty() ? "station" : out;
}

std::unique_ptr<StationFeed> tideFeed(tides::ModelStation station, const TideFeedQuery& query, const FeedOptions& options) {
  return std::make_unique<TideFeed>(std::move(station), query, options);
}

std::unique_ptr<StationFeed> currentFeed(tides::CurrentSource source, tides::SpeedUnit unit, const FeedOptions& options) {
  return std::make_unique<CurrentFeed>(std::move(source), unit, options);
}

}  // namespace zorval::publish
