// A request target of zorval-tides serve taken apart: the path and the query parameters,
// percent-decoded and checked to be UTF-8, and each parameter's value checked as the command
// line checks the option of the same name, with the command line's words.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forecast/request.h"

namespace zorval::tides {

// A request the server refuses: its HTTP status (400, 404, 405, 414) and its one-line message.
struct Refusal : std::runtime_error {
  Refusal(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

inline constexpr std::size_t kMaxTarget = 4096;   // bytes of a request target
inline constexpr std::size_t kMaxParameters = 32;

// The path and parameters of a target "/api/extremes?id=noaa%2F9447130&days=7". Throws Refusal
// (400) for a broken percent-escape, a byte sequence that is not UTF-8, a control character, a
// parameter given twice or too many of them; (414) for a target over kMaxTarget bytes.
struct Target {
  std::string path;  // decoded: "/calendar/noaa/9447130.ics"
  std::vector<std::pair<std::string, std::string>> parameters;  // decoded, in the order given
};
Target parseTarget(std::string_view raw);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view text);

// Throws Refusal (400) for what the request checker refuses (a Failure of f).
template <class F>
auto refusing(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Refusal&) {
    throw;
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
  }
}

// The parameters of one route, as the request checker reads them (forecast/request.h), named
// as given; every parameter the route does not read is refused by finish(). The readers below
// are the checker's, their refusals 400.
class Parameters : public RequestValues {
 public:
  explicit Parameters(const std::vector<std::pair<std::string, std::string>>& given) : given_(given) {}

  const std::string* find(std::string_view name) override;
  std::string shown(std::string_view name) const override { return std::string(name); }
  std::string shown(std::string_view name, std::string_view value) const override {
    return std::string(name) + "=" + std::string(value);
  }

  // The raw value, or nothing when not given.
  std::optional<std::string> text(const char* name);
  // A value that must be given and not empty.
  std::string required(const char* name);
  // A whole number of decimal digits from low to high (default when not given).
  int whole(const char* name, int low, int high, int fallback);
  // A decimal number (numberOf).
  std::optional<double> number(const char* name);
  // One of the choices (the first when not given).
  std::string choice(const char* name, const std::vector<std::string>& choices);
  // A date YYYY-MM-DD of the years 1000 to 3999, as days from 1970-01-01.
  std::optional<std::int64_t> date(const char* name);
  // A flag: "true", "false", "1", "0" or empty (which is true).
  bool flag(const char* name);
  // Throws Refusal (400) naming the first parameter not read.
  void finish() const;

 private:
  const std::vector<std::pair<std::string, std::string>>& given_;
  std::vector<std::string> read_;
};

}  // namespace zorval::tides
