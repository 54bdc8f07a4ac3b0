// zorval-tides mqtt against Debian's mosquitto broker, started here on a free loopback port with
// a configuration of its own: the discovery configurations Home Assistant reads, the values
// against at and predict for the same instant, the broker going away and coming back, SIGTERM,
// the failures at start, and a burst of Home Assistant's "online". Skipped where mosquitto is
// not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";
const std::string kBrest = "ticon/brest-822-fra-uhslc_fd";
const std::string kNode = "ticon_brest_822_fra_uhslc_fd";
const std::string kNow = "2027-03-08T12:00:00";

std::string mosquittoProgram() {
  for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

#define SKIP_WITHOUT_MOSQUITTO()                                                                        \
  do {                                                                                                   \
    if (mosquittoProgram().empty()) {                                                                    \
      GTEST_SKIP() << "mosquitto is not installed (Debian package mosquitto): the MQTT tests are skipped"; \
    }                                                                                                    \
  } while (false)

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A folder of the test's own, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/zorval-mqtt-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

// A child process; its standard error to a file.
struct Process {
  pid_t pid = -1;
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept : pid(other.pid) { other.pid = -1; }
  Process& operator=(Process&& other) noexcept {
    stop();
    pid = other.pid;
    other.pid = -1;
    return *this;
  }
  Process(const std::vector<std::string>& argv, const fs::path& errFile) {
    pid = ::fork();
    if (pid == 0) {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  // Waits for it to end; the exit status, or -1.
  int wait() {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      wait();
    }
  }
  ~Process() { stop(); }
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The broker, on a port of its own; with a password file when a user is given.
class Broker {
 public:
  explicit Broker(const TempDir& dir, const std::string& user = {}, const std::string& password = {})
      : dir_(dir), port_(freePort()) {
    std::ofstream conf(dir_.path / "mosquitto.conf");
    // (run as root, the broker would become the user mosquitto, who cannot read this folder)
    conf << "listener " << port_ << " 127.0.0.1\npersistence false\nuser " << (::getuid() == 0 ? "root" : "mosquitto") << "\n";
    if (user.empty()) {
      conf << "allow_anonymous true\n";
    } else {
      const fs::path passwords = dir_.path / "passwords";
      const std::string make = "mosquitto_passwd -b -c " + zorval::testing::shellQuoted(passwords.string()) + " " + user + " " +
                               password + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(make.c_str()), 0) << "mosquitto_passwd";
      conf << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
    }
    conf.close();
    start();
  }
  ~Broker() { process_.stop(); }
  int port() const { return port_; }
  void start() {
    process_ = Process({mosquittoProgram(), "-c", (dir_.path / "mosquitto.conf").string()}, dir_.path / "broker.log");
    // Ready once its port takes a connection (refused until it listens).
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(fd);
      if (up) return;
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the broker did not start: " << readFile(dir_.path / "broker.log");
  }
  void stop() {
    ::kill(process_.pid, SIGTERM);
    process_.wait();
  }

 private:
  const TempDir& dir_;
  int port_;
  Process process_;
};

struct Received {
  std::string topic, payload;
  bool retained = false;
};

// A client of the test's own, subscribed to topics; what it receives, in order.
class Client {
 public:
  explicit Client(int port, const std::vector<std::string>& topics = {}, const std::string& user = {},
                  const std::string& password = {})
      : topics_(topics) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      if (rc != 0) return;
      auto* c = static_cast<Client*>(self);
      for (const std::string& t : c->topics_) mosquitto_subscribe(m, nullptr, t.c_str(), 1);
      std::lock_guard lock(c->mutex_);
      c->connected_ = true;
      c->changed_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      c->received_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
                              m->retain});
      c->changed_.notify_all();
    });
    // The broker may still be starting: its port refuses until it listens.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    mosquitto_loop_start(mosq_);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return connected_; });
  }
  ~Client() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }
  bool connected() {
    std::lock_guard lock(mutex_);
    return connected_;
  }
  // Waits until `done` holds of what was received (or the time is up); returns it.
  bool waitFor(const std::function<bool(const std::vector<Received>&)>& done, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(received_); });
  }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void publish(const std::string& topic, const std::string& payload, int qos = 0) {
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, false);
  }

 private:
  std::vector<std::string> topics_;
  mosquitto* mosq_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::vector<Received> received_;
};

std::size_t countTopic(const std::vector<Received>& r, const std::string& topic) {
  std::size_t n = 0;
  for (const Received& m : r) n += m.topic == topic;
  return n;
}
const Received* lastOf(const std::vector<Received>& r, const std::string& topic) {
  for (auto it = r.rbegin(); it != r.rend(); ++it) {
    if (it->topic == topic) return &*it;
  }
  return nullptr;
}

// The publisher for Brest (with a level) from the fixed instant.
Process publisher(const TempDir& dir, int port, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {kTides, "mqtt", "--data", kData, "--broker", "127.0.0.1:" + std::to_string(port),
                                   "--id", kBrest, "--level", "5", "--now", kNow};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return Process(argv, dir.path / "publisher.err");
}

const std::string kStatus = "zorval/status";
const std::string kConfigs = "homeassistant/sensor/" + kNode + "/";
const std::string kBase = "zorval/" + kNode + "/";

bool online(const std::vector<Received>& r) {
  const Received* s = lastOf(r, kStatus);
  return s && s->payload == "online";
}

// The retained messages under a prefix once the publisher is online, as a new subscriber reads them.
std::map<std::string, Received> retained(int port, const std::string& filter, std::size_t count) {
  Client reader(port, {filter});
  reader.waitFor([&](const std::vector<Received>& r) { return r.size() >= count; });
  std::map<std::string, Received> out;
  for (const Received& m : reader.received()) out[m.topic] = m;
  return out;
}

// The value at a template's path, "{{ value_json.next_high.time }}" -> payload["next_high"]["time"].
json valueAt(const json& payload, const std::string& templ) {
  const std::string start = "{{ value_json.";
  EXPECT_EQ(templ.rfind(start, 0), 0u) << templ;
  std::string path = templ.substr(start.size(), templ.size() - start.size() - 3);
  json v = payload;
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '.')) {
    if (!v.is_object() || !v.contains(part)) return nullptr;
    v = v[part];
  }
  return v;
}

TEST(Mqtt, DiscoveryIsWhatHomeAssistantReads) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Client watch(broker.port(), {kStatus});
  Process p = publisher(dir, broker.port());
  ASSERT_TRUE(watch.waitFor(online)) << readFile(dir.path / "publisher.err");
  // Brest: height, rate, tide, the next high and low and their heights, the level's crossing,
  // the coefficient.
  const std::map<std::string, Received> configs = retained(broker.port(), "homeassistant/#", 9);
  ASSERT_EQ(configs.size(), 9u);
  const std::map<std::string, Received> states = retained(broker.port(), "zorval/#", 4);
  std::set<std::string> uniqueIds;
  json device;
  for (const auto& [topic, m] : configs) {
    SCOPED_TRACE(topic);
    EXPECT_TRUE(m.retained);
    EXPECT_EQ(topic.rfind(kConfigs, 0), 0u);
    EXPECT_EQ(topic.substr(topic.size() - 7), "/config");
    const json c = json::parse(m.payload);
    for (const char* field : {"name", "unique_id", "state_topic", "value_template", "availability_topic", "device"}) {
      EXPECT_TRUE(c.contains(field)) << field;
    }
    EXPECT_TRUE(uniqueIds.insert(c.value("unique_id", "")).second) << "unique_id used twice";
    // The entity's id (Home Assistant 2025.10 and later; object_id no more), as the README's card names it.
    EXPECT_FALSE(c.contains("object_id"));
    const std::string sensor = topic.substr(kConfigs.size(), topic.size() - kConfigs.size() - 7);  // "height"
    EXPECT_EQ(c.value("default_entity_id", ""), "sensor." + kNode + "_" + sensor);
    // One device for the station, with what Home Assistant shows of it.
    const json& d = c["device"];
    ASSERT_TRUE(d["identifiers"].is_array() && !d["identifiers"].empty());
    for (const char* field : {"name", "manufacturer", "model", "sw_version"}) EXPECT_TRUE(d[field].is_string()) << field;
    if (device.is_null()) device = d;
    EXPECT_EQ(d, device);
    // Availability: the status topic, "online" now, retained.
    EXPECT_EQ(c["availability_topic"], kStatus);
    ASSERT_TRUE(states.count(kStatus));
    EXPECT_EQ(states.at(kStatus).payload, c.value("payload_available", "online"));
    // Each state topic holds the value its template reads, of the kind its class says.
    const std::string stateTopic = c["state_topic"];
    ASSERT_TRUE(states.count(stateTopic)) << stateTopic;
    EXPECT_TRUE(states.at(stateTopic).retained);
    const json value = valueAt(json::parse(states.at(stateTopic).payload), c["value_template"]);
    const std::string deviceClass = c.value("device_class", "");
    if (deviceClass == "timestamp") {
      ASSERT_TRUE(value.is_string()) << value;
      EXPECT_EQ(value.get<std::string>().size(), 22u) << value;  // 2027-03-08T16:23+00:00
      EXPECT_FALSE(c.contains("unit_of_measurement"));
      EXPECT_FALSE(c.contains("state_class"));
    } else if (deviceClass == "enum") {
      ASSERT_TRUE(value.is_string());
      const std::vector<std::string> options = c["options"];
      EXPECT_NE(std::find(options.begin(), options.end(), value.get<std::string>()), options.end());
      EXPECT_FALSE(c.contains("state_class"));
    } else {
      ASSERT_TRUE(value.is_number()) << value;
      EXPECT_EQ(c.value("state_class", ""), "measurement");
      if (deviceClass == "distance") {
        EXPECT_EQ(c.value("unit_of_measurement", ""), "m");
      }
      if (deviceClass.empty() && c.contains("unit_of_measurement")) {
        EXPECT_EQ(c["unit_of_measurement"], "m/h");
      }
    }
    if (c.contains("json_attributes_topic")) {
      EXPECT_TRUE(states.count(c["json_attributes_topic"].get<std::string>()));
    }
  }
  EXPECT_TRUE(configs.count(kConfigs + "coefficient/config"));
  EXPECT_TRUE(configs.count(kConfigs + "next_level/config"));
}

// zorval-tides run to its end here, its JSON.
json tidesJson(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"--data", kData};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const zorval::testing::ToolRun r = zorval::testing::runTool(kTides, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json::object();
}

TEST(Mqtt, ValuesAreThoseOfAtAndPredict) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Client live(broker.port(), {"zorval/#"});
  Process p = publisher(dir, broker.port(), {"--interval", "1"});
  // Three heights a second apart, and the events and the week once: nothing else on the wire.
  ASSERT_TRUE(live.waitFor([](const std::vector<Received>& r) { return countTopic(r, kBase + "now") >= 3; }))
      << readFile(dir.path / "publisher.err");
  const std::vector<Received> r = live.received();
  EXPECT_EQ(countTopic(r, kBase + "events"), 1u);
  EXPECT_EQ(countTopic(r, kBase + "week"), 1u);
  EXPECT_EQ(countTopic(r, kStatus), 1u);

  const json now = json::parse(lastOf(r, kBase + "now")->payload);
  const json events = json::parse(lastOf(r, kBase + "events")->payload);
  const json week = json::parse(lastOf(r, kBase + "week")->payload);
  const std::string instant = now["time"];  // 2027-03-08T12:00+00:00
  EXPECT_EQ(instant, "2027-03-08T12:00+00:00");
  const json at = tidesJson({"at", "--id", kBrest, "--time", "utc", "--format", "json", instant.substr(0, 16)});
  EXPECT_EQ(now["height"], at["height"]);
  EXPECT_EQ(now["state"], at["state"]);
  EXPECT_EQ(now["rate_per_hour"], at["rate_per_hour"]);
  EXPECT_EQ(now["datum"], at["datum"]["name"]);
  for (const char* which : {"next_high", "next_low"}) {
    EXPECT_EQ(events[which]["time"], at[which]["time"]) << which;
    EXPECT_EQ(events[which]["height"], at[which]["height"]) << which;
    EXPECT_EQ(events[which].value("coefficient", -1), at[which].value("coefficient", -1)) << which;
  }
  EXPECT_TRUE(events["next_high"].contains("coefficient"));
  // The week: the events of predict over the same range, with their coefficients.
  const std::string from = week["from"], to = week["to"];
  const json predict = tidesJson({"predict", "--id", kBrest, "--time", "utc", "--format", "json", "--from", from.substr(0, 16),
                                  "--to", to.substr(0, 16)});
  ASSERT_EQ(week["events"].size(), predict["events"].size());
  EXPECT_GE(week["events"].size(), 26u);
  for (std::size_t k = 0; k < week["events"].size(); ++k) {
    const json& w = week["events"][k];
    const json& e = predict["events"][k];
    EXPECT_EQ(w["time"], e["time"]) << k;
    EXPECT_EQ(w["type"], e["type"]) << k;
    EXPECT_EQ(w["height"], e["height"]) << k;
    EXPECT_EQ(w.value("coefficient", -1), e.value("coefficient", -1)) << k;
  }
  // The level's next crossing, as predict --level gives it.
  const json level = tidesJson({"predict", "--id", kBrest, "--time", "utc", "--format", "json", "--level", "5", "--from",
                                instant.substr(0, 16), "--days", "1"});
  ASSERT_FALSE(level["crossings"].empty());
  EXPECT_EQ(events["next_level"]["time"], level["crossings"][0]["time"]);
  EXPECT_EQ(events["next_level"]["direction"], level["crossings"][0]["direction"]);
}

TEST(Mqtt, ACurrentStationIsWhatAtSays) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  const std::string node = "noaa_ACT1616";
  Client live(broker.port(), {"zorval/" + node + "/#", "homeassistant/sensor/" + node + "/#"});
  Process p(std::vector<std::string>{kTides, "mqtt", "--data", kData, "--broker", "127.0.0.1:" + std::to_string(broker.port()),
                                     "--id", "noaa/ACT1616", "--now", kNow},
            dir.path / "publisher.err");
  ASSERT_TRUE(live.waitFor([&](const std::vector<Received>& r) {
    return countTopic(r, "zorval/" + node + "/week") == 1 && countTopic(r, "homeassistant/sensor/" + node + "/next_max_speed/config") == 1;
  })) << readFile(dir.path / "publisher.err");
  const std::vector<Received> r = live.received();
  const json now = json::parse(lastOf(r, "zorval/" + node + "/now")->payload);
  const json events = json::parse(lastOf(r, "zorval/" + node + "/events")->payload);
  const json at = tidesJson({"at", "--id", "noaa/ACT1616", "--time", "utc", "--format", "json", now["time"].get<std::string>().substr(0, 16)});
  EXPECT_EQ(now["speed"], at["speed"]);
  EXPECT_EQ(now["direction"], at["direction"]);
  EXPECT_EQ(now["state"], at["state"]);
  EXPECT_EQ(events["next_slack"]["time"], at["next_slack"]["time"]);
  EXPECT_EQ(events["next_slack"]["type"], at["next_slack"]["type"]);
  const json speed = json::parse(lastOf(r, "homeassistant/sensor/" + node + "/speed/config")->payload);
  EXPECT_EQ(speed["device_class"], "speed");
  EXPECT_EQ(speed["unit_of_measurement"], "kn");
}

// Stations by position and of one's own, together in one feed.
TEST(Mqtt, StationsByPositionAndFromAFile) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Client live(broker.port(), {"homeassistant/#"});
  Process p(std::vector<std::string>{kTides, "mqtt", "--data", kData, "--broker", "127.0.0.1:" + std::to_string(broker.port()),
                                     "--near", "48.38,-4.49", "--harmonics", kData + "/stations/noaa/9447130.json", "--now", kNow},
            dir.path / "publisher.err");
  ASSERT_TRUE(live.waitFor([&](const std::vector<Received>& r) {
    return countTopic(r, kConfigs + "coefficient/config") == 1 && countTopic(r, "homeassistant/sensor/noaa_9447130/tide/config") == 1;
  })) << readFile(dir.path / "publisher.err");
  const json seattle = json::parse(lastOf(live.received(), "homeassistant/sensor/noaa_9447130/height/config")->payload);
  EXPECT_EQ(seattle["unit_of_measurement"], "ft");
  EXPECT_EQ(countTopic(live.received(), "homeassistant/sensor/noaa_9447130/coefficient/config"), 0u);
}

// --nodal as at and predict take it.
TEST(Mqtt, NodalYearIsAtsNodalYear) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Client live(broker.port(), {kBase + "#"});
  Process p = publisher(dir, broker.port(), {"--nodal", "year"});
  ASSERT_TRUE(live.waitFor([](const std::vector<Received>& r) { return countTopic(r, kBase + "events") == 1 && countTopic(r, kBase + "now") >= 1; }))
      << readFile(dir.path / "publisher.err");
  const json now = json::parse(lastOf(live.received(), kBase + "now")->payload);
  const json events = json::parse(lastOf(live.received(), kBase + "events")->payload);
  const json at = tidesJson({"at", "--id", kBrest, "--time", "utc", "--format", "json", "--nodal", "year", "2027-03-08T12:00"});
  EXPECT_EQ(at["nodal"], "year");
  EXPECT_EQ(now["height"], at["height"]);
  EXPECT_EQ(now["rate_per_hour"], at["rate_per_hour"]);
  json high = at["next_high"];
  high.erase("minutes");  // (at's own: the minutes to it)
  EXPECT_EQ(events["next_high"], high);
}

// A subordinate's heights are known at its high and low waters only: its next ones and the week,
// as predict gives them, and no height now.
TEST(Mqtt, ASubordinateStationHasItsHighsAndLows) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  const std::string node = "noaa_9447110";
  Client live(broker.port(), {"zorval/" + node + "/#", "homeassistant/sensor/" + node + "/#"});
  Process p(std::vector<std::string>{kTides, "mqtt", "--data", kData, "--broker", "127.0.0.1:" + std::to_string(broker.port()),
                                     "--id", "noaa/9447110", "--now", kNow},
            dir.path / "publisher.err");
  ASSERT_TRUE(live.waitFor([&](const std::vector<Received>& r) {
    return countTopic(r, "zorval/" + node + "/week") == 1 && countTopic(r, "homeassistant/sensor/" + node + "/next_low_height/config") == 1;
  })) << readFile(dir.path / "publisher.err");
  const std::vector<Received> r = live.received();
  EXPECT_EQ(countTopic(r, "zorval/" + node + "/now"), 0u);
  EXPECT_EQ(countTopic(r, "homeassistant/sensor/" + node + "/height/config"), 0u);
  const json events = json::parse(lastOf(r, "zorval/" + node + "/events")->payload);
  const json predict = tidesJson({"predict", "--id", "noaa/9447110", "--time", "utc", "--format", "json", "--from", "2027-03-08T12:00",
                                  "--days", "1"});
  ASSERT_GE(predict["events"].size(), 2u);
  for (const json& e : {predict["events"][0], predict["events"][1]}) {
    const json& next = events[e["type"] == "high" ? "next_high" : "next_low"];
    EXPECT_EQ(next["time"], e["time"]);
    EXPECT_EQ(next["height"], e["height"]);
  }
}

TEST(Mqtt, TheBrokerRestartedIsRejoinedWithin10Seconds) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Process p = publisher(dir, broker.port());
  {
    Client watch(broker.port(), {kStatus});
    ASSERT_TRUE(watch.waitFor(online)) << readFile(dir.path / "publisher.err");
  }
  broker.stop();  // its retained messages go with it (no persistence)
  broker.start();
  const auto started = std::chrono::steady_clock::now();
  Client watch(broker.port(), {"homeassistant/#", kStatus});
  ASSERT_TRUE(watch.connected());
  ASSERT_TRUE(watch.waitFor([](const std::vector<Received>& r) {
    return online(r) && countTopic(r, kConfigs + "height/config") >= 1 && countTopic(r, kConfigs + "coefficient/config") >= 1;
  }, 10s)) << readFile(dir.path / "publisher.err");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // The loss and each refused attempt, a line each on standard error; still running.
  const std::string err = readFile(dir.path / "publisher.err");
  EXPECT_NE(err.find("trying again"), std::string::npos) << err;
  EXPECT_EQ(::waitpid(p.pid, nullptr, WNOHANG), 0);
}

TEST(Mqtt, SigtermOrSigintPublishesOfflineAndEndsWithStatus0) {
  SKIP_WITHOUT_MOSQUITTO();
  for (const int signal : {SIGTERM, SIGINT}) {
  SCOPED_TRACE(signal);
  TempDir dir;
  Broker broker(dir);
  Client watch(broker.port(), {kStatus});
  Process p = publisher(dir, broker.port());
  ASSERT_TRUE(watch.waitFor(online)) << readFile(dir.path / "publisher.err");
  ::kill(p.pid, signal);
  ASSERT_TRUE(watch.waitFor([](const std::vector<Received>& r) {
    const Received* s = lastOf(r, kStatus);
    return s && s->payload == "offline";
  }));
  EXPECT_EQ(p.wait(), 0);
  // Retained: Home Assistant started later sees the sensors unavailable.
  const std::map<std::string, Received> after = retained(broker.port(), kStatus, 1);
  ASSERT_TRUE(after.count(kStatus));
  EXPECT_EQ(after.at(kStatus).payload, "offline");
  EXPECT_EQ(readFile(dir.path / "publisher.err"), "");
  }
}

TEST(Mqtt, ARefusedLoginAnUnknownHostOrTlsFailingAtStartIsOneLineAndStatus2) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir, "tides", "right-password");
  {
    std::ofstream(dir.path / "right") << "right-password\n";
    std::ofstream(dir.path / "wrong") << "wrong-password\n";
  }
  const std::string where = "127.0.0.1:" + std::to_string(broker.port());
  struct Case {
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--broker", where, "--username", "tides", "--password-file", (dir.path / "wrong").string()}, "refused"},
      {{"--broker", where}, "refused"},  // no login where one is needed
      {{"--broker", "no-such-host.invalid:1883"}, "no such host"},
      {{"--broker", where, "--tls"}, "TLS"},  // TLS to a plain port
      {{"--broker", where, "--username", "tides", "--password-file", (dir.path / "missing").string()}, "cannot be read"},
      // Options refused before anything goes on the wire.
      {{"--broker", where, "--topic-prefix", "home/#"}, "without + or #"},
      {{"--broker", where, "--units", "kn"}, "must be ft or m"},
      {{"--broker", where + "0000"}, "from 1 to 65535"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data", kData, "mqtt", "--id", kBrest};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const zorval::testing::ToolRun r = zorval::testing::runTool(kTides, args);
    EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // The right password: online.
  Client watch(broker.port(), {kStatus}, "tides", "right-password");
  Process p = Process({kTides, "mqtt", "--data", kData, "--id", kBrest, "--broker", where, "--username", "tides",
                       "--password-file", (dir.path / "right").string(), "--now", kNow},
                      dir.path / "publisher.err");
  ASSERT_TRUE(watch.waitFor(online)) << readFile(dir.path / "publisher.err");
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait(), 0) << readFile(dir.path / "publisher.err");
}

long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(Mqtt, ABurstOfHomeAssistantOnlineIsAnsweredOnce) {
  SKIP_WITHOUT_MOSQUITTO();
  TempDir dir;
  Broker broker(dir);
  Client watch(broker.port(), {kConfigs + "height/config", kStatus});
  Process p = publisher(dir, broker.port());
  ASSERT_TRUE(watch.waitFor([](const std::vector<Received>& r) { return online(r) && countTopic(r, kConfigs + "height/config") == 1; }))
      << readFile(dir.path / "publisher.err");
  Client homeAssistant(broker.port());
  long firstKb = 0;
  constexpr int kBursts = 5;
  for (int burst = 1; burst <= kBursts; ++burst) {
    for (int k = 0; k < 1000; ++k) homeAssistant.publish("homeassistant/status", "online", k % 2);
    ASSERT_TRUE(watch.waitFor([&](const std::vector<Received>& r) {
      return countTopic(r, kConfigs + "height/config") >= static_cast<std::size_t>(1 + burst);
    })) << "burst " << burst;
    if (burst == 2) firstKb = residentKilobytes(p.pid);  // (after the allocator's first growth)
  }
  const long lastKb = residentKilobytes(p.pid);
  // Everything it sent arrives before its "offline": one republication a burst, no more.
  ::kill(p.pid, SIGTERM);
  ASSERT_TRUE(watch.waitFor([](const std::vector<Received>& r) { return !online(r) && lastOf(r, kStatus); }));
  EXPECT_EQ(p.wait(), 0);
  EXPECT_EQ(countTopic(watch.received(), kConfigs + "height/config"), 1u + kBursts);
  // Memory: the same after the last burst as after the second (within 256 KB). Not under
  // AddressSanitizer, whose allocator and shadow memory grow the resident size by some hundreds
  // of KB on their own (its leak check at the end stands in).
  EXPECT_GT(firstKb, 0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(lastKb - firstKb, 256) << firstKb << " KB then " << lastKb << " KB";
#endif
  std::printf("resident after the second burst %ld KB, after the %dth %ld KB\n", firstKb, kBursts, lastKb);
}

}  // namespace
