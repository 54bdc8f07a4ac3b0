// The routes of zorval-tides serve: a request's method, target and conditional headers in, a
// whole reply out. No sockets here, so the tests and the fuzz target call it directly; the
// server only carries requests and replies.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/tides/service.h"

namespace zorval::tides {

struct Request {
  std::string method;  // "GET"
  std::string target;  // "/api/extremes?id=noaa%2F9447130", as sent
  std::string ifNoneMatch, ifModifiedSince;  // the conditional headers, empty when not sent
  long long nowUtcSeconds = 0;  // the clock, given by the server
  std::int64_t today = 0;       // days from 1970-01-01 of the server's local date, as the command line takes it
};

struct Reply {
  int status = 200;
  std::string contentType;  // with its charset where it has one
  std::string body;         // also for HEAD: the server leaves it out of the answer
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content type and length
};

// Every reply's security headers: a Content-Security-Policy that allows the page's own files
// only, no sniffing of types, no framing, no referrer.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

// An HTTP date (RFC 9110 IMF-fixdate: "Mon, 04 Jan 2027 16:40:45 GMT") of seconds since 1970-01-01 UTC.
std::string httpDate(long long utcSeconds);

// The reply to a request. Never throws: a refused request is a JSON {"error", "status"}.
Reply route(const Request& request, Service& service);

}  // namespace zorval::tides
