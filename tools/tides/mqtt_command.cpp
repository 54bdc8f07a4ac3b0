#include "tools/tides/mqtt_command.h"
#include "tools/tides/readiness.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "forecast/current_query.h"
#include "forecast/model_tides.h"
#include "publish/mqtt_client.h"

#ifndef ZORVAL_VERSION
#define ZORVAL_VERSION "0"
#endif

namespace zorval::tides {

namespace {

// A topic level of the user's: printable, no wildcard, no empty level.
std::string topicPart(const std::string& text, const char* option) {
  bool ok = !text.empty() && text.front() != '/' && text.back() != '/' && text.find("//") == std::string::npos;
  for (unsigned char c : text) ok &= c > 0x20 && c < 0x7f && c != '+' && c != '#';
  if (!ok) throw Failure(std::string(option) + " must be a topic of printable characters without + or # or empty levels, not \"" + text + "\"");
  return text;
}

double number(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value)) throw Failure(what + " must be a number, not \"" + text + "\"");
  return value;
}

// HOST, HOST:PORT or [IPv6]:PORT.
void parseBroker(const std::string& text, publish::BrokerOptions& broker) {
  std::string host = text, port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) throw Failure("--broker must be HOST[:PORT], not \"" + text + "\"");
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') throw Failure("--broker must be HOST[:PORT], not \"" + text + "\"");
      port = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos && text.find(':') == colon) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty()) throw Failure("--broker must be HOST[:PORT], not \"" + text + "\"");
  broker.host = host;
  if (port.empty()) return;
  bool digits = port.size() <= 5;
  for (char c : port) digits &= c >= '0' && c <= '9';
  const int value = digits ? std::stoi(port) : 0;
  if (value < 1 || value > 65535) throw Failure("the port of --broker must be from 1 to 65535, not \"" + port + "\"");
  broker.port = value;
}

// The password: the file's first line (without its line end).
std::string readPassword(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("--password-file " + path + " cannot be read");
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw Failure("--password-file " + path + " holds no password on its first line");
  return line;
}

// "YYYY-MM-DDTHH:MM[:SS]" in UTC, as seconds since 1970.
double parseUtc(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  const bool ok = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) == 6 ||
                  (second = 0, std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &used) == 5);
  if (!ok || used != static_cast<int>(text.size())) throw Failure("--now must be YYYY-MM-DDTHH:MM[:SS] (UTC), not \"" + text + "\"");
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<double>(timegm(&t));
}

}  // namespace

int runMqttCommand(const MqttCommand& m) {
  const MqttArguments& a = *m.args;
  const auto given = [&](const char* option) { return m.command->count(option) > 0; };
  publish::BrokerOptions broker;
  parseBroker(a.broker, broker);
  broker.username = a.username;
  if (given("--password-file")) {
    if (a.username.empty()) throw Failure("--password-file goes with --username");
    broker.password = readPassword(a.passwordFile);
  }
  broker.tls = a.tls || given("--cafile");
  broker.cafile = a.cafile;
  if (given("--cafile") && !std::ifstream(a.cafile)) throw Failure("--cafile " + a.cafile + " cannot be read");
  broker.clientId = a.clientId;

  publish::FeedOptions feed;
  feed.topicPrefix = topicPart(a.topicPrefix, "--topic-prefix");
  feed.discoveryPrefix = topicPart(a.discoveryPrefix, "--discovery-prefix");
  feed.swVersion = ZORVAL_VERSION;

  publish::RunOptions run;
  const double interval = number(a.interval, "--interval");
  if (interval < 1.0 || interval > 86400.0) throw Failure("--interval must be from 1 to 86400 seconds, not \"" + a.interval + "\"");
  run.intervalSeconds = interval;
  if (given("--now")) {
    const double start = parseUtc(a.now);
    const auto began = std::chrono::steady_clock::now();
    run.clock = [start, began] {
      return start + std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
  } else {
    run.clock = [] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }

  publish::TideFeedQuery tideQuery;
  tideQuery.datum = a.datum;
  if (!a.units.empty() && a.units != "ft" && a.units != "m" && a.units != "kn" && a.units != "m/s") {
    throw Failure("--units must be ft or m (tides), kn or m/s (currents), not \"" + a.units + "\"");
  }
  tideQuery.units = a.units == "ft" ? model::Units::feet : a.units == "m" ? model::Units::metres : model::Units::stationDefault;
  if (given("--level")) tideQuery.level = number(a.level, "--level");
  const SpeedUnit speed = a.units == "m/s" ? SpeedUnit::metresPerSecond : SpeedUnit::knots;
  std::optional<model::NodalConvention> nodal;
  if (given("--nodal")) {
    if (a.nodal != "year" && a.nodal != "continuous") throw Failure("--nodal must be year or continuous, not \"" + a.nodal + "\"");
    nodal = a.nodal == "year" ? model::NodalConvention::year : model::NodalConvention::continuous;
  }
  // A station as at and predict take it, with --nodal in place of its source's convention.
  const auto tide = [&](ModelStation station) {
    if (nodal) model::useNodal(station.tide, *nodal);
    return publish::tideFeed(std::move(station), tideQuery, feed);
  };
  const auto current = [&](CurrentSource source) {
    if (nodal) source.reference.harmonics.nodal = *nodal;
    return publish::currentFeed(std::move(source), speed, feed);
  };

  if (a.ids.empty() && a.stations.empty() && a.nears.empty() && a.harmonics.empty()) {
    throw Failure("mqtt needs a station: --id SOURCE_ID, --station TEXT, --near LAT,LON or --harmonics FILE");
  }
  std::vector<std::unique_ptr<publish::StationFeed>> stations;
  const std::filesystem::path dir = findCatalogue(a.data);
  Catalogue catalogue(dir);
  const bool speedUnits = a.units == "kn" || a.units == "m/s", heightUnits = a.units == "ft" || a.units == "m";
  const auto addStation = [&](const Station& station) {
    if (kindOf(station) == "current" && heightUnits) throw Failure("--units for a current station must be kn or m/s, not \"" + a.units + "\"");
    if (kindOf(station) != "current" && speedUnits) throw Failure("--units for a tide station must be ft or m, not \"" + a.units + "\"");
    if (kindOf(station) == "current") {
      std::optional<CurrentSource> source = currentSourceOfFile(catalogue.stationFilePath(station), dir, station.sourceId);
      if (!source) throw Failure(station.name + " has no current in its model file");
      stations.push_back(current(std::move(*source)));
    } else {
      stations.push_back(tide(loadModelStation(catalogue, station)));
    }
  };
  for (const std::string& id : a.ids) addStation(*catalogue.byId(id));
  for (const std::string& name : a.stations) {
    std::vector<const Station*> ambiguous;
    addStation(*catalogue.resolve(name, ambiguous));
  }
  for (const std::string& near : a.nears) {
    const std::size_t comma = near.find(',');
    if (comma == std::string::npos) throw Failure("--near must be LAT,LON, not \"" + near + "\"");
    const double lat = number(near.substr(0, comma), "the latitude of --near");
    const double lon = number(near.substr(comma + 1), "the longitude of --near");
    if (speedUnits) throw Failure("--units for a tide station must be ft or m, not \"" + a.units + "\"");
    stations.push_back(tide(nearestModelStation(catalogue, lat, lon)));
  }
  for (const std::string& file : a.harmonics) {
    if (std::optional<CurrentSource> source = currentSourceOfFile(file, dir)) {
      stations.push_back(current(std::move(*source)));
    } else {
      stations.push_back(tide(loadHarmonicsFile(file)));
    }
  }
  // Every station's state once before connecting: a query that cannot be answered (a datum a
  // station lacks) stops here, with nothing on the wire.
  for (const auto& s : stations) s->state(run.clock());

  // Ready once its stations are known and its stop signals are taken; the publisher connects
  // (and reconnects) by itself.
  run.started = [&] { tellReady("publishing " + std::to_string(stations.size()) + " stations to " + a.broker); };
  run.stopping = tellStopping;
  std::string error;
  const int status = publish::runPublisher(broker, feed, run, stations, error);
  if (status != 0) std::fprintf(stderr, "zorval-tides: %s\n", error.c_str());
  return status;
}

int startMqttCommand(const MqttCommand& mqtt, char** /*argv*/) { return runMqttCommand(mqtt); }

}  // namespace zorval::tides
