#include "publish/mqtt_client.h"

#include <mosquitto.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "catalogue/failure.h"

namespace zorval::publish {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kQos = 1;
constexpr double kFirstRetrySeconds = 0.5, kLastRetrySeconds = 30.0;
// Home Assistant's "online" messages are answered this long after the last of a burst.
constexpr double kQuietSeconds = 1.0;
// The longest wait for the broker's acknowledgement of "offline" at the end.
constexpr double kGoodbyeSeconds = 2.0;

double steadySeconds() { return std::chrono::duration<double>(Steady::now().time_since_epoch()).count(); }

// SIGTERM and SIGINT as a file descriptor (blocked, so that they arrive only there). A signal
// ignored at start (SIGINT of a job started in the background) stays ignored: it is left out
// (blocked, Linux would keep it for the descriptor).
class SignalFile {
 public:
  SignalFile() {
    sigemptyset(&set_);
    for (int signal : {SIGTERM, SIGINT}) {
      struct sigaction now {};
      if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) sigaddset(&set_, signal);
    }
    sigprocmask(SIG_BLOCK, &set_, &previous_);
    fd_ = signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) throw tides::Failure(std::string("signalfd: ") + std::strerror(errno));
  }
  ~SignalFile() {
    ::close(fd_);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalFile(const SignalFile&) = delete;
  SignalFile& operator=(const SignalFile&) = delete;
  int fd() const { return fd_; }
  bool received() {
    signalfd_siginfo info;
    return ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
  }

 private:
  sigset_t set_, previous_;
  int fd_ = -1;
};

class Publisher {
 public:
  Publisher(const BrokerOptions& broker, const FeedOptions& feed, const RunOptions& run,
            const std::vector<std::unique_ptr<StationFeed>>& stations)
      : broker_(broker), feed_(feed), run_(run), stations_(stations) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(broker_.clientId.empty() ? nullptr : broker_.clientId.c_str(), true, this);
    if (!mosq_) throw tides::Failure("the MQTT client could not be made (out of memory, or a bad --client-id)");
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!broker_.username.empty()) {
      mosquitto_username_pw_set(mosq_, broker_.username.c_str(), broker_.password.empty() ? nullptr : broker_.password.c_str());
    }
    const std::string offline = "offline";
    mosquitto_will_set(mosq_, statusTopic(feed_).c_str(), static_cast<int>(offline.size()), offline.data(), kQos, true);
    if (broker_.tls) {
      // The certificate authorities of --cafile, else the system's.
      const int rc = broker_.cafile.empty() ? mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                                            : mosquitto_tls_set(mosq_, broker_.cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
      if (rc != MOSQ_ERR_SUCCESS) {
        throw tides::Failure("TLS: " + (broker_.cafile.empty() ? std::string("/etc/ssl/certs") : broker_.cafile) + ": " +
                             mosquitto_strerror(rc));
      }
    }
    mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) { static_cast<Publisher*>(self)->connected(rc); });
    mosquitto_disconnect_callback_set(mosq_, [](mosquitto*, void* self, int rc) { static_cast<Publisher*>(self)->lost(rc); });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      static_cast<Publisher*>(self)->message(*m);
    });
    mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int mid) { static_cast<Publisher*>(self)->published(mid); });
  }
  ~Publisher() {
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
  }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  int run(std::string& error) {
    SignalFile signals;
    if (run_.started) run_.started();
    attempt();
    while (!fatal_) {
      const double now = steadySeconds();
      // What is due now.
      if (state_ == State::down && now >= retryAt_) attempt();
      if (state_ == State::up && haOnlineAt_ && now >= *haOnlineAt_ + kQuietSeconds) {
        haOnlineAt_.reset();
        sendAll();
      }
      if (state_ == State::up && clock() >= nextTick_) sendStates(false);
      if (fatal_) break;
      // The wait: until the next of those, or what the socket or a signal brings.
      double wait = state_ == State::up ? std::max(0.0, nextTick_ - clock()) : 3600.0;
      if (state_ == State::down) wait = std::min(wait, std::max(0.0, retryAt_ - now));
      if (haOnlineAt_) wait = std::min(wait, std::max(0.0, *haOnlineAt_ + kQuietSeconds - now));
      if (state_ != State::down) wait = std::min(wait, 1.0);  // the library's keep-alive
      pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {-1, 0, 0}};
      const int socket = state_ == State::down ? -1 : mosquitto_socket(mosq_);
      if (socket >= 0) fds[1] = {socket, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
      const int ready = ::poll(fds, socket >= 0 ? 2 : 1, static_cast<int>(std::ceil(wait * 1000.0)));
      if (ready < 0 && errno != EINTR) {
        error = std::string("poll: ") + std::strerror(errno);
        return 2;
      }
      if (ready > 0 && (fds[0].revents & POLLIN) && signals.received()) return goodbye();
      if (socket >= 0) {
        if (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) check(mosquitto_loop_read(mosq_, 1));
        if (state_ != State::down && (fds[1].revents & POLLOUT)) check(mosquitto_loop_write(mosq_, 1));
        if (state_ != State::down) check(mosquitto_loop_misc(mosq_));
      }
    }
    error = fatalText_;
    return 2;
  }

 private:
  enum class State { down, connecting, up };

  double clock() const { return run_.clock(); }
  std::string where() const { return broker_.host + ":" + std::to_string(broker_.port); }

  // A connection attempt; a failure is fatal at start for an unknown host or TLS, else retried.
  void attempt() {
    const int rc = mosquitto_connect(mosq_, broker_.host.c_str(), broker_.port, broker_.keepaliveSeconds);
    if (rc == MOSQ_ERR_SUCCESS) {
      state_ = State::connecting;
      return;
    }
    std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (rc == MOSQ_ERR_EAI) why = "no such host";
    failed(why, rc == MOSQ_ERR_EAI || rc == MOSQ_ERR_TLS);
  }

  // A failure: at start, when `fatalAtStart`, the end; else a line and a later attempt.
  void failed(const std::string& why, bool fatalAtStart) {
    state_ = State::down;
    if (!everUp_ && fatalAtStart) {
      fatal_ = true;
      fatalText_ = "the MQTT broker " + where() + ": " + why;
      return;
    }
    std::fprintf(stderr, "zorval-tides mqtt: the MQTT broker %s: %s; trying again in %g s\n", where().c_str(), why.c_str(),
                 retryDelay_);
    retryAt_ = steadySeconds() + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2.0, kLastRetrySeconds);
  }

  // A library call's result during the loop.
  void check(int rc) {
    if (rc == MOSQ_ERR_SUCCESS || state_ == State::down) return;
    if (rc == MOSQ_ERR_TLS) {
      mosquitto_disconnect(mosq_);
      failed("TLS failed (the broker's certificate, or no TLS at that port)", true);
      return;
    }
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_PROTOCOL) {
      const std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
      mosquitto_disconnect(mosq_);
      if (state_ != State::down) failed("the connection was lost (" + why + ")", false);
    }
  }

  void connected(int rc) {
    if (rc != 0) {
      mosquitto_disconnect(mosq_);
      failed(std::string("the login was refused (") + mosquitto_connack_string(rc) + ")", true);
      return;
    }
    state_ = State::up;
    everUp_ = true;
    retryDelay_ = kFirstRetrySeconds;
    publish(statusTopic(feed_), "online", true);
    mosquitto_subscribe(mosq_, nullptr, homeAssistantStatusTopic(feed_).c_str(), kQos);
    haOnlineAt_.reset();
    sendAll();
  }

  void lost(int rc) {
    if (goingAway_ || state_ == State::down) {
      state_ = State::down;
      return;
    }
    failed(rc == 0 ? "disconnected" : "the connection was lost", false);
  }

  void message(const mosquitto_message& m) {
    if (m.topic && homeAssistantStatusTopic(feed_) == m.topic && m.payloadlen == 6 &&
        std::memcmp(m.payload, "online", 6) == 0) {
      haOnlineAt_ = steadySeconds();  // answered once the burst is over
    }
  }

  void published(int mid) {
    if (goodbyeMid_ && mid == *goodbyeMid_) goodbyeAcknowledged_ = true;
  }

  int publish(const std::string& topic, const std::string& payload, bool retain) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos, retain);
    check(rc);
    return mid;
  }

  // Every station's discovery and state, whatever was sent before.
  void sendAll() {
    for (const auto& station : stations_) {
      for (const Message& m : station->discovery()) publish(m.topic, m.payload, m.retain);
    }
    sendStates(true);
  }

  // The states at the current interval's instant; only what changed unless `all`.
  void sendStates(bool all) {
    const double interval = run_.intervalSeconds;
    const double instant = std::floor(clock() / interval) * interval;
    nextTick_ = instant + interval;
    for (const auto& station : stations_) {
      for (const Message& m : station->state(instant)) {
        std::string& last = sent_[m.topic];
        if (!all && !m.everyTime && last == m.payload) continue;
        last = m.payload;
        publish(m.topic, m.payload, m.retain);
      }
    }
  }

  // SIGTERM or SIGINT: "offline", acknowledged, then a clean disconnect.
  int goodbye() {
    if (run_.stopping) run_.stopping();
    if (state_ != State::up) return 0;
    goingAway_ = true;
    goodbyeMid_ = publish(statusTopic(feed_), "offline", true);
    const double until = steadySeconds() + kGoodbyeSeconds;
    while (!goodbyeAcknowledged_ && state_ == State::up && steadySeconds() < until) {
      const int socket = mosquitto_socket(mosq_);
      if (socket < 0) break;
      pollfd fd = {socket, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
      if (::poll(&fd, 1, static_cast<int>(std::ceil((until - steadySeconds()) * 1000.0))) <= 0) continue;
      if (fd.revents & (POLLIN | POLLERR | POLLHUP)) mosquitto_loop_read(mosq_, 1);
      if (fd.revents & POLLOUT) mosquitto_loop_write(mosq_, 1);
    }
    mosquitto_disconnect(mosq_);
    mosquitto_loop_write(mosq_, 1);
    return 0;
  }

  const BrokerOptions& broker_;
  const FeedOptions& feed_;
  const RunOptions& run_;
  const std::vector<std::unique_ptr<StationFeed>>& stations_;
  mosquitto* mosq_ = nullptr;
  State state_ = State::down;
  bool everUp_ = false, fatal_ = false, goingAway_ = false, goodbyeAcknowledged_ = false;
  std::string fatalText_;
  double retryAt_ = 0.0, retryDelay_ = kFirstRetrySeconds, nextTick_ = 0.0;
  std::optional<double> haOnlineAt_;
  std::optional<int> goodbyeMid_;
  std::map<std::string, std::string> sent_;  // each state topic's last payload
};

}  // namespace

int runPublisher(const BrokerOptions& broker, const FeedOptions& feed, const RunOptions& run,
                 const std::vector<std::unique_ptr<StationFeed>>& stations, std::string& error) {
  std::signal(SIGPIPE, SIG_IGN);
  Publisher publisher(broker, feed, run, stations);
  return publisher.run(error);
}

}  // namespace zorval::publish
