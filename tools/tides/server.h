// zorval-tides serve: the routes over HTTP/1.1 (Boost.Beast on Boost.Asio), with bounded
// requests, answers, memory and time. Any number of connections up to the descriptors' limit is
// held; a connection waiting costs no thread. SIGTERM or SIGINT drains: the connections the
// kernel has queued are still taken and answered, those in flight finish, within a bounded time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zorval::tides {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";  // ADDR:PORT; [ADDR]:PORT for IPv6; port 0 for any free one
  std::filesystem::path catalogue;
  int connections = 0;  // held open at once; 0: as many as the descriptors allow
  std::vector<std::string> allowHosts;  // Host names answered besides the listening address's (a proxy's)
  // Bytes of all the answers held until their clients read them; a new answer beyond it is a
  // 503. One answer is at most this and at most kMaxAnswerBytes, else a 413.
  std::size_t answerMemory = std::size_t{512} << 20;
};

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
inline constexpr int kDrainSeconds = 10;  // from a stop signal to the end, at most

// The host and port of ADDR:PORT. Throws Failure with the command line's words.
std::pair<std::string, int> parseListen(const std::string& text);

// Whether a request's Host header (empty: none sent) names this server: an IP address, localhost,
// the listening host, or one of the allowed names, with or without a port. A page of another
// origin that reaches the server through DNS rebinding sends its own name, and is refused.
bool hostAllowed(const std::string& host, const std::string& listenHost, const std::vector<std::string>& allowHosts);

// Serves until a stop signal. Prints "serving http://ADDR:PORT/" on standard output once
// listening. Returns the exit status; throws Failure when it cannot listen.
int serve(const ServeOptions& options);

}  // namespace zorval::tides
