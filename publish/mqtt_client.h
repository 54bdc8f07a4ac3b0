// The publisher on the wire: one libmosquitto client in a single-threaded loop (poll on the
// client's socket and on a signalfd, each wait as long as the next thing to do: no busy-waiting).
//
// - At connection: "online" on the status topic (retained; the last will says "offline"), the
//   subscription to Home Assistant's status topic, every station's discovery configurations and
//   its state, all retained.
// - Every `interval` seconds, from the whole interval, each station's state at that instant; a
//   topic's message is sent only when its payload changed since it was last sent.
// - Home Assistant's "online" (its start): the discovery configurations and states again, once
//   for a burst of such messages (a second after the last of them).
// - The broker gone: reconnection with a doubling wait (0.5 s to 30 s), a line on standard error
//   for each failure, and everything sent again on reconnection.
// - SIGTERM or SIGINT: "offline" published and acknowledged (2 s at most), a clean disconnect,
//   and run returns 0.
// - At start, a refused login, a broker name that does not resolve or a TLS failure: one line in
//   `error` and run returns 2.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "publish/feed.h"

namespace zorval::publish {

struct BrokerOptions {
  std::string host = "localhost";
  int port = 1883;
  std::string username, password;  // empty username: none
  bool tls = false;
  std::string cafile;              // with tls: the certificate authorities (else the system's)
  std::string clientId;            // empty: the library makes one
  int keepaliveSeconds = 60;
};

struct RunOptions {
  double intervalSeconds = 60.0;
  // Seconds since 1970 UTC now (the tests give a clock of their own).
  std::function<double()> clock;
  // Called once a stop signal has come, before "offline" goes out (the service manager told).
  std::function<void()> stopping;
  // Called once the publisher takes its stop signals, before it first connects (a service
  // manager is told it is ready here); may be empty.
  std::function<void()> started;
};

// Runs the feed until SIGTERM or SIGINT. Returns the exit status (0, or 2 with `error` set).
int runPublisher(const BrokerOptions& broker, const FeedOptions& feed, const RunOptions& run,
                 const std::vector<std::unique_ptr<StationFeed>>& stations, std::string& error);

}  // namespace zorval::publish
