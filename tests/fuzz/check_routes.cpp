// The server's routes: a request line (method, a blank, the target) straight into the routing,
// as the server hands it over after the HTTP parser has read it. Whatever the bytes, the answer is a
// whole reply: a status of the routes' own (never 500: nothing in a request may break the
// server), and a refusal is one JSON object whose status is the reply's. The target reader's
// path and parameters are UTF-8 without control characters.
#include <nlohmann/json.hpp>

#include <set>

#include "tests/fuzz/checks.h"
#include "tools/tides/params.h"
#include "tools/tides/routes.h"

namespace zorval::fuzz {

void checkRoutes(std::string_view data) {
  static tides::Service service(ZORVAL_FUZZ_DATA);
  const std::size_t blank = data.find(' ');
  tides::Request request;
  request.method = std::string(data.substr(0, std::min(blank, data.size())));
  request.target = blank == std::string_view::npos ? std::string() : std::string(data.substr(blank + 1));
  request.nowUtcSeconds = 1798200000;  // 2026-12-25 12:00 UTC
  request.today = 20812;               // 2026-12-25
  const tides::Reply reply = tides::route(request, service);
  static const std::set<int> kStatuses = {200, 304, 400, 404, 405, 414};
  ZORVAL_REQUIRE(kStatuses.count(reply.status) == 1, "status " + std::to_string(reply.status) + ": " + reply.body);
  if (reply.status == 200) {
    ZORVAL_REQUIRE(!reply.body.empty(), "an empty answer");
  } else if (reply.status != 304) {
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    ZORVAL_REQUIRE(body.is_object() && body["error"].is_string() && body["status"] == reply.status,
                   "a refusal that is not {error, status}: " + reply.body);
  }
  // The target reader alone.
  try {
    const tides::Target target = tides::parseTarget(request.target);
    const auto clean = [](const std::string& text) {
      if (!tides::isUtf8(text)) return false;
      for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return false;
      }
      return true;
    };
    ZORVAL_REQUIRE(clean(target.path), "a path that is not clean UTF-8");
    ZORVAL_REQUIRE(target.parameters.size() <= tides::kMaxParameters, "too many parameters");
    for (const auto& [name, value] : target.parameters) ZORVAL_REQUIRE(clean(name) && clean(value), "a parameter that is not clean UTF-8");
  } catch (const tides::Refusal& refusal) {
    ZORVAL_REQUIRE(refusal.status == 400 || refusal.status == 414, "a target refused with " + std::to_string(refusal.status));
  }
}

}  // namespace zorval::fuzz
