// The tide feed for home automation: per station, a Home Assistant MQTT device with its sensors
// (discovery configurations), and the messages of an instant (the water now; the next events;
// the next 7 days as a dashboard card's attributes), from the same queries as zorval-tides' at
// and predict (model/query.h for a tide station, forecast/current_query.h for a current). Plain
// messages out; publish/mqtt_client.h puts them on the wire.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forecast/current_query.h"
#include "forecast/model_tides.h"
#include "model/station_file.h"

namespace zorval::publish {

// One MQTT message.
struct Message {
  std::string topic;
  std::string payload;
  bool retain = true;
  bool everyTime = false;  // sent at every instant, changed or not (the water now)
};

// Topics and names shared by every station of a feed.
struct FeedOptions {
  std::string topicPrefix = "zorval";           // the feed's own topics: <prefix>/<node>/...
  std::string discoveryPrefix = "homeassistant";  // Home Assistant's: <prefix>/sensor/<node>/<object>/config
  std::string swVersion;                          // the device's sw_version
  double weekDays = 7.0;                          // the attributes' span
};

// The topic the publisher's availability is on: <prefix>/status, "online" or "offline".
std::string statusTopic(const FeedOptions& options);
// Home Assistant's own status topic: <discovery prefix>/status.
std::string homeAssistantStatusTopic(const FeedOptions& options);

// A station's part of the feed.
class StationFeed {
 public:
  virtual ~StationFeed() = default;
  // Its retained discovery configurations, one a sensor.
  virtual std::vector<Message> discovery() const = 0;
  // Its state messages at an instant (seconds since 1970 UTC): the water now, the next events,
  // the next days. The caller sends only those whose payload changed.
  virtual std::vector<Message> state(double utcSeconds) const = 0;
};

// What a tide station's feed asks for.
struct TideFeedQuery {
  std::string datum;                                // empty: chart datum
  model::Units units = model::Units::stationDefault;
  std::optional<double> level;                      // its next crossing, in the units
};

// The feed of a tide station (its coefficient where it takes Brest's: the station's
// tide.coefficientReference). Throws Failure when the query cannot be answered (a datum it lacks).
std::unique_ptr<StationFeed> tideFeed(tides::ModelStation station, const TideFeedQuery& query, const FeedOptions& options);

// The feed of a current station.
std::unique_ptr<StationFeed> currentFeed(tides::CurrentSource source, tides::SpeedUnit unit, const FeedOptions& options);

// "noaa/9447130" -> "noaa_9447130": a name Home Assistant takes in a topic and an id.
std::string nodeId(const std::string& stationId);

}  // namespace zorval::publish
