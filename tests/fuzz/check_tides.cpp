// zorval-tides' own readings of the catalogue's files: the lines of a constants file, judged
// stricter than the interactive program's reader judges them, and STATIONS.CSV as its catalogue
// reads it. The interactive program's readers keep their rules (check_catalogue.cpp).
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/checks.h"
#include "tests/fuzz/scratch.h"
#include "catalogue/catalogue.h"
#include "forecast/predict_query.h"

namespace zorval::fuzz {
namespace {

// The lines of a text as a reader of lines sees them: LF ends a line, a CR before it is left off.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    at = end + 1;
  }
  return out;
}

bool finiteNumber(std::string_view item) {
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  return !item.empty() && error == std::errc() && stop == item.data() + item.size() && std::isfinite(value);
}

}  // namespace

void checkTidesConstants(std::string_view data) {
  const std::string text(data);
  const std::string problem = zorval::tides::constantsLineProblem(text);
  std::vector<std::string_view> lines = linesOf(data);
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
  if (problem.empty()) {
    // Accepted: something to read, and every line two finite numbers.
    ZORVAL_REQUIRE(!lines.empty(), "an empty constants file is accepted");
    for (std::string_view line : lines) {
      const std::size_t comma = line.find(',');
      ZORVAL_REQUIRE(comma != std::string_view::npos && line.find(',', comma + 1) == std::string_view::npos,
                     "a line of other than two items is accepted");
      ZORVAL_REQUIRE(finiteNumber(line.substr(0, comma)) && finiteNumber(line.substr(comma + 1)),
                     "a line that is not two finite numbers is accepted");
    }
  } else {
    ZORVAL_REQUIRE(problem.rfind("line ", 0) == 0 || problem == "it is empty", "the refusal names no line");
    ZORVAL_REQUIRE(problem.find('\n') == std::string::npos, "the refusal is more than one line");
  }
}

void checkTidesTable(std::string_view data) {
  InScratchDirectory scratch;
  scratch.write("STATIONS.CSV", data);
  try {
    zorval::tides::Catalogue catalogue(".");
    std::vector<const zorval::tides::Station*> stations;
    for (const auto& match : catalogue.search("a harbor")) stations.push_back(match.station);
    for (const auto& [station, km] : catalogue.nearest(10.0, 20.0, 3)) {
      ZORVAL_REQUIRE(std::isfinite(km) && km >= 0.0, "a distance that is no distance");
      stations.push_back(station);
    }
    for (const zorval::tides::Station* s : stations) {
      // A row read is a row of a real place.
      ZORVAL_REQUIRE(!s->latitude || (std::isfinite(*s->latitude) && std::abs(*s->latitude) <= 90.0),
                     "a latitude beyond the poles is read");
      ZORVAL_REQUIRE(!s->longitude || (std::isfinite(*s->longitude) && std::abs(*s->longitude) <= 180.0),
                     "a longitude beyond 180 degrees is read");
      ZORVAL_REQUIRE(catalogue.byId(s->sourceId)->sourceId == s->sourceId, "a station is not found by its own id");
    }
  } catch (const zorval::tides::Failure&) {
    // refused with a message
  }
}

}  // namespace zorval::fuzz
