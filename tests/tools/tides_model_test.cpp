// zorval-tides on the continuous model, run as a program on the delivered catalogue (data/).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"
#include "tests/support/workdir.h"

namespace {

using nlohmann::json;
using zorval::testing::ToolRun;

const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";

ToolRun tides(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, {"--data", kData});
  return zorval::testing::runTool(kTides, arguments);
}

json predictJson(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "predict");
  arguments.insert(arguments.end(), {"--format", "json"});
  const ToolRun r = tides(arguments);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json::object();
}

// "time height type" of each event, the lines compared between runs.
std::vector<std::string> eventLines(const json& j) {
  std::vector<std::string> out;
  for (const json& e : j["events"]) out.push_back(e["time"].get<std::string>() + " " + e["type"].get<std::string>() + " " + e["height"].dump());
  return out;
}

// The Seattle low of 8/9 February 2027 near local midnight (00:00 PST on the model) is in exactly
// one of the two one-day ranges meeting at midnight, and the same in every range that holds it.
TEST(TidesModel, TheSameEventFromAnyStart) {
  const json feb8 = predictJson({"--id", "noaa/9447130", "--from", "2027-02-08", "--days", "1"});
  const json feb9 = predictJson({"--id", "noaa/9447130", "--from", "2027-02-09", "--days", "1"});
  const json both = predictJson({"--id", "noaa/9447130", "--from", "2027-02-08", "--days", "2"});
  std::vector<std::string> joined = eventLines(feb8);
  for (const std::string& line : eventLines(feb9)) joined.push_back(line);
  EXPECT_EQ(joined, eventLines(both));
  int nearMidnight = 0;
  for (const std::string& line : eventLines(both)) nearMidnight += line.rfind("2027-02-08T23:5", 0) == 0 || line.rfind("2027-02-09T00:0", 0) == 0;
  EXPECT_EQ(nearMidnight, 1);
  // From other starts: the events of 9 February are the same, line for line.
  const std::vector<std::string> day = eventLines(feb9);
  for (const char* from : {"2027-01-01", "2027-02-08T13:00", "2027-02-09T00:00", "2026-12-31"}) {
    const json long_ = predictJson({"--id", "noaa/9447130", "--from", from, "--to", "2027-02-09"});
    std::vector<std::string> lines;
    for (const std::string& line : eventLines(long_)) {
      if (line.rfind("2027-02-09", 0) == 0) lines.push_back(line);
    }
    EXPECT_EQ(lines, day) << from;
  }
}

// at: rising between a low and the next high, falling between a high and the next low.
// The node factors' convention: NOAA's stations (tides and currents) hold them over the year, the
// others move them; --nodal chooses; the heading and the JSON say which; a year's first events
// move by a minute or two between the two.
TEST(TidesModel, NodalConventionByStationAndOption) {
  const struct {
    std::vector<std::string> arguments;
    const char* nodal;
  } cases[] = {
      {{"--id", "noaa/9447130"}, "year"},
      {{"--id", "noaa/9447130", "--nodal", "continuous"}, "continuous"},
      {{"--id", "noaa/9447130", "--nodal", "year"}, "year"},
      {{"--id", "noaa/ACT0091"}, "year"},
      {{"--id", "noaa/ACT0091", "--nodal", "continuous"}, "continuous"},
      {{"--station", "Aasiaat"}, "continuous"},
      {{"--station", "Aasiaat", "--nodal", "year"}, "year"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"predict", "--from", "2027-01-01", "--days", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(arguments[6] + " " + (c.arguments.size() > 2 ? c.arguments[3] : ""));
    const ToolRun text = tides(arguments);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(std::string(c.nodal) == "year" ? "held over each calendar year" : "moving continuously"),
              std::string::npos) << text.out;
    arguments.insert(arguments.end(), {"--format", "json"});
    const ToolRun j = tides(arguments);
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(json::parse(j.out)["nodal"], c.nodal);
  }
  EXPECT_NE(eventLines(predictJson({"--id", "noaa/9447130", "--from", "2027-01-01", "--days", "1"})),
            eventLines(predictJson({"--id", "noaa/9447130", "--from", "2027-01-01", "--days", "1", "--nodal", "continuous"})));
  const ToolRun bad = tides({"predict", "--id", "noaa/9447130", "--nodal", "weekly"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "zorval-tides: --nodal must be year or continuous, not \"weekly\"\n");
  EXPECT_TRUE(bad.out.empty());
  const ToolRun table = tides({"predict", "--method", "table", "--id", "noaa/9447130", "--nodal", "year"});
  EXPECT_EQ(table.status, 2);
}

// Seconds since 1970 of an ISO 8601 time with its offset, "2027-03-14T00:44-07:00".
double isoSeconds(const std::string& t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, oh = 0, om = 0;
  char sign = '+';
  EXPECT_EQ(std::sscanf(t.c_str(), "%d-%d-%dT%d:%d%c%d:%d", &y, &mo, &d, &h, &mi, &sign, &oh, &om), 8) << t;
  const int yy = y - (mo <= 2 ? 1 : 0);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long days = static_cast<long>(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  const int offset = (sign == '-' ? -1 : 1) * (oh * 60 + om);
  return static_cast<double>(days) * 86400.0 + h * 3600.0 + mi * 60.0 - offset * 60.0;
}

std::vector<double> eventSeconds(const json& j) {
  std::vector<double> out;
  for (const json& e : j["events"]) out.push_back(isoSeconds(e["time"].get<std::string>()));
  return out;
}

// A local day runs from its midnight to the next (23 or 25 hours on the days the clocks change;
// where they skip midnight, from the change): both change days of two zones and of two zones
// that change at midnight (Santiago's repeated hour ends its day; Havana skips and repeats
// midnight itself). Each day's events are the UTC range's between its ends, given as dates or
// as days, on the command line and the server alike.
TEST(TidesModel, LocalDaysRunMidnightToMidnight) {
  const struct {
    const char* id;
    const char* date;
    const char* startUtc;  // the day's first instant
    const char* endUtc;    // the next day's
    double hours;
  } cases[] = {
      {"noaa/9447130", "2027-03-14", "2027-03-14T08:00", "2027-03-15T07:00", 23},
      {"noaa/9447130", "2027-11-07", "2027-11-07T07:00", "2027-11-08T08:00", 25},
      {"noaa/9447130", "2017-11-05", "2017-11-05T07:00", "2017-11-06T08:00", 25},  // NOAA's 23:37 low
      {"kartverket/ANX", "2027-03-28", "2027-03-27T23:00", "2027-03-28T22:00", 23},
      {"kartverket/ANX", "2027-10-31", "2027-10-30T22:00", "2027-10-31T23:00", 25},
      {"ticon/antofagasta-080-chl-uhslc_fd", "2027-09-05", "2027-09-05T04:00", "2027-09-06T03:00", 23},
      {"ticon/antofagasta-080-chl-uhslc_fd", "2027-04-03", "2027-04-03T03:00", "2027-04-04T04:00", 25},
      {"noaa/TEC4657", "2027-03-14", "2027-03-14T05:00", "2027-03-15T04:00", 23},
      {"noaa/TEC4657", "2027-11-07", "2027-11-07T04:00", "2027-11-08T05:00", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.date);
    EXPECT_EQ(isoSeconds(std::string(c.endUtc) + "+00:00") - isoSeconds(std::string(c.startUtc) + "+00:00"), c.hours * 3600.0);
    const json byDays = predictJson({"--id", c.id, "--from", c.date, "--days", "1", "--time", "local"});
    const json byDate = predictJson({"--id", c.id, "--from", c.date, "--to", c.date, "--time", "local"});
    const json utc = predictJson({"--id", c.id, "--from", c.startUtc, "--to", c.endUtc, "--time", "utc"});
    EXPECT_FALSE(eventSeconds(utc).empty());
    EXPECT_EQ(eventSeconds(byDays), eventSeconds(utc));
    EXPECT_EQ(eventSeconds(byDate), eventSeconds(utc));
    for (const json& e : byDays["events"]) EXPECT_EQ(e["time"].get<std::string>().substr(0, 10), c.date);
  }
  // Two local days from the day before a change: 47 or 49 hours, the next day's events in full.
  EXPECT_EQ(eventSeconds(predictJson({"--id", "noaa/9447130", "--from", "2027-11-06", "--days", "2", "--time", "local"})),
            eventSeconds(predictJson({"--id", "noaa/9447130", "--from", "2027-11-06T07:00", "--to", "2027-11-08T08:00",
                                      "--time", "utc"})));
}

// The forms of an instant: ISO 8601 with Z or an offset, with or without seconds, and a bare
// date and time in the --time clock; a local time the clocks skip or repeat refused naming both
// readings (status 2, nothing on standard output).
TEST(TidesModel, TimeFormsOfAnInstant) {
  const struct {
    const char* text;
    const char* clock;
    const char* utc;  // the instant asked for, shown in UTC to the minute; empty: refused
    const char* says = "";  // part of the refusal
  } cases[] = {
      {"2027-03-01T12:00Z", "station", "2027-03-01T12:00+00:00"},
      {"2027-03-01T12:00z", "local", "2027-03-01T12:00+00:00"},
      {"2027-03-01T12:00+01:00", "utc", "2027-03-01T11:00+00:00"},
      {"2027-03-01T12:00+0100", "utc", "2027-03-01T11:00+00:00"},
      {"2027-03-01T12:00+01", "utc", "2027-03-01T11:00+00:00"},
      {"2027-03-01T12:00-03:30", "local", "2027-03-01T15:30+00:00"},
      {"2027-03-01T12:00:40Z", "utc", "2027-03-01T12:01+00:00"},
      {"2027-03-01T12:00:20-08:00", "utc", "2027-03-01T20:00+00:00"},
      {"2027-03-01 12:00", "utc", "2027-03-01T12:00+00:00"},
      {"2027-03-01T12:00", "station", "2027-03-01T20:00+00:00"},
      {"2027-07-01T12:00", "station", "2027-07-01T20:00+00:00"},
      {"2027-07-01T12:00", "local", "2027-07-01T19:00+00:00"},
      {"2027-07-01T12:00:30", "local", "2027-07-01T19:01+00:00"},
      {"2027-03-14T01:59", "local", "2027-03-14T09:59+00:00"},
      {"2027-03-14T03:00", "local", "2027-03-14T10:00+00:00"},
      {"2027-11-07T01:30-07:00", "local", "2027-11-07T08:30+00:00"},
      {"2027-11-07T01:30-08:00", "local", "2027-11-07T09:30+00:00"},
      {"2027-11-07T02:00", "local", "2027-11-07T10:00+00:00"},
      {"2027-03-14T02:30", "station", "2027-03-14T10:30+00:00"},  // standard time has no gap
      {"2027-03-14T02:30", "local", "", "give 2027-03-14T02:30-08:00 (03:30 local) or 2027-03-14T02:30-07:00 (01:30 local)"},
      {"2027-11-07T01:30", "local", "", "give 2027-11-07T01:30-07:00 (the first) or 2027-11-07T01:30-08:00 (the second)"},
      {"2027-03-01T12:00+25:00", "utc", "", "must be YYYY-MM-DD"},
      {"2027-03-01T12:00Zulu", "utc", "", "must be YYYY-MM-DD"},
      {"2027-03-01T12:60", "utc", "", "must be YYYY-MM-DD"},
      {"2027-03-01T12", "utc", "", "must be YYYY-MM-DD"},
      {"2027-03-01T12:00+1:00", "utc", "", "must be YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " --time " + c.clock);
    const ToolRun r = tides({"at", c.text, "--id", "noaa/9447130", "--time", c.clock, "--format", "json"});
    if (*c.utc == '\0') {
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(r.out.empty());
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string shown = json::parse(r.out)["time"].get<std::string>();
    EXPECT_EQ(isoSeconds(shown), isoSeconds(c.utc)) << shown;
  }
  // --from and --to take the same forms.
  EXPECT_EQ(eventSeconds(predictJson({"--id", "noaa/9447130", "--from", "2027-03-01T00:00Z", "--to", "2027-03-02T00:00+00:00"})),
            eventSeconds(predictJson({"--id", "noaa/9447130", "--from", "2027-03-01", "--to", "2027-03-01", "--time", "utc"})));
}

// Text times in the hour the clocks repeat show their offset, telling the two readings apart;
// the others do not.
TEST(TidesModel, TextTimesInTheRepeatedHourShowTheirOffset) {
  const ToolRun r = tides({"predict", "--id", "noaa/9447130", "--from", "2027-11-07T00:00", "--to", "2027-11-07T03:00",
                           "--time", "local", "--interval", "30"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> clocks;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("2027-11-07 Sun ", 0) == 0) clocks.push_back(line.substr(15, line.find(' ', 15) - 15));
  }
  const std::vector<std::string> expected = {"00:00", "00:30", "01:00-07:00", "01:30-07:00", "01:00-08:00",
                                             "01:30-08:00", "02:00", "02:30"};
  EXPECT_EQ(clocks, expected);
}

// A catalogue whose station files hold other stations: each refused in one line naming the file
// and both ids (status 2, nothing on standard output): a tide station, a subordinate's reference,
// a current station and a current subordinate's reference. The catalogue is the project's,
// linked file by file into a work folder with the files to change copied.
TEST(TidesModel, AStationFileMustHoldItsRowsStation) {
  namespace fs = std::filesystem;
  const zorval::testing::WorkDirectory work;
  const fs::path data = fs::path(kData), copy = work.path() / "data";
  fs::create_directories(copy / "stations");
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().filename() != "stations") fs::create_symlink(entry.path(), copy / entry.path().filename());
  }
  for (const auto& source : fs::directory_iterator(data / "stations")) {
    if (source.path().filename() != "noaa") fs::create_symlink(source.path(), copy / "stations" / source.path().filename());
  }
  fs::create_directories(copy / "stations" / "noaa");
  for (const auto& file : fs::directory_iterator(data / "stations" / "noaa")) {
    fs::create_symlink(file.path(), copy / "stations" / "noaa" / file.path().filename());
  }
  const auto replace = [&](const char* name, const char* with) {
    fs::remove(copy / "stations" / "noaa" / name);
    fs::copy_file(data / "stations" / "noaa" / with, copy / "stations" / "noaa" / name);
  };
  replace("8413320.json", "8418150.json");  // Bar Harbor's file holds Portland
  replace("act1616.json", "act0091.json");  // a current reference's file holds another current
  const struct {
    const char* id;
    const char* file;
    const char* holds;
    const char* insteadOf;
  } cases[] = {
      {"noaa/8413320", "8413320.json", "noaa/8418150", "noaa/8413320"},  // a tide station
      {"noaa/8413651", "8413320.json", "noaa/8418150", "noaa/8413320"},  // Bass Harbor's reference
      {"noaa/ACT1616", "act1616.json", "noaa/ACT0091", "noaa/ACT1616"},  // a current station
      {"noaa/ACT1611", "act1616.json", "noaa/ACT0091", "noaa/ACT1616"},  // a current subordinate's reference
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const ToolRun r = zorval::testing::runTool(kTides, {"predict", "--data", copy.string(), "--id", c.id, "--days", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("holds ") + c.holds), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("not ") + c.insteadOf), std::string::npos) << r.err;
  }
  // The files that hold their own stations still answer.
  const ToolRun portland = zorval::testing::runTool(kTides, {"predict", "--data", copy.string(), "--id", "noaa/8418150", "--days", "1"});
  EXPECT_EQ(portland.status, 0) << portland.err;
}

TEST(TidesModel, AtOnARisingAndAFallingMoment) {
  const json day = predictJson({"--id", "noaa/9447130", "--from", "2027-02-09", "--days", "1", "--time", "utc"});
  ASSERT_GE(day["events"].size(), 3u);
  int checked = 0;
  for (std::size_t k = 0; k + 1 < day["events"].size() && checked < 2; ++k) {
    const json& a = day["events"][k];
    // The hour after an event: rising after a low, falling after a high.
    const std::string t = a["time"].get<std::string>();  // 2027-02-09T14:46+00:00
    const int hour = std::stoi(t.substr(11, 2)) + 1;
    if (hour > 23) continue;
    char when[32];
    std::snprintf(when, sizeof when, "%sT%02d:%s", t.substr(0, 10).c_str(), hour, t.substr(14, 2).c_str());
    const ToolRun r = tides({"at", "--id", "noaa/9447130", "--time", "utc", "--format", "json", when});
    ASSERT_EQ(r.status, 0) << r.err;
    const json now = json::parse(r.out);
    const bool rising = a["type"] == "low";
    EXPECT_EQ(now["state"], rising ? "rising" : "falling") << when;
    EXPECT_EQ(now["rate_per_hour"].get<double>() > 0, rising) << when;
    EXPECT_EQ(now[rising ? "previous_low" : "previous_high"]["time"], a["time"]);
    EXPECT_EQ(now[rising ? "previous_low" : "previous_high"]["minutes"], -60);
    EXPECT_EQ(now["datum"]["name"], "MLLW");
    ++checked;
  }
  EXPECT_EQ(checked, 2);
  const ToolRun text = tides({"at", "--station", "Seattle", "2027-02-09T10:00"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("ft, falling"), std::string::npos) << text.out;
  // "now" is "at" without a time: the same station's water at this moment.
  const ToolRun now = tides({"now", "--station", "Seattle", "--format", "json"});
  ASSERT_EQ(now.status, 0) << now.err;
  const json current = json::parse(now.out);
  EXPECT_EQ(current["station"]["source_id"], "noaa/9447130");
  EXPECT_TRUE(current["state"] == "rising" || current["state"] == "falling") << now.out;
}

// Heights on another datum differ by the datums' difference; metres when asked.
TEST(TidesModel, DatumChangeIsTheDatumsDifference) {
  const json mllw = predictJson({"--id", "noaa/9447130", "--from", "2027-03-01", "--days", "3"});
  const json msl = predictJson({"--id", "noaa/9447130", "--from", "2027-03-01", "--days", "3", "--datum", "MSL"});
  const json metres = predictJson({"--id", "noaa/9447130", "--from", "2027-03-01", "--days", "3", "--units", "m"});
  ASSERT_EQ(mllw["events"].size(), msl["events"].size());
  const double below = mllw["datum"]["below_msl"].get<double>();
  EXPECT_EQ(mllw["units"], "ft");
  EXPECT_EQ(metres["units"], "m");
  EXPECT_NEAR(below, 6.64, 0.05);  // NOAA: MSL 6.64 ft above MLLW at Seattle (1983-2001)
  for (std::size_t k = 0; k < mllw["events"].size(); ++k) {
    EXPECT_EQ(mllw["events"][k]["time"], msl["events"][k]["time"]);
    EXPECT_NEAR(mllw["events"][k]["height"].get<double>() - msl["events"][k]["height"].get<double>(), below, 0.011);
    EXPECT_NEAR(mllw["events"][k]["height"].get<double>() * 0.3048, metres["events"][k]["height"].get<double>(), 0.006);
  }
  const ToolRun bad = tides({"predict", "--id", "noaa/9447130", "--datum", "CD"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("no datum CD at Seattle; it gives "), std::string::npos) << bad.err;
}

TEST(TidesModel, NearAPosition) {
  const json j = predictJson({"--near", "47.6026,-122.3393", "--from", "2027-03-01", "--days", "1"});
  EXPECT_EQ(j["station"]["source_id"], "noaa/9447130");
  EXPECT_LT(j["station"]["distance_km"].get<double>(), 0.5);
  const ToolRun bad = tides({"predict", "--near", "47.6"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--near must be LAT,LON"), std::string::npos) << bad.err;
}

// A user's own constants: predicted as given; an unknown constituent is named.
TEST(TidesModel, HarmonicsFile) {
  zorval::testing::WorkDirectory dir;
  const std::string good = (dir.path() / "mine.json").string(), bad = (dir.path() / "bad.json").string();
  std::ofstream(good) << R"({"name":"My Pier","latitude":50.1,"longitude":-4.2,"timezone":"Europe/London","chart_datum":"LAT",)"
                         R"("datums":{"MSL":3.0,"LAT":0.0},"harmonic_constituents":[{"name":"M2","amplitude":2.0,"phase":120},)"
                         R"({"name":"S2","amplitude":0.7,"phase":160}]})";
  std::ofstream(bad) << R"({"name":"My Pier","latitude":50.1,"longitude":-4.2,"timezone":"Europe/London",)"
                        R"("harmonic_constituents":[{"name":"M2","amplitude":2.0,"phase":120},{"name":"QQ7","amplitude":0.1,"phase":1}]})";
  const json j = predictJson({"--harmonics", good, "--from", "2027-03-01", "--days", "1"});
  EXPECT_EQ(j["station"]["name"], "My Pier");
  EXPECT_EQ(j["units"], "m");
  ASSERT_EQ(j["events"].size(), 4u);
  for (const json& e : j["events"]) {
    const double h = e["height"].get<double>();
    // 3 m plus or minus 1.3 to 2.7 m (M2 less or more S2, with the node factor of M2)
    EXPECT_TRUE(e["type"] == "high" ? (h > 4.2 && h < 5.8) : (h > 0.2 && h < 1.8)) << e.dump();
  }
  const ToolRun r = tides({"predict", "--harmonics", bad});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zorval-tides: " + bad + ": unknown constituent \"QQ7\"\n");
  EXPECT_TRUE(r.out.empty());
  // An amplitude whose sum is not a finite number is refused, not answered with infinite heights.
  const std::string huge = (dir.path() / "huge.json").string();
  std::ofstream(huge) << R"({"name":"My Pier","latitude":50.1,"longitude":-4.2,"timezone":"Europe/London",)"
                         R"("harmonic_constituents":[{"name":"M2","amplitude":1e308,"phase":120}]})";
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"predict", "--harmonics", huge, "--from", "2027-03-01", "--format", "json"},
           {"at", "--harmonics", huge, "--time", "2027-03-01T12:00Z"}}) {
    const ToolRun refused = tides(command);
    EXPECT_EQ(refused.status, 2) << command[0];
    EXPECT_EQ(refused.err, "zorval-tides: " + huge + ": the amplitudes, datums or offsets are too large for its sum to be finite\n");
    EXPECT_TRUE(refused.out.empty()) << refused.out;
  }
}

// The years 1000 to 3999 are one rule on every path: a range ends by the end of 3999 in the
// station's time (the table's days, the model's tides and currents), so that the sky, which
// takes a week beyond either end, answers every range that is taken.
TEST(TidesModel, TheYearsEndWith3999OnEveryPath) {
  const std::string refused = "zorval-tides: the range ends after the year 3999\n";
  struct Case {
    std::vector<std::string> arguments;
    bool taken;
  };
  const std::vector<Case> cases = {
      {{"--id", "noaa/9447130", "--from", "3999-12-31", "--days", "1", "--moon", "--sun"}, true},
      {{"--id", "noaa/9447130", "--from", "3999-12-25", "--to", "3999-12-31", "--moon"}, true},
      {{"--id", "noaa/9447130", "--from", "3999-12-30", "--days", "10", "--moon"}, false},
      {{"--id", "noaa/9447130", "--from", "3999-12-30", "--days", "3"}, false},
      {{"--id", "noaa/9447130", "--from", "3999-12-31T12:00", "--days", "1"}, false},
      {{"--id", "noaa/9447130", "--from", "3999-12-31", "--days", "1", "--time", "utc"}, true},
      {{"--id", "noaa/9447130", "--method", "table", "--from", "3999-12-30", "--days", "3"}, false},
      {{"--id", "noaa/ACT0091", "--from", "3999-12-31", "--days", "1"}, true},
      {{"--id", "noaa/ACT0091", "--from", "3999-12-30", "--days", "3"}, false},
      {{"--id", "noaa/9447130", "--from", "1000-01-01", "--days", "1", "--moon"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"predict"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolRun r = tides(arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    if (c.taken) {
      EXPECT_EQ(r.status, 0) << shown << r.err;
      EXPECT_FALSE(r.out.empty()) << shown;
    } else {
      EXPECT_EQ(r.status, 2) << shown;
      EXPECT_EQ(r.err, refused) << shown;
    }
  }
}

// Runs zorval-tides with standard output and standard error on a pseudo-terminal; returns all it
// wrote there (read until the program closes it) and its status.
ToolRun onTerminal(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, {"--data", kData});
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>(kTides.c_str())};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(kTides.c_str(), argv.data());
    ::_exit(127);
  }
  ToolRun r;
  if (child < 0) return r;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) r.out.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR)) break;  // EIO: the program has closed the terminal
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Outside text (a station's name in a file, a name asked for) reaches a terminal with its
// control characters escaped; written to a pipe or a file, the answer keeps its bytes.
TEST(TidesModel, ControlCharactersAreEscapedOnATerminal) {
  zorval::testing::WorkDirectory dir;
  const std::string file = (dir.path() / "evil.json").string();
  std::ofstream(file) << R"({"name":"Evil\u001b]0;owned\u0007 Pier\u009b2J\u007f","latitude":50.1,"longitude":-4.2,)"
                         R"("timezone":"Europe/London","harmonic_constituents":[{"name":"M2","amplitude":2.0,"phase":120}]})";
  const std::vector<std::string> at = {"at", "--harmonics", file, "--time", "utc"};
  const ToolRun shown = onTerminal(at);
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("Evil\\x1b]0;owned\\x07 Pier\\u009b2J\\x7f"), std::string::npos) << shown.out;
  for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "\x7f"}) EXPECT_EQ(shown.out.find(raw), std::string::npos) << shown.out;
  const ToolRun piped = tides(at);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.out.find("Evil\x1b]0;owned\x07 Pier\xc2\x9b" "2J\x7f"), std::string::npos) << piped.out;
  // An error naming what was asked for, on standard error.
  const ToolRun refused = onTerminal({"predict", "--station", "\x1b[2Jnowhere"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("\\x1b[2Jnowhere"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find('\x1b'), std::string::npos) << refused.out;
}

// Crossings, their stretches and the calendar's "below" events; heights at steps.
TEST(TidesModel, LevelAndInterval) {
  const json j = predictJson({"--id", "noaa/9447130", "--from", "2027-05-01", "--days", "2", "--level", "5"});
  ASSERT_GE(j["crossings"].size(), 4u);
  for (std::size_t k = 1; k < j["crossings"].size(); ++k) {
    EXPECT_NE(j["crossings"][k]["direction"], j["crossings"][k - 1]["direction"]);
  }
  long long minutes = 0;
  for (const char* side : {"below", "above"}) {
    for (const json& s : j[side]) minutes += s["minutes"].get<long long>();
  }
  EXPECT_GT(minutes, 24 * 60);
  EXPECT_LT(minutes, 48 * 60);
  const ToolRun ics = tides({"predict", "--id", "noaa/9447130", "--from", "2027-05-01", "--days", "2", "--level", "5",
                             "--format", "ics"});
  ASSERT_EQ(ics.status, 0) << ics.err;
  EXPECT_NE(ics.out.find("SUMMARY:Below 5.00 ft"), std::string::npos);
  EXPECT_NE(ics.out.find("DTEND:"), std::string::npos);
  const json steps = predictJson({"--id", "noaa/9447130", "--from", "2027-05-01", "--days", "1", "--interval", "6"});
  ASSERT_EQ(steps["heights"].size(), 240u);
  EXPECT_EQ(steps["heights"][10]["time"], "2027-05-01T01:00-08:00");
}

// Heights at steps over the night clocks go forward, in local time: each row is its UTC
// row's instant at the offset of that instant (PST before 10:00 UTC, PDT from then), the text
// rows hold the same clock and height, and a day's date and weekday change at its midnight.
TEST(TidesModel, StepsInLocalTimeAcrossAChangeOfOffset) {
  // 12:00 PST to 12:00 PDT, and the same instants given in UTC.
  auto rows = [&](const char* clock, const char* format) {
    const bool utc = std::string(clock) == "utc";
    std::vector<std::string> arguments = {"predict", "--id", "noaa/9447130", "--from", utc ? "2027-03-13T20:00" : "2027-03-13T12:00",
                                          "--to", utc ? "2027-03-14T19:00" : "2027-03-14T12:00", "--interval", "30"};
    arguments.insert(arguments.end(), {"--time", clock, "--format", format});
    const ToolRun r = tides(arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> utcRows = rows("utc", "csv"), localRows = rows("local", "csv"), textRows = rows("local", "text");
  ASSERT_EQ(utcRows.size(), 1u + 46u);  // 12:00 PST to 12:00 PDT is 23 hours
  ASSERT_EQ(localRows.size(), utcRows.size());
  std::vector<std::string> textHeights(textRows.begin() + 5, textRows.end());  // after the heading
  ASSERT_EQ(textHeights.size(), utcRows.size() - 1);
  static const char* kWeekdays[] = {"Sat", "Sun"};
  for (std::size_t k = 1; k < utcRows.size(); ++k) {
    SCOPED_TRACE(utcRows[k]);
    int day = 0, hour = 0, minute = 0;
    ASSERT_EQ(std::sscanf(utcRows[k].c_str(), "2027-03-%2d T%2d:%2d", &day, &hour, &minute), 3);
    const int utcMinutes = ((day - 13) * 24 + hour) * 60 + minute;   // from 2027-03-13 00:00 UTC
    const int offset = utcMinutes < (24 + 10) * 60 ? -480 : -420;
    const int shown = utcMinutes + offset;
    const int shownDay = 13 + (shown >= 24 * 60 ? 1 : 0) - (shown < 0 ? 1 : 0);
    const int ofDay = (shown + 24 * 60) % (24 * 60);
    char expected[64];
    std::snprintf(expected, sizeof expected, "2027-03-%02dT%02d:%02d-%02d:00", shownDay, ofDay / 60, ofDay % 60, -offset / 60);
    const std::string height = utcRows[k].substr(utcRows[k].find(',') + 1, utcRows[k].find(",ft") - utcRows[k].find(',') - 1);
    EXPECT_EQ(localRows[k], std::string(expected) + "," + height + ",ft,MLLW\r");
    std::snprintf(expected, sizeof expected, "2027-03-%02d %s %02d:%02d  %s ft", shownDay, kWeekdays[shownDay - 13], ofDay / 60,
                  ofDay % 60, height.c_str());
    EXPECT_EQ(textHeights[k - 1], expected);
  }
}

// The JSON answers are the JSON library's own dump of them, byte for byte: parsed back (keys
// in order) and dumped again they come out the same. Events with the sky's, crossings and
// their stretches (and the empty lists of a level never reached), heights at steps, and a
// station of one's own whose id and name need escaping (quotes, a backslash, a non-ASCII letter).
TEST(TidesModel, JsonIsTheLibrarysOwnDump) {
  zorval::testing::WorkDirectory dir;
  const std::string odd = (dir.path() / "odd.json").string();
  std::ofstream(odd) << R"({"id":"my \"odd\" \\ pier/\u00e9","name":"Pier \"9\"","latitude":50.1,"longitude":-4.2,)"
                        R"("timezone":"Europe/London","chart_datum":"LAT","datums":{"MSL":3.0,"LAT":0.0},)"
                        R"("harmonic_constituents":[{"name":"M2","amplitude":2.0,"phase":120},{"name":"S2","amplitude":0.7,"phase":160}]})";
  const std::vector<std::vector<std::string>> runs = {
      {"--id", "noaa/9447130", "--from", "2027-06-01", "--days", "3", "--sun", "--moon", "--time", "local"},
      {"--id", "noaa/9447130", "--from", "2027-06-01", "--days", "2", "--level", "5", "--daylight", "civil"},
      {"--id", "noaa/9447130", "--from", "2027-06-01", "--days", "2", "--level", "100"},
      {"--id", "noaa/9447130", "--from", "2027-11-06", "--days", "2", "--interval", "10", "--time", "local"},
      {"--id", "noaa/9447130", "--from", "2027-06-01", "--days", "1", "--interval", "60", "--datum", "MSL", "--units", "m"},
      {"--harmonics", odd, "--from", "2027-03-01", "--days", "2", "--level", "3"},
  };
  for (const std::vector<std::string>& run : runs) {
    std::vector<std::string> arguments = {"predict"};
    arguments.insert(arguments.end(), run.begin(), run.end());
    arguments.insert(arguments.end(), {"--format", "json"});
    const ToolRun r = tides(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(r.out).dump(2) + "\n", r.out) << run[1] << " " << run.back();
  }
}

// Hundredths round halves away from zero, and a value that rounds to zero has no sign.
TEST(TidesModel, HundredthsOfALevel) {
  const std::pair<const char*, const char*> cases[] = {
      {"4.125", "4.13"}, {"-0.125", "-0.13"}, {"-0.004", "0.00"}, {"0.004", "0.00"}, {"10", "10.00"}, {"-1.5", "-1.50"},
      // Beyond any height (it overflowed a whole number of hundredths before): exponent form.
      {"1e17", "1.00e+17"}, {"-1e300", "-1.00e+300"}};
  for (const auto& [level, shown] : cases) {
    const ToolRun r = tides({"predict", "--id", "noaa/9447130", "--from", "2027-05-01", "--days", "1", "--level", level});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("The water crosses ") + shown + " ft:\n"), std::string::npos) << level << "\n" << r.out;
  }
}

// The UIDs of a month's calendar are those of the same events in a year's.
TEST(TidesModel, CalendarIdentifiersDoNotDependOnTheRange) {
  auto uids = [](const std::string& text) {
    std::set<std::string> out;
    for (std::size_t at = text.find("UID:"); at != std::string::npos; at = text.find("UID:", at + 4)) {
      out.insert(text.substr(at + 4, text.find('\r', at) - at - 4));
    }
    return out;
  };
  const ToolRun year = tides({"predict", "--id", "noaa/9447130", "--from", "2027-01-01", "--days", "365", "--format", "ics"});
  const ToolRun july = tides({"predict", "--id", "noaa/9447130", "--from", "2027-07-01", "--days", "31", "--format", "ics"});
  ASSERT_EQ(year.status, 0);
  ASSERT_EQ(july.status, 0);
  const std::set<std::string> all = uids(year.out), month = uids(july.out);
  ASSERT_GT(month.size(), 100u);
  for (const std::string& uid : month) EXPECT_EQ(all.count(uid), 1u) << uid;
}

// --method table is the interactive program's prediction: the same as before the model.
TEST(TidesModel, MethodTableKeepsTheEngine) {
  const ToolRun table = tides({"predict", "--id", "noaa/9447130", "--from", "2027-02-09", "--days", "1", "--method", "table",
                               "--format", "csv"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out.rfind("time,type,height,unit\r\n", 0), 0u) << table.out;  // tenths, as the program's table
  const ToolRun wrong = tides({"predict", "--id", "noaa/9447130", "--method", "table", "--datum", "MSL"});
  EXPECT_EQ(wrong.status, 2);
}

// The tide coefficient of each high water at Brest and on the French Atlantic and Channel coasts,
// in every form, --coefficient-above, and at; none elsewhere.
TEST(TidesModel, TideCoefficients) {
  const json march = predictJson({"--station", "brest", "--from", "2027-03-01", "--days", "30", "--time", "utc"});
  std::vector<std::pair<std::string, int>> highs;
  for (const json& e : march["events"]) {
    if (e["type"] == "high") {
      ASSERT_TRUE(e.contains("coefficient")) << e.dump();
      highs.emplace_back(e["time"].get<std::string>(), e["coefficient"].get<int>());
    } else {
      EXPECT_FALSE(e.contains("coefficient")) << e.dump();
    }
  }
  ASSERT_GT(highs.size(), 50u);
  int largest = 0;
  for (const auto& [time, c] : highs) largest = std::max(largest, c);
  EXPECT_GT(largest, 100);  // the equinox's spring tides
  // The same in CSV (its last column) and text.
  const ToolRun csv = tides({"predict", "--station", "brest", "--from", "2027-03-01", "--days", "30", "--time", "utc", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "time,type,height,unit,datum,coefficient\r");
  std::size_t k = 0;
  while (std::getline(lines, line)) {
    if (line.find(",high,") == std::string::npos) {
      EXPECT_EQ(line.substr(line.size() - 2), ",\r") << line;
      continue;
    }
    ASSERT_LT(k, highs.size());
    EXPECT_EQ(line.substr(0, 22), highs[k].first.substr(0, 22));
    EXPECT_EQ(line.substr(line.rfind(',') + 1), std::to_string(highs[k].second) + "\r");
    ++k;
  }
  EXPECT_EQ(k, highs.size());
  const ToolRun text = tides({"predict", "--station", "brest", "--from", "2027-03-01", "--days", "1", "--time", "utc"});
  EXPECT_NE(text.out.find("high   +" ), std::string::npos);
  EXPECT_NE(text.out.find("  coefficient " + std::to_string(highs[0].second) + "\n"), std::string::npos) << text.out;
  // --coefficient-above keeps the high waters of that coefficient and more, and nothing else.
  const json big = predictJson({"--station", "brest", "--from", "2027-03-01", "--days", "30", "--time", "utc", "--coefficient-above", "100"});
  std::vector<std::pair<std::string, int>> expected;
  for (const auto& h : highs) {
    if (h.second >= 100) expected.push_back(h);
  }
  std::vector<std::pair<std::string, int>> kept;
  for (const json& e : big["events"]) kept.emplace_back(e["time"].get<std::string>(), e["coefficient"].get<int>());
  EXPECT_EQ(kept, expected);
  EXPECT_FALSE(kept.empty());
  // at: the high waters on either side carry theirs, as predict gives them.
  // (at the low water after a high water: the next high follows)
  std::string low;
  for (const json& e : march["events"]) {
    if (low.empty() && e["type"] == "low" && e["time"].get<std::string>() > highs[10].first) low = e["time"].get<std::string>();
  }
  const ToolRun at = tides({"at", "--station", "brest", "--time", "utc", "--format", "json", low.substr(0, 16)});
  ASSERT_EQ(at.status, 0) << at.err;
  const json now = json::parse(at.out);
  EXPECT_EQ(now["previous_high"]["coefficient"].get<int>(), highs[10].second) << at.out;
  EXPECT_EQ(now["next_high"]["coefficient"].get<int>(), highs[11].second) << at.out;
  // Dunkerque takes Brest's too, from the Brest high water about 8 hours before its own.
  const json dunkerque = predictJson({"--id", "ticon/dunkerque-2-fra-refmar", "--from", "2027-03-10", "--days", "2"});
  for (const json& e : dunkerque["events"]) EXPECT_EQ(e.contains("coefficient"), e["type"] == "high") << e.dump();
  // The Mediterranean and other countries have none, and --coefficient-above says so.
  const json marseille = predictJson({"--station", "marseille", "--from", "2027-03-10", "--days", "2"});
  for (const json& e : marseille["events"]) EXPECT_FALSE(e.contains("coefficient")) << e.dump();
  const ToolRun seattle = tides({"predict", "--id", "noaa/9447130", "--coefficient-above", "90"});
  EXPECT_EQ(seattle.status, 2);
  EXPECT_NE(seattle.err.find("takes no tide coefficient"), std::string::npos) << seattle.err;
  EXPECT_EQ(seattle.out, "");
}

}  // namespace
