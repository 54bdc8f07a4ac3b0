// zorval-tides serve: its routes called directly (status, content type, the body read back by a
// real parser: nlohmann-json, libical, Python's XML parser), compared with what the command line
// answers to the same question; then the program itself over a socket (security headers, HEAD,
// methods, limits, and SIGTERM and SIGINT letting the request in flight finish).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/tool_run.h"
#include "tools/tides/params.h"
#include "tools/tides/routes.h"
#include "tools/tides/server.h"
#include "forecast/dates.h"

namespace zorval::tides {
namespace {

using nlohmann::json;
const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";
const std::string kKeyWest = "noaa/8724580";

Service& service() {
  static Service s(kData);
  return s;
}

Reply get(const std::string& target, const std::string& method = "GET") {
  Request r;
  r.method = method;
  r.target = target;
  r.nowUtcSeconds = 1798200000;  // 2026-12-25 12:00 UTC
  r.today = daysFromCivil(2026, 12, 25);
  return route(r, service());
}

std::string header(const Reply& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return {};
}

// The command line's answer on the same catalogue.
std::string cli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, {"--data", kData});
  const testing::ToolRun run = testing::runTool(kTides, arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

std::vector<std::string> calendarUids(const std::string& text) {
  std::vector<std::string> uids;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr);
  if (calendar == nullptr) return uids;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    uids.emplace_back(icalcomponent_get_uid(e));
  }
  icalcomponent_free(calendar);
  return uids;
}

// The titles Python's XML parser finds in an SVG ("title High 11:22 +1.0 ft").
// The titles of the graph's markers that begin with one of the words (a high's, a low's; a
// current's greatest and least speeds), read by Python's XML parser.
std::vector<std::string> svgTitles(const std::string& svg, const std::vector<std::string>& words = {"High ", "Low "}) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("serve-test-" + std::to_string(::getpid()) + ".svg");
  std::ofstream(file) << svg;
  const testing::ToolRun run = testing::runTool("python3", {ZORVAL_SOURCE_DIR "/tests/graph/read_svg.py", file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> titles;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    for (const std::string& word : words) {
      if (line.rfind("title " + word, 0) == 0) titles.push_back(line.substr(6));
    }
  }
  return titles;
}

TEST(ServeRoutes, EachRouteAnswersWithItsTypeAndABodyThatParses) {
  struct Case {
    const char* target;
    const char* type;
  };
  for (const Case& c : {Case{"/", "text/html; charset=utf-8"}, Case{"/app.js", "text/javascript; charset=utf-8"},
                        Case{"/style.css", "text/css; charset=utf-8"}, Case{"/api/openapi.json", "application/json; charset=utf-8"},
                        Case{"/api/search?q=key+west", "application/json; charset=utf-8"},
                        Case{"/api/nearest?lat=24.55&lon=-81.8&count=3", "application/json; charset=utf-8"},
                        Case{"/api/station?id=noaa%2F8724580", "application/json; charset=utf-8"},
                        Case{"/api/extremes?id=noaa/8724580&days=2&datum=MSL&units=m", "application/json; charset=utf-8"},
                        Case{"/api/extremes?id=noaa/8724580&days=2&interval=60", "application/json; charset=utf-8"},
                        Case{"/api/extremes?id=noaa/8724580&days=2&method=table&moon", "application/json; charset=utf-8"},
                        Case{"/api/at?id=noaa/8724580&at=2027-01-01T12:00", "application/json; charset=utf-8"},
                        Case{"/calendar/noaa/8724580.ics", "text/calendar; charset=utf-8"},
                        Case{"/graph/noaa/8724580.svg", "image/svg+xml; charset=utf-8"},
                        Case{"/graph/noaa/8724580.png?width=320&height=240", "image/png"}}) {
    SCOPED_TRACE(c.target);
    const Reply r = get(c.target);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.contentType, c.type);
    EXPECT_FALSE(r.body.empty());
    EXPECT_FALSE(header(r, "ETag").empty());
    if (r.contentType.rfind("application/json", 0) == 0) {
      EXPECT_TRUE(json::accept(r.body)) << r.body.substr(0, 200);
    }
  }
  // The searches find the station people type.
  EXPECT_EQ(json::parse(get("/api/search?q=key+west").body)["stations"][0]["source_id"], kKeyWest);
  const json near = json::parse(get("/api/nearest?lat=24.55&lon=-81.8&count=3").body)["stations"];
  ASSERT_EQ(near.size(), 3u);
  EXPECT_EQ(near[0]["source_id"], kKeyWest);
  EXPECT_LT(near[0]["distance_km"].get<double>(), 2.0);
}

TEST(ServeRoutes, AnswersAreTheCommandLinesOwn) {
  // The extremes, heights at steps, level crossings and the water at an instant: byte for byte
  // what predict and at write as JSON, on the model and (method=table) the table engine.
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-08-20&days=7&units=m&only=low&below=0.1&datum=MSL").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-08-20", "--days", "7", "--units", "m", "--only", "low",
                 "--below", "0.1", "--datum", "MSL", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-01-01&to=2027-01-03&time=utc").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-01-01", "--to", "2027-01-03", "--time", "utc", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-01-01T06:00&days=1&interval=30").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-01-01T06:00", "--days", "1", "--interval", "30", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-01-01&days=2&level=1.2").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-01-01", "--days", "2", "--level", "1.2", "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/8724580&at=2027-01-01T12:00&time=local").body,
            cli({"at", "2027-01-01T12:00", "--id", kKeyWest, "--time", "local", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-08-20&days=3&method=table&moon").body,
            cli({"predict", "--method", "table", "--id", kKeyWest, "--from", "2027-08-20", "--days", "3", "--moon", "--format", "json"}));
  // Local days and the forms of an instant, as the command line takes them ('+' as %2B, or as the
  // blank a query makes of it).
  EXPECT_EQ(get("/api/extremes?id=noaa/9447130&from=2027-11-07&days=1&time=local").body,
            cli({"predict", "--id", "noaa/9447130", "--from", "2027-11-07", "--days", "1", "--time", "local", "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/9447130&at=2027-03-01T12:00%2B01:00").body,
            cli({"at", "2027-03-01T12:00+01:00", "--id", "noaa/9447130", "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/9447130&at=2027-03-01T12:00+01:00").body,
            cli({"at", "2027-03-01T12:00+01:00", "--id", "noaa/9447130", "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/9447130&at=2027-03-01T12:00:30Z&time=utc").body,
            cli({"at", "2027-03-01T12:00:30Z", "--id", "noaa/9447130", "--time", "utc", "--format", "json"}));
  const Reply skipped = get("/api/at?id=noaa/9447130&at=2027-03-14T02:30&time=local");
  EXPECT_EQ(skipped.status, 400);
  EXPECT_NE(skipped.body.find("2027-03-14T02:30-08:00"), std::string::npos) << skipped.body;
  // The node factors' convention given in place of the station's own.
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-01-01&days=2&nodal=continuous").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-01-01", "--days", "2", "--nodal", "continuous", "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/ACT0091&at=2027-01-01T12:00&nodal=continuous").body,
            cli({"at", "2027-01-01T12:00", "--id", "noaa/ACT0091", "--nodal", "continuous", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&days=2&nodal=weekly").status, 400);
  // A current station: slack water and the greatest flood and ebb, and its velocity at steps.
  EXPECT_EQ(get("/api/extremes?id=noaa/ACT0091&from=2027-01-01&days=2&only=slack").body,
            cli({"predict", "--id", "noaa/ACT0091", "--from", "2027-01-01", "--days", "2", "--only", "slack", "--format", "json"}));
  EXPECT_EQ(get("/api/extremes?id=noaa/ACT0091&from=2027-01-01&days=1&interval=60&units=m/s").body,
            cli({"predict", "--id", "noaa/ACT0091", "--from", "2027-01-01", "--days", "1", "--interval", "60", "--units", "m/s",
                 "--format", "json"}));
  EXPECT_EQ(get("/api/at?id=noaa/ACT0091&at=2027-01-01T12:00&units=m/s&time=utc").body,
            cli({"at", "2027-01-01T12:00", "--id", "noaa/ACT0091", "--units", "m/s", "--time", "utc", "--format", "json"}));
  // The sky: sunrise, sunset, moonrise and moonset among the tides, and only the tides in daylight.
  EXPECT_EQ(get("/api/extremes?id=noaa/8724580&from=2027-01-01&days=3&sun&moon&daylight=civil").body,
            cli({"predict", "--id", kKeyWest, "--from", "2027-01-01", "--days", "3", "--sun", "--moon", "--daylight", "civil",
                 "--format", "json"}));
  // The calendar of the issue's example (low waters below 0 in civil daylight), from today:
  // the command line's UIDs for the same days.
  const Reply daylight = get("/calendar/noaa/8724580.ics?days=60&only=low&below=0&daylight=civil");
  ASSERT_EQ(daylight.status, 200) << daylight.body;
  EXPECT_FALSE(calendarUids(daylight.body).empty());
  EXPECT_EQ(calendarUids(daylight.body), calendarUids(cli({"predict", "--id", kKeyWest, "--from", "2026-12-25", "--days", "60",
                                                            "--only", "low", "--below", "0", "--daylight", "civil",
                                                            "--format", "ics"})));
  // The calendar, from today: the UIDs of the command line's calendar of the same days.
  const Reply calendar = get("/calendar/noaa/8724580.ics?days=5&only=low&below=0.5");
  ASSERT_EQ(calendar.status, 200);
  const std::vector<std::string> uids = calendarUids(calendar.body);
  EXPECT_FALSE(uids.empty());
  EXPECT_EQ(uids, calendarUids(cli({"predict", "--id", kKeyWest, "--from", "2026-12-25", "--days", "5", "--only", "low",
                                    "--below", "0.5", "--format", "ics"})));
  // The graph: a marker for each high and low of the same days, with the extremes route's time and height.
  const json extremes = json::parse(get("/api/extremes?id=noaa/8724580&from=2027-03-01&days=2").body)["events"];
  std::vector<std::string> expected;
  for (const json& e : extremes) {
    const std::string time = e["time"];
    char height[16];
    std::snprintf(height, sizeof height, "%+.2f", e["height"].get<double>());
    expected.push_back((e["type"] == "high" ? "High " : "Low ") + time.substr(11, 5) + " " + height + " ft");
  }
  const std::string svg = get("/graph/noaa/8724580.svg?from=2027-03-01&days=2").body;
  EXPECT_EQ(svgTitles(svg), expected);
  // The nights of Key West, shaded and named in the legend (from the sun's events of those days).
  for (const char* legend : {">night</text>", ">civil twilight</text>", ">day</text>"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
  // The graph command writes the same picture.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("serve-graph-" + std::to_string(::getpid()) + ".svg");
  cli({"graph", "--id", kKeyWest, "--from", "2027-03-01", "--days", "2", "--output", file.string()});
  std::ifstream in(file);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  EXPECT_EQ(svgTitles(written), expected);
}

TEST(ServeRoutes, ACurrentStationsGraphAndCalendars) {
  // The calendar from today: one event each slack and greatest flood and ebb, and the divers'
  // calendar of slack water only; the command line's UIDs for the same days.
  for (const std::string only : {"", "slack"}) {
    SCOPED_TRACE(only);
    const Reply r = get("/calendar/noaa/ACT0091.ics?days=3" + (only.empty() ? std::string() : "&only=" + only));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.contentType, "text/calendar; charset=utf-8");
    EXPECT_EQ(header(r, "Last-Modified"), "Fri, 25 Dec 2026 00:00:00 GMT");
    std::vector<std::string> arguments = {"predict", "--id", "noaa/ACT0091", "--from", "2026-12-25", "--days", "3", "--format", "ics"};
    if (!only.empty()) arguments.insert(arguments.end(), {"--only", only});
    const std::vector<std::string> uids = calendarUids(r.body);
    EXPECT_GE(uids.size(), only.empty() ? 20u : 10u);
    EXPECT_EQ(uids, calendarUids(cli(arguments)));
    for (const std::string& uid : uids) {
      if (!only.empty()) {
        EXPECT_NE(uid.find("-slack-before-"), std::string::npos) << uid;
      }
    }
  }
  // The graph: the velocity along the flood axis with a marker at each greatest flood and ebb,
  // at the extremes route's time and signed speed, in kn or m/s.
  for (const std::string units : {"kn", "m/s"}) {
    SCOPED_TRACE(units);
    const json events = json::parse(get("/api/extremes?id=noaa/ACT0091&from=2027-03-01&days=2&only=max&units=" + units).body)["events"];
    std::vector<std::string> expected;
    for (const json& e : events) {
      std::string type = e["type"];
      type[0] = static_cast<char>(type[0] - 'a' + 'A');
      char speed[16];
      std::snprintf(speed, sizeof speed, "%+.2f", e["velocity"].get<double>());
      expected.push_back(type + " " + e["time"].get<std::string>().substr(11, 5) + " " + speed + " " + units);
    }
    ASSERT_GE(expected.size(), 6u);
    const Reply svg = get("/graph/noaa/ACT0091.svg?from=2027-03-01&days=2&units=" + units);
    ASSERT_EQ(svg.status, 200) << svg.body;
    const std::vector<std::string> words = {"Max flood ", "Max ebb ", "Min flood ", "Min ebb "};
    EXPECT_EQ(svgTitles(svg.body, words), expected);
    EXPECT_NE(svg.body.find(">Current in " + units + " along the flood axis"), std::string::npos);
    EXPECT_NE(svg.body.find(">slack</text>"), std::string::npos);  // the zero line
    const Reply png = get("/graph/noaa/ACT0091.png?from=2027-03-01&days=2&units=" + units);
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    EXPECT_EQ(png.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    if (units == "kn") {
      // The graph command draws the same for a current station.
      const std::filesystem::path file =
          std::filesystem::temp_directory_path() / ("serve-current-graph-" + std::to_string(::getpid()) + ".svg");
      cli({"graph", "--id", "noaa/ACT0091", "--from", "2027-03-01", "--days", "2", "--output", file.string()});
      std::ifstream in(file);
      const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::filesystem::remove(file);
      EXPECT_EQ(svgTitles(written, words), expected);
    }
  }
}

// One checker reads both: a number or a time the command line takes, the server takes, and one
// refused by either is refused by the other in the same words ("--level" there, "level" here).
TEST(ServeRoutes, TheCommandLineAndTheServerTakeTheSameNumbersAndTimes) {
  struct Case {
    const char* name;
    const char* value;
    bool taken;
  };
  const Case cases[] = {
      {"level", "2", true},      {"level", "-1.5", true},  {"level", "+.5", true},   {"level", "1e1", true},
      {"level", "2.", true},     {"level", "1E-1", true},  {"level", "abc", false},  {"level", "inf", false},
      {"level", "0x10", false},  {"level", " 1", false},   {"level", "1,5", false},  {"level", "1e", false},
      {"level", "1e999", false}, {"level", "", false},     {"below", "-0.25", true}, {"below", "nan", false},
      {"from", "2027-01-05", true}, {"from", "2027-01-05T06:30", true}, {"from", "2027-01-05 06:30", true},
      {"from", "2027-02-30", false}, {"from", "2027-1-5", false}, {"from", "yesterday", false},
      {"days", "3", true},       {"days", "+3", false},    {"days", "3.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    std::vector<std::string> arguments = {kTides, "predict", "--data", kData, "--id", kKeyWest, "--format", "json"};
    if (std::string(c.name) != "from") arguments.insert(arguments.end(), {"--from", "2027-01-05"});
    if (std::string(c.name) != "days") arguments.insert(arguments.end(), {"--days", "2"});
    arguments.insert(arguments.end(), {std::string("--") + c.name, c.value});
    arguments.erase(arguments.begin());
    const testing::ToolRun run = testing::runTool(kTides, arguments);
    std::string target = "/api/extremes?id=" + kKeyWest + (std::string(c.name) != "from" ? "&from=2027-01-05" : "") +
                         (std::string(c.name) != "days" ? "&days=2" : "") + "&" + c.name + "=";
    for (const char ch : std::string(c.value)) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(ch));
      target += escaped;
    }
    const Reply reply = get(target);
    EXPECT_EQ(run.status == 0, c.taken) << run.err;
    EXPECT_EQ(reply.status == 200, c.taken) << reply.body;
    if (!c.taken && run.status != 0 && reply.status == 400) {
      std::string words = json::parse(reply.body)["error"];
      // The command line's words name the option, the server's the parameter.
      for (std::size_t at = 0; (at = words.find(c.name, at)) != std::string::npos; at += std::strlen(c.name) + 2) {
        words.insert(at, "--");
      }
      EXPECT_EQ(run.err, "zorval-tides: " + words + "\n");
    }
  }
}

TEST(ServeRoutes, BadRequestsAreRefusedInTheCommandLinesWords) {
  struct Case {
    std::string target;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/api/extremes?id=noaa/8724580&days=0", 400, "days must be from 1 to 3660, not \"0\""},
      {"/api/extremes?id=noaa/8724580&days=99999999999", 400, "days must be from 1 to 3660, not \"99999999999\""},
      {"/api/extremes?id=noaa/8724580&from=2027-02-30", 400, "2027-02-30 is not a date (from)"},
      {"/api/extremes?id=noaa/8724580&from=0999-01-01", 400, "from: years 1000 to 3999 only, not 999"},
      // The range ends by the end of 3999 in the station's time, as on the command line and for the sky.
      {"/api/extremes?id=noaa/8724580&from=3999-12-30&days=10", 400, "the range ends after the year 3999"},
      {"/api/extremes?id=noaa/8724580&from=3999-12-31T12:00&days=1&moon", 400, "the range ends after the year 3999"},
      {"/api/extremes?id=noaa/ACT0091&from=3999-12-30&days=3", 400, "the range ends after the year 3999"},
      {"/api/extremes?id=noaa/8724580&method=table&from=3999-12-30&days=3", 400, "the range ends after the year 3999"},
      {"/api/extremes?id=noaa/8724580&from=2027-01-05&to=2027-01-01", 400, "to 2027-01-01 is not after from"},
      {"/api/extremes?id=noaa/8724580&datum=XYZ", 400, "@datum"},
      {"/api/extremes?id=noaa/8724580&daylight=noon", 400,
       "daylight must be civil or nautical (or sun, or nothing, for sunrise to sunset), not \"noon\""},
      {"/api/extremes?id=noaa/8724580&method=table&level=1", 400, "level goes with the model (method=model)"},
      {"/api/extremes?id=noaa/ACT0091&datum=MSL", 400, "@is a current station"},
      {"/api/extremes?id=noaa/ACT0091&units=ft", 400, "units for a current station must be kn or m/s, not \"ft\""},
      {"/api/at?id=noaa/ACT0091&datum=MSL", 400, "@is a current station"},
      {"/api/at?id=noaa/ACT0091&units=m", 400, "units for a current station must be kn or m/s, not \"m\""},
      {"/api/at?id=noaa/ACT0091&at=2027-13-01", 400, "@at"},
      {"/graph/noaa/ACT0091.svg?datum=MSL", 400, "datum goes with tide stations; Eastport is a current station"},
      {"/graph/noaa/ACT0091.png?units=ft", 400, "units for a current station must be kn or m/s, not \"ft\""},
      {"/graph/noaa/ACT0091.svg?only=slack", 400, "@only goes with tide stations"},
      {"/calendar/noaa/ACT0091.ics?only=high", 400, "only for a current station must be slack or max, not \"high\""},
      {"/calendar/noaa/ACT0091.ics?moon", 400, "@moon goes with tide stations"},
      {"/calendar/noaa/ACT0091.ics?from=2027-01-01", 400, "a calendar starts today and takes days, not from"},
      {"/api/extremes?id=noaa/8724580&method=table&datum=MSL", 400, "datum goes with the model (method=model)"},
      {"/api/extremes?id=noaa/8724580&level=1&interval=10", 400, "give interval or level, not both"},
      {"/api/extremes?id=noaa/8724580&interval=0", 400, "interval must be from 1 to 1440, not \"0\""},
      {"/api/at?id=noaa/8724580&at=yesterday", 400, "@at"},
      {"/calendar/noaa/8724580.ics?from=2027-01-01", 400, "a calendar starts today and takes days, not from"},
      {"/api/extremes?id=noaa/8724580&days=2&to=2027-01-01", 400, "give days or to, not both"},
      {"/api/extremes?id=noaa/8724580&units=yards", 400, "units must be ft or m, not \"yards\""},
      {"/api/extremes?id=noaa/8724580&only=mid", 400, "only must be high or low, not \"mid\""},
      {"/api/extremes?id=noaa/8724580&below=abc", 400, "below must be a number, not \"abc\""},
      {"/api/extremes?id=noaa/8724580&below=inf", 400, "below must be a number, not \"inf\""},
      {"/api/extremes?id=noaa/8724580&below=1&above=5", 400,
       "below 1 and above 5 keep nothing: no height is below the one and above the other"},
      {"/api/extremes?id=noaa/8724580&dayz=3", 400, "unknown parameter \"dayz\""},
      {"/api/extremes?id=noaa/8724580&days=1&days=2", 400, "days is given twice"},
      {"/api/extremes", 400, "id is needed"},
      {"/api/extremes?id=noaa/0000000", 404, "no station has the id \"noaa/0000000\""},
      {"/calendar/noaa/0000000.ics", 404, "no station has the id \"noaa/0000000\""},
      {"/graph/noaa/8724580.svg?days=32", 400, "days must be from 1 to 31, not \"32\""},
      {"/graph/noaa/8724580.png?width=10", 400, "width must be from 200 to 4000, not \"10\""},
      {"/api/search?q=zzzzqqqq", 404, "no station matches \"zzzzqqqq\""},
      {"/api/nearest?lat=91&lon=0", 400, "latitude -90 to 90 and longitude -180 to 180, not 91.0000,0.0000"},
      {"/api/search?q=%ff%fe", 400, "the parameter value is not UTF-8"},
      {"/api/search?q=%c0%af", 400, "the parameter value is not UTF-8"},  // an overlong "/"
      {"/%ed%a0%80", 400, "the path is not UTF-8"},                        // a surrogate
      {"/api/search?q=a%0Ab", 400, "the parameter value holds a control character"},
      {"/api/search?q=%zz", 400, "the parameter value holds a broken %-escape"},
      {"/../etc/passwd", 400, "the path holds a . or .. segment"},
      {"/%2e%2e/%2e%2e/etc/passwd", 400, "the path holds a . or .. segment"},
      {"/calendar/../../etc/passwd.ics", 400, "the path holds a . or .. segment"},
      {"/etc/passwd", 404, "no such page: /etc/passwd"},
      {"/" + std::string(kMaxTarget, 'a'), 414, "the request target is longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 80));
    const Reply r = get(c.target);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
    const json body = json::parse(r.body);
    if (c.message.front() == '@') {  // the model's own words: that they name the parameter
      EXPECT_NE(body["error"].get<std::string>().find(c.message.substr(1)), std::string::npos) << body["error"];
    } else {
      EXPECT_EQ(body["error"], c.message);
    }
    EXPECT_EQ(body["status"], c.status);
  }
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
    const Reply r = get("/api/station?id=noaa/8724580", method);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(header(r, "Allow"), "GET, HEAD");
  }
}

TEST(ServeRoutes, ConditionalRequestsAndTheCalendarsCache) {
  const Reply first = get("/calendar/noaa/8724580.ics?days=3");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(header(first, "Last-Modified"), "Fri, 25 Dec 2026 00:00:00 GMT");
  // Later the same day: the same calendar, the same tag.
  Request later;
  later.method = "GET";
  later.target = "/calendar/noaa/8724580.ics?days=3";
  later.nowUtcSeconds = 1798200000 + 3600 * 5;
  later.today = daysFromCivil(2026, 12, 25);
  const Reply again = route(later, service());
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(header(again, "ETag"), header(first, "ETag"));
  later.ifNoneMatch = header(first, "ETag");
  EXPECT_EQ(route(later, service()).status, 304);
  EXPECT_TRUE(route(later, service()).body.empty());
  later.ifNoneMatch.clear();
  later.ifModifiedSince = header(first, "Last-Modified");
  EXPECT_EQ(route(later, service()).status, 304);
  // The next day the calendar has rolled forward.
  later.today += 1;
  later.ifModifiedSince.clear();
  const Reply tomorrow = route(later, service());
  EXPECT_NE(header(tomorrow, "ETag"), header(first, "ETag"));
  EXPECT_NE(tomorrow.body.find("DTSTART:20261226"), std::string::npos);
  EXPECT_EQ(tomorrow.body.find("DTSTART:20261225"), std::string::npos);
}

// An answer at an interval beyond what one answer holds (400,000 heights, 250,000 steps of a
// current) is refused as too large (413) before it is made (answers within are answered by the
// tests of the program below).
TEST(ServeRoutes, AnAnswerTooLargeIsRefusedBeforeItIsMade) {
  const auto began = std::chrono::steady_clock::now();
  const Reply tide = get("/api/extremes?id=noaa/8724580&days=3660&interval=3");
  EXPECT_EQ(tide.status, 413) << tide.body;
  EXPECT_EQ(json::parse(tide.body)["error"],
            "the range at this interval gives 1756800 heights; an answer holds at most 400000: ask for fewer days or a longer interval");
  const Reply current = get("/api/extremes?id=noaa/ACT0091&days=400&interval=1");
  EXPECT_EQ(current.status, 413) << current.body;
  EXPECT_NE(json::parse(current.body)["error"].get<std::string>().find("at most 250000"), std::string::npos) << current.body;
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2)) << "made before it was refused";
}

// A copy of the small fixture catalogue in a folder of its own, removed at the end.
class CatalogueCopy {
 public:
  CatalogueCopy() {
    dir_ = std::filesystem::temp_directory_path() / ("serve-catalogue-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(ZORVAL_SOURCE_DIR "/tests/tools/fixtures/tides", dir_, std::filesystem::copy_options::recursive);
  }
  ~CatalogueCopy() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& dir() const { return dir_; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path dir_;
  static inline int count_ = 0;
};

// A station file of the catalogue that cannot be read is the server's fault: a 500, naming the
// file relative to the catalogue (not where the catalogue is on the server's disk).
TEST(ServeRoutes, ACatalogueFaultIsA500NamedInTheCatalogue) {
  CatalogueCopy copy;
  std::string table = copy.read("STATIONS.CSV");
  const std::string row = "tide,US,United States,ME,,";
  const std::size_t at = table.find(row);
  ASSERT_NE(at, std::string::npos);
  table.insert(at + row.size(), "stations/broken.json");  // Bar Harbor's model file
  copy.write("STATIONS.CSV", table);
  copy.write("stations/broken.json", "{\"not\": a station");
  Service broken(copy.dir());
  Request r;
  r.method = "GET";
  r.target = "/api/extremes?id=noaa/8413320&from=2027-01-01&days=2";
  r.today = daysFromCivil(2026, 12, 25);
  const Reply reply = route(r, broken);
  EXPECT_EQ(reply.status, 500) << reply.body;
  const std::string message = json::parse(reply.body)["error"];
  EXPECT_EQ(message.rfind("stations/broken.json", 0), 0u) << message;
  EXPECT_EQ(message.find(copy.dir().string()), std::string::npos) << message;
}

TEST(ServeListen, AddressesAndTheirRefusals) {
  EXPECT_EQ(parseListen("127.0.0.1:8080"), (std::pair<std::string, int>("127.0.0.1", 8080)));
  EXPECT_EQ(parseListen("[::1]:0"), (std::pair<std::string, int>("::1", 0)));
  EXPECT_EQ(parseListen("localhost:65535"), (std::pair<std::string, int>("localhost", 65535)));
  for (const char* bad : {"", "8080", ":8080", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:80a", "::1:8080",
                          "[::1]8080", "[::1]:", "127.0.0.1:-1"}) {
    try {
      (void)parseListen(bad);
      ADD_FAILURE() << "taken: " << bad;
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "--listen must be ADDR:PORT (127.0.0.1:8080, [::1]:8080), not \"" + std::string(bad) + "\"");
    }
  }
}

// The program over a socket.
class Server {
 public:
  explicit Server(std::vector<std::string> extra = {}, const std::string& data = kData) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> args = {kTides, "serve", "--listen", "127.0.0.1:0", "--data", data};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kTides.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Waits for the one line that says where it listens.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::size_t colon = line.rfind(':');
    port_ = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    EXPECT_EQ(line.rfind("serving http://127.0.0.1:", 0), 0u) << line;
  }
  ~Server() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends a signal and waits for the exit; the exit status.
  int stop(int signal) {
    ::kill(pid_, signal);
    return wait();
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // True while a connection to the port is taken.
  bool accepts() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return taken;
  }
  // A connected socket.
  int connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  // The whole answer to raw request bytes on a connection of its own ("Connection: close").
  std::string exchange(const std::string& request) const {
    const int fd = connect();
    send(fd, request);
    const std::string answer = readAll(fd);
    ::close(fd);
    return answer;
  }
  static void send(int fd, const std::string& bytes) {
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // One answer off a connection that stays open: its header, then Content-Length bytes.
  static std::string readAnswer(int fd) {
    std::string answer;
    char c = 0;
    while (answer.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) answer += c;
    const std::size_t at = answer.find("\r\nContent-Length: ");
    std::size_t length = at == std::string::npos ? 0 : std::stoul(answer.substr(at + 18));
    for (char buffer[4096]; length > 0;) {
      const ssize_t n = ::read(fd, buffer, std::min(length, sizeof buffer));
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      length -= static_cast<std::size_t>(n);
    }
    return answer;
  }
  static std::string readAll(int fd) {
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    return answer;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  bool ended_ = false;
};

std::string requestOf(const std::string& method, const std::string& target, const std::string& extra = "") {
  return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + extra + "\r\n";
}

TEST(ServeProgram, HeadersMethodsAndLimitsOverTheWire) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const std::string ok = server.exchange(requestOf("GET", "/api/station?id=noaa/8724580"));
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok.substr(0, 200);
  for (const auto& [name, value] : securityHeaders()) {
    EXPECT_NE(ok.find(name + ": " + value + "\r\n"), std::string::npos) << name;
  }
  const std::size_t bodyAt = ok.find("\r\n\r\n") + 4;
  EXPECT_EQ(json::parse(ok.substr(bodyAt))["stations"][0]["source_id"], kKeyWest);

  // HEAD: the headers of GET, its length, and no body.
  const std::string head = server.exchange(requestOf("HEAD", "/api/station?id=noaa/8724580"));
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(head.find("Content-Length: " + std::to_string(ok.size() - bodyAt) + "\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.size(), head.find("\r\n\r\n") + 4) << "HEAD answered with a body";

  // Refusals keep the security headers.
  const std::string missing = server.exchange(requestOf("GET", "/nothing"));
  EXPECT_EQ(missing.rfind("HTTP/1.1 404 ", 0), 0u);
  EXPECT_NE(missing.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  const std::string post = server.exchange(requestOf("POST", "/api/station", "Content-Length: 3\r\n") + "a=b");
  EXPECT_EQ(post.rfind("HTTP/1.1 405 ", 0), 0u) << post.substr(0, 100);
  EXPECT_NE(post.find("Allow: GET, HEAD\r\n"), std::string::npos);

  // Too many header fields, a body over the limit, a target over the limit.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "X-Filler-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(server.exchange(requestOf("GET", "/", many)).rfind("HTTP/1.1 431 ", 0), 0u);
  const std::string big = requestOf("POST", "/", "Content-Length: 100000\r\n") + std::string(100000, 'x');
  EXPECT_EQ(server.exchange(big).rfind("HTTP/1.1 413 ", 0), 0u);
  EXPECT_EQ(server.exchange(requestOf("GET", "/" + std::string(5000, 'a'))).rfind("HTTP/1.1 414 ", 0), 0u);
  EXPECT_EQ(server.exchange(requestOf("GET", "/api/search?q=%ff")).rfind("HTTP/1.1 400 ", 0), 0u);

  // What the parser itself refuses: each in the routes' JSON, and the connection closed.
  struct Raw {
    std::string request;
    int status;
  };
  const std::vector<Raw> raws = {
      {requestOf("GET", "/" + std::string(20000, 'a')), 414},  // a request line beyond the header's limit
      {requestOf("GET", "/", "X-Big: " + std::string(20000, 'y') + "\r\n"), 431},
      {requestOf("POST", "/", "Transfer-Encoding: chunked\r\n") + "800\r\n" + std::string(2048, 'x') + "\r\n0\r\n\r\n", 413},
      {"garbage\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},
  };
  for (const Raw& raw : raws) {
    SCOPED_TRACE(raw.request.substr(0, 40));
    const std::string answer = server.exchange(raw.request);
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(raw.status) + " ", 0), 0u) << answer.substr(0, 100);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_EQ(json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["status"], raw.status);
  }
  // Not modified: the tags, and neither a body nor a length (which would be the 200's).
  const std::string notModified = server.exchange(requestOf("GET", "/calendar/noaa/8724580.ics?days=3", "If-None-Match: *\r\n"));
  EXPECT_EQ(notModified.rfind("HTTP/1.1 304 ", 0), 0u) << notModified.substr(0, 100);
  EXPECT_NE(notModified.find("\r\nETag: "), std::string::npos);
  EXPECT_EQ(notModified.find("Content-Length"), std::string::npos) << notModified;
  EXPECT_EQ(notModified.size(), notModified.find("\r\n\r\n") + 4);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// Several requests on one connection, one after another and sent at once; an HTTP/1.0 request
// without keep-alive ends its connection.
TEST(ServeProgram, KeepAliveAndPipelining) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const int fd = server.connect();
  const std::string keep = "GET /icon.svg HTTP/1.1\r\nHost: localhost\r\n\r\n";
  for (int i = 0; i < 3; ++i) {
    Server::send(fd, keep);
    const std::string answer = Server::readAnswer(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 100);
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos);
    EXPECT_NE(answer.find("<svg"), std::string::npos);
  }
  // Three at once, the last asking to close: three answers in order, then the end.
  Server::send(fd, keep + "GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n" + requestOf("HEAD", "/icon.svg"));
  const std::string all = Server::readAll(fd);
  ::close(fd);
  const std::size_t second = all.find("HTTP/1.1 404 ");
  const std::size_t third = all.find("HTTP/1.1 200 ", 1);
  EXPECT_EQ(all.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << all.substr(0, 100);
  ASSERT_NE(second, std::string::npos) << all;
  ASSERT_NE(third, std::string::npos) << all;
  EXPECT_LT(second, third);
  EXPECT_EQ(all.size(), all.find("\r\n\r\n", third) + 4) << "HEAD answered with a body, or more came";

  const std::string old = server.exchange("GET /icon.svg HTTP/1.0\r\n\r\n");  // ends by itself, or readAll waits
  EXPECT_EQ(old.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << old.substr(0, 100);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A stop signal ends a keep-alive connection waiting for its next request at once (not at its
// idle time-out), and the server with it.
TEST(ServeProgram, StopEndsIdleConnectionsAtOnce) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const int fd = server.connect();
  Server::send(fd, "GET /icon.svg HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(Server::readAnswer(fd).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  const auto signalled = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));  // the idle time-out is 5 s
  EXPECT_EQ(Server::readAll(fd), "");
  ::close(fd);
}

// --connections 1: a second connection waits in the listening queue while the first is busy;
// the first, a keep-alive connection waiting for its next request, then gives its place up (its
// end is read), and the second is served.
TEST(ServeProgram, AKeepAliveConnectionGivesItsPlaceUpWhenOthersWait) {
  Server server({"--connections", "1"});
  ASSERT_GT(server.port(), 0);
  const int first = server.connect();
  Server::send(first, "GET /icon.svg HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string kept = Server::readAnswer(first);
  EXPECT_EQ(kept.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(kept.find("Connection: close"), std::string::npos) << "alone, the connection is kept";
  const int second = server.connect();
  Server::send(second, requestOf("GET", "/icon.svg"));
  EXPECT_EQ(Server::readAll(first), "") << "the first connection ends, with nothing more sent";
  ::close(first);
  const std::string answer = Server::readAll(second);
  ::close(second);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 100);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A port another server listens on: a clear refusal and status 2, not a second server.
TEST(ServeProgram, ABusyPortIsRefused) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const std::string listen = "127.0.0.1:" + std::to_string(server.port());
  const testing::ToolRun run = testing::runTool("timeout", {"20", kTides, "serve", "--listen", listen, "--data", kData});
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.err.find("cannot listen on " + listen), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(server.stop(SIGINT), 0);
}

// A stop signal while a request is half sent: the request is still answered in full, then the
// server ends with status 0 (and takes no new connection).
TEST(ServeProgram, StopSignalsLetTheRequestInFlightFinish) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Server server;
    ASSERT_GT(server.port(), 0);
    const int fd = server.connect();
    const std::string request = requestOf("GET", "/api/extremes?id=noaa/8724580&from=2027-01-01&days=3");
    Server::send(fd, request.substr(0, 20));
    // And a readiness check in flight: once stopping, the server is not ready.
    const int check = server.connect();
    const std::string ready = requestOf("GET", "/api/ready");
    Server::send(check, ready.substr(0, 10));
    // The first halves are read once the server answers another request on a connection of its
    // own (the workers take connections in order), so the signal finds these in flight.
    EXPECT_EQ(server.exchange(requestOf("GET", "/icon.svg")).rfind("HTTP/1.1 200 ", 0), 0u);
    // Signal, wait until the server takes no new connection (it has stopped listening), then
    // finish sending the request.
    ::kill(server.pid(), signal);
    while (server.accepts()) ::usleep(10000);
    Server::send(check, ready.substr(10));
    const std::string notReady = Server::readAll(check);
    ::close(check);
    EXPECT_EQ(notReady.rfind("HTTP/1.1 503 ", 0), 0u) << notReady.substr(0, 200);
    EXPECT_EQ(json::parse(notReady.substr(notReady.find("\r\n\r\n") + 4))["status"], "stopping");
    Server::send(fd, request.substr(20));
    const std::string answer = Server::readAll(fd);
    ::close(fd);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
    EXPECT_EQ(json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["events"].size(), 11u);
  }
}


// The soft limit of descriptors raised to the hard one (as the server does); the soft limit.
rlim_t raiseDescriptors() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// A connected socket whose receive buffer is small, so that an answer it does not read stays in
// the server.
int narrowConnection(const Server& server, int size = 4096) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// A value of /metrics: the sample named (with its labels, as written), -1 when absent.
double metric(const Server& server, const std::string& sample) {
  const std::string answer = server.exchange(requestOf("GET", "/metrics"));
  const std::size_t at = answer.find("\n" + sample + " ");
  return at == std::string::npos ? -1 : std::stod(answer.substr(at + sample.size() + 2));
}

// Waits until a sample of /metrics is what `good` wants (each look is a request).
template <class Good>
bool metricBecomes(const Server& server, const std::string& sample, Good good) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (good(metric(server, sample))) return true;
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 20);
  }
  return false;
}

// Everything a connection gets, and whether it ended in a reset (not an orderly end).
std::pair<std::string, bool> readToEnd(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
    } else {
      return {data, n < 0 && errno == ECONNRESET};
    }
  }
}

std::size_t contentLength(const std::string& answer) {
  const std::size_t at = answer.find("\r\nContent-Length: ");
  return at == std::string::npos ? 0 : std::stoul(answer.substr(at + 18));
}

std::string bodyOf(const std::string& answer) {
  const std::size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// 1,000 connections that send nothing and 64 that send a request a byte at a time hold no
// place: a new request is answered within a second, three times. The slow senders are cut at
// the read time (5 s from their first byte) and never answered; the silent ones end at the
// idle time.
TEST(ServeProgram, IdleAndTricklingConnectionsDoNotHoldANewRequestBack) {
  if (raiseDescriptors() < 1300) GTEST_SKIP() << "fewer than 1,300 descriptors for the test";
  Server server;
  ASSERT_GT(server.port(), 0);
  std::vector<int> idle, trickling;
  for (int i = 0; i < 1000; ++i) idle.push_back(server.connect());
  const auto firstBytes = std::chrono::steady_clock::now();
  for (int i = 0; i < 64; ++i) {
    trickling.push_back(server.connect());
    Server::send(trickling.back(), "GET /icon.svg HTTP/1.1\r\nHost: local");
  }
  for (int probe = 0; probe < 3; ++probe) {
    const auto began = std::chrono::steady_clock::now();
    const std::string answer = server.exchange(requestOf("GET", "/icon.svg"));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << "probe " << probe;
  }
  // A byte from each slow sender, then a wait of up to 200 ms for what the server sends back
  // (which should be only the end of the connection), until all are ended.
  std::vector<bool> ended(trickling.size(), false);
  std::size_t endedCount = 0;
  std::chrono::steady_clock::duration firstEnd{};
  while (endedCount < trickling.size() && std::chrono::steady_clock::now() - firstBytes < std::chrono::seconds(30)) {
    std::vector<pollfd> open;
    for (std::size_t i = 0; i < trickling.size(); ++i) {
      if (ended[i]) continue;
      ::send(trickling[i], "h", 1, MSG_NOSIGNAL);
      open.push_back({trickling[i], POLLIN, 0});
    }
    ::poll(open.data(), open.size(), 200);
    for (const pollfd& p : open) {
      if (p.revents == 0) continue;
      char c = 0;
      const ssize_t n = ::read(p.fd, &c, 1);
      EXPECT_LE(n, 0) << "a request sent in part was answered";
      const std::size_t i = static_cast<std::size_t>(std::find(trickling.begin(), trickling.end(), p.fd) - trickling.begin());
      ended[i] = true;
      if (endedCount++ == 0) firstEnd = std::chrono::steady_clock::now() - firstBytes;
    }
  }
  EXPECT_EQ(endedCount, trickling.size());
  EXPECT_GE(firstEnd, std::chrono::milliseconds(4500)) << "cut before the read time";
  for (int fd : idle) {
    char c = 0;
    EXPECT_LE(::read(fd, &c, 1), 0);  // ended by the server, nothing sent
    ::close(fd);
  }
  for (int fd : trickling) ::close(fd);
  // Every one of them ends on the server too: the one asking is left.
  EXPECT_TRUE(metricBecomes(server, "zorval_http_open_connections", [](double open) { return open == 1; }));
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// With 10 MiB for answers: an answer above it is a 413 naming the limit; one client that does
// not read holds 6 MiB, so a second such answer is a 503 with Retry-After until the first
// client's write time runs out; that client's connection is then reset (a failure it sees, not
// a short body ending in order), and the memory is free again.
TEST(ServeProgram, AnswersWithinTheirMemoryAndUnreadAnswersReset) {
  Server server({"--answer-memory", "10"});
  ASSERT_GT(server.port(), 0);
  const std::string sixty = "/api/extremes?id=noaa/8724580&from=2027-01-01&days=60&interval=1";  // 86,400 heights, about 6 MB
  const std::string large = server.exchange(requestOf("GET", "/api/extremes?id=noaa/8724580&from=2027-01-01&days=120&interval=1"));
  EXPECT_EQ(large.rfind("HTTP/1.1 413 ", 0), 0u) << large.substr(0, 200);
  EXPECT_NE(bodyOf(large).find("more than the 10 MiB an answer holds"), std::string::npos) << bodyOf(large);
  EXPECT_EQ(json::parse(bodyOf(large))["status"], 413);

  const int unread = narrowConnection(server);
  Server::send(unread, requestOf("GET", sixty));
  ASSERT_TRUE(metricBecomes(server, "zorval_http_held_answer_bytes", [](double held) { return held > 5e6; }));
  const std::string refused = server.exchange(requestOf("GET", sixty));
  EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << refused.substr(0, 200);
  EXPECT_NE(refused.find("\r\nRetry-After: 5\r\n"), std::string::npos);
  EXPECT_EQ(json::parse(bodyOf(refused))["status"], 503);
  // The small answers still come.
  EXPECT_EQ(server.exchange(requestOf("GET", "/api/station?id=noaa/8724580")).rfind("HTTP/1.1 200 ", 0), 0u);

  ASSERT_TRUE(metricBecomes(server, "zorval_http_held_answer_bytes", [](double held) { return held == 0; }));
  const auto [cut, reset] = readToEnd(unread);
  ::close(unread);
  EXPECT_TRUE(reset) << "an orderly end after " << cut.size() << " bytes";
  EXPECT_LT(bodyOf(cut).size(), contentLength(cut));
  const std::string whole = server.exchange(requestOf("GET", sixty));
  EXPECT_EQ(whole.rfind("HTTP/1.1 200 ", 0), 0u) << whole.substr(0, 200);
  EXPECT_EQ(bodyOf(whole).size(), contentLength(whole));
  EXPECT_GT(contentLength(whole), 5'000'000u);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A client that reads an answer slowly but steadily (16 KB each 20 ms, through a 64 KB receive
// buffer) for longer than the write time gets all of it: 10 MB, more than the kernel's buffers
// hold, so that the server writes for as long as the client reads.
TEST(ServeProgram, ASlowReaderGetsTheWholeAnswer) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const int fd = narrowConnection(server, 65536);
  Server::send(fd, requestOf("GET", "/api/extremes?id=noaa/8724580&from=2027-01-01&days=90&interval=1"));
  const auto began = std::chrono::steady_clock::now();
  std::string answer;
  char buffer[16384];
  for (;;) {
    pollfd pace{-1, 0, 0};
    ::poll(&pace, 0, 20);  // the reader's pace
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_GT(std::chrono::steady_clock::now() - began, std::chrono::seconds(6)) << "read faster than the write time";
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 200);
  ASSERT_EQ(bodyOf(answer).size(), contentLength(answer));
  EXPECT_EQ(json::parse(bodyOf(answer))["heights"].size(), 90u * 1440u);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

// SIGTERM while 40 requests wait in the listening queue (the server stopped, so that none is
// taken before the signal): each is taken and answered in full, then the server ends (status 0)
// and listens no more.
TEST(ServeProgram, AStopAnswersTheConnectionsQueued) {
  Server server;
  ASSERT_GT(server.port(), 0);
  ::kill(server.pid(), SIGSTOP);
  std::vector<int> queued;
  for (int i = 0; i < 40; ++i) {
    queued.push_back(server.connect());
    Server::send(queued.back(), requestOf("GET", "/api/extremes?id=noaa/8724580&from=2027-01-01&days=3"));
  }
  ::kill(server.pid(), SIGTERM);
  ::kill(server.pid(), SIGCONT);
  int whole = 0;
  for (int fd : queued) {
    const auto [answer, reset] = readToEnd(fd);
    ::close(fd);
    EXPECT_FALSE(reset);
    if (answer.rfind("HTTP/1.1 200 ", 0) == 0 && bodyOf(answer).size() == contentLength(answer) &&
        json::parse(bodyOf(answer))["events"].size() == 11u) {
      ++whole;
    }
  }
  EXPECT_EQ(whole, 40);
  EXPECT_EQ(server.wait(), 0);
  EXPECT_FALSE(server.accepts());
}

// The Host a request names: this server's (an address, localhost, a name allowed) or refused
// (421), as a page of another origin reached by DNS rebinding sends; every answer dated.
TEST(ServeProgram, TheHostIsThisServersAndAnswersAreDated) {
  EXPECT_TRUE(hostAllowed("127.0.0.1:8080", "127.0.0.1", {}));
  EXPECT_TRUE(hostAllowed("LocalHost", "127.0.0.1", {}));
  EXPECT_TRUE(hostAllowed("[::1]:8080", "::1", {}));
  EXPECT_TRUE(hostAllowed("tides.example.org.", "0.0.0.0", {"Tides.Example.org"}));
  EXPECT_TRUE(hostAllowed("box:80", "box", {}));
  for (const char* bad : {"evil.example", "evil.example:8080", "127.0.0.1.evil.example", "localhost:80x", "[::1", "", ":80"}) {
    EXPECT_FALSE(hostAllowed(bad, "127.0.0.1", {"tides.example.org"})) << bad;
  }
  Server server({"--allow-host", "tides.example.org"});
  ASSERT_GT(server.port(), 0);
  struct Case {
    std::string request;
    int status;
  };
  const std::string path = "/api/station?id=noaa/8724580";
  const std::vector<Case> cases = {
      {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n", 200},
      {"GET " + path + " HTTP/1.1\r\nHost: tides.example.org\r\nConnection: close\r\n\r\n", 200},
      {"GET " + path + " HTTP/1.1\r\nHost: rebound.example\r\nConnection: close\r\n\r\n", 421},
      {"GET " + path + " HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"GET " + path + " HTTP/1.0\r\n\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string answer = server.exchange(c.request);
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << answer.substr(0, 200);
    if (c.status != 200) {
      EXPECT_EQ(json::parse(bodyOf(answer))["status"], c.status);
    }
    // Date: an IMF-fixdate within a minute of now.
    const std::size_t at = answer.find("\r\nDate: ");
    ASSERT_NE(at, std::string::npos);
    std::tm tm{};
    const std::string date = answer.substr(at + 8, answer.find("\r\n", at + 8) - at - 8);
    const char* end = ::strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    ASSERT_NE(end, nullptr) << date;
    EXPECT_EQ(*end, '\0') << date;
    EXPECT_LT(std::abs(static_cast<double>(::timegm(&tm) - std::time(nullptr))), 60.0) << date;
  }
  EXPECT_EQ(server.stop(SIGTERM), 0);
}


// /api/health and /api/ready, and /metrics read back by Prometheus' own parser (its Python
// client): the requests counted by route and status, the histogram's count the sum of them.
TEST(ServeProgram, HealthReadinessAndMetrics) {
  if (testing::runTool("/usr/bin/python3", {"-c", "import prometheus_client.parser"}).status != 0) {
    GTEST_SKIP() << "python3-prometheus-client (Debian) is not installed";
  }
  Server server;
  ASSERT_GT(server.port(), 0);
  EXPECT_EQ(json::parse(bodyOf(server.exchange(requestOf("GET", "/api/health"))))["status"], "alive");
  const std::string ready = server.exchange(requestOf("GET", "/api/ready"));
  EXPECT_EQ(ready.rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_EQ(json::parse(bodyOf(ready))["status"], "ready");
  EXPECT_EQ(server.exchange(requestOf("GET", "/api/ready?x=1")).rfind("HTTP/1.1 400 ", 0), 0u);
  EXPECT_EQ(server.exchange(requestOf("DELETE", "/metrics")).rfind("HTTP/1.1 405 ", 0), 0u);
  for (int i = 0; i < 3; ++i) server.exchange(requestOf("GET", "/api/station?id=noaa/8724580"));
  server.exchange(requestOf("GET", "/api/station?id=nobody/0"));
  server.exchange(requestOf("GET", "/no/such/page"));
  // The connections before this one end when their clients have closed them: once they have,
  // one is open, the one asking.
  EXPECT_TRUE(metricBecomes(server, "zorval_http_open_connections", [](double open) { return open == 1; }));
  // The connections before this one end when their clients have closed them: once they have,
  // one is open, the one asking.
  EXPECT_TRUE(metricBecomes(server, "zorval_http_open_connections", [](double open) { return open == 1; }));
  const std::string answer = server.exchange(requestOf("GET", "/metrics"));
  EXPECT_NE(answer.find("\r\nContent-Type: text/plain; version=0.0.4"), std::string::npos);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("serve-metrics-" + std::to_string(::getpid()));
  std::ofstream(file) << bodyOf(answer);
  const char* read = R"(import sys
from prometheus_client.parser import text_string_to_metric_families
for family in text_string_to_metric_families(open(sys.argv[1]).read()):
    for s in family.samples:
        labels = ",".join(f"{k}={v}" for k, v in sorted(s.labels.items()))
        print(f"{family.type} {s.name} {labels} {s.value:g}")
)";
  const testing::ToolRun run = testing::runTool("/usr/bin/python3", {"-c", read, file.string()});
  std::filesystem::remove(file);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("counter zorval_http_requests_total route=/api/station,status=200 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("counter zorval_http_requests_total route=/api/station,status=404 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("counter zorval_http_requests_total route=other,status=404 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("counter zorval_http_requests_total route=/api/ready,status=400 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("gauge zorval_http_open_connections  "), std::string::npos) << out;
  EXPECT_NE(out.find("gauge zorval_catalogue_rows  "), std::string::npos) << out;
  // Every request before this one counted once in the histogram: its count, and its last
  // bucket, the sum of the requests by route and status.
  double requests = 0, count = -1, infinite = -2;
  std::istringstream lines(out);
  for (std::string type, name, labels, value; lines >> type >> name;) {
    std::string rest;
    std::getline(lines, rest);
    const std::size_t space = rest.rfind(' ');
    value = rest.substr(space + 1);
    if (name == "zorval_http_requests_total") requests += std::stod(value);
    if (name == "zorval_http_request_duration_seconds_count") count = std::stod(value);
    if (name == "zorval_http_request_duration_seconds_bucket" && rest.find("le=+Inf") != std::string::npos) infinite = std::stod(value);
  }
  EXPECT_GE(requests, 9);
  EXPECT_EQ(count, requests) << out;
  EXPECT_EQ(infinite, requests) << out;
  EXPECT_EQ(server.stop(SIGTERM), 0);
}


// A stop ends within its 10 s whatever a client does: one reading a large answer slowly but
// steadily (which no write time cuts) is reset at the drain's end, and the status is 0.
TEST(ServeProgram, AStopEndsWithinItsTimeWhateverAClientDoes) {
  Server server;
  ASSERT_GT(server.port(), 0);
  const int fd = narrowConnection(server, 16384);
  Server::send(fd, requestOf("GET", "/api/extremes?id=noaa/8724580&from=2027-01-01&days=90&interval=1"));
  char buffer[4096];
  ASSERT_GT(::read(fd, buffer, sizeof buffer), 0);  // the answer has begun
  ::kill(server.pid(), SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  std::size_t got = 0;
  bool reset = false;
  for (;;) {
    pollfd pace{-1, 0, 0};
    ::poll(&pace, 0, 20);  // 4 KB each 20 ms: 200 KB/s, faster than the least rate
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      reset = n < 0 && errno == ECONNRESET;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  const auto ended = std::chrono::steady_clock::now() - signalled;
  ::close(fd);
  EXPECT_EQ(server.wait(), 0);
  EXPECT_TRUE(reset) << "an orderly end after " << got << " bytes";
  EXPECT_GE(ended, std::chrono::seconds(9));
  EXPECT_LT(ended, std::chrono::seconds(20));
}


// The catalogue is the server's own: rewritten in place (shorter) or replaced underneath, it
// answers as before on every thread; SIGHUP reads it again for the requests after, all alike;
// a catalogue that cannot be read on SIGHUP leaves the one before answering.
TEST(ServeProgram, TheCatalogueChangesOnlyOnAReload) {
  CatalogueCopy copy;
  const std::string table = copy.read("STATIONS.CSV");
  Server server({}, copy.dir().string());
  ASSERT_GT(server.port(), 0);
  // The status of the station on 40 connections of their own, spread over the server's threads.
  const auto statuses = [&](const std::string& id) {
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) seen.insert(server.exchange(requestOf("GET", "/api/station?id=" + id)).substr(9, 3));
    return seen;
  };
  const std::set<std::string> ok = {"200"}, missing = {"404"};
  EXPECT_EQ(statuses("noaa/8413320"), ok);  // Bar Harbor, the second row

  // Rewritten in place, cut after its first row (a mapping of it would end early), then
  // replaced by a file without Bar Harbor: nothing changes before a reload.
  const std::size_t secondRow = table.find('\n', table.find('\n') + 1) + 1;
  copy.write("STATIONS.CSV", table.substr(0, secondRow));
  EXPECT_EQ(statuses("noaa/8413320"), ok);
  std::string without = table;
  without.erase(secondRow, table.find('\n', secondRow) + 1 - secondRow);
  copy.write("STATIONS.CSV.new", without);
  std::filesystem::rename(copy.dir() / "STATIONS.CSV.new", copy.dir() / "STATIONS.CSV");
  EXPECT_EQ(statuses("noaa/8413320"), ok);
  const double rows = metric(server, "zorval_catalogue_rows");

  ::kill(server.pid(), SIGHUP);
  ASSERT_TRUE(metricBecomes(server, "zorval_catalogue_reloads_total{result=\"read\"}", [](double n) { return n == 1; }));
  EXPECT_EQ(statuses("noaa/8413320"), missing);
  EXPECT_EQ(statuses("ticon/st_johns-276-can-uhslc_fd"), ok);
  EXPECT_EQ(metric(server, "zorval_catalogue_rows"), rows - 1);

  copy.write("STATIONS.CSV", "\xEF\xBB\xBF" + table);  // a byte-order mark: refused
  ::kill(server.pid(), SIGHUP);
  ASSERT_TRUE(metricBecomes(server, "zorval_catalogue_reloads_total{result=\"failed\"}", [](double n) { return n == 1; }));
  EXPECT_EQ(statuses("noaa/8413320"), missing);
  EXPECT_EQ(statuses("ticon/st_johns-276-can-uhslc_fd"), ok);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace zorval::tides
