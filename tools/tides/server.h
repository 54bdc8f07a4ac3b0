// zorval-tides serve: the routes over HTTP/1.1 (Boost.Beast on Boost.Asio), with bounded
// requests, connections and time, until SIGTERM or SIGINT, which let the requests in flight
// finish and end the idle keep-alive connections.
#pragma once

#include <filesystem>
#include <string>

namespace zorval::tides {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";  // ADDR:PORT; [ADDR]:PORT for IPv6; port 0 for any free one
  std::filesystem::path catalogue;
  int connections = 64;  // served at once; as many more wait, then the listening socket's backlog
};

// The host and port of ADDR:PORT. Throws Failure with the command line's words.
std::pair<std::string, int> parseListen(const std::string& text);

// Serves until a stop signal. Prints "serving http://ADDR:PORT/" on standard output once
// listening. Returns the exit status; throws Failure when it cannot listen.
int serve(const ServeOptions& options);

}  // namespace zorval::tides
