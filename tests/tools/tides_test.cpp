// zorval-tides: its range joining, matching and time zones as functions, and the program run
// on a small fixture catalogue, its outputs read back with real parsers (libical, a JSON
// library, Python's csv module) and compared with the interactive predictor's windows.
#include <gtest/gtest.h>
#include <optional>

#include <libical/ical.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/events.h"
#include "files/prediction_file.h"
#include "catalogue/substation_list.h"
#include "tests/support/tool_run.h"
#include "tests/support/workdir.h"
#include "catalogue/catalogue.h"
#include "forecast/dates.h"
#include "forecast/local_time.h"
#include "catalogue/name_search.h"
#include "forecast/predict_query.h"
#include "forecast/range.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kPredict = std::string(ZORVAL_BINARY_DIR) + "/zorval-predict";
const std::string kFixture = std::string(ZORVAL_SOURCE_DIR) + "/tests/tools/fixtures/tides";

using zorval::testing::ToolRun;
using zorval::testing::shellQuoted;

// These tests check the table engine's path: predict runs with --method table unless a test
// names a method (the model's path has its own tests, tides_model_test.cpp).
ToolRun run(const std::string& program, std::vector<std::string> arguments) {
  const auto predict = std::find(arguments.begin(), arguments.end(), "predict");
  const bool tidesRun = program == kTides || std::find(arguments.begin(), arguments.end(), kTides) != arguments.end();
  if (tidesRun && predict != arguments.end() &&
      std::find(arguments.begin(), arguments.end(), "--method") == arguments.end()) {
    arguments.insert(predict + 1, {"--method", "table"});
  }
  return zorval::testing::runTool(program, arguments);
}

// zorval-tides on the fixture catalogue.
ToolRun tides(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, {"--data", kFixture});
  return run(kTides, arguments);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
    out.push_back(line.substr(from, comma - from));
  }
  out.push_back(line.substr(from));
  return out;
}

// An ISO 8601 time with its offset: the UTC instant in minutes, and the offset.
struct Instant {
  long long utcMinutes = 0;
  int offsetMinutes = 0;
  std::string clock;  // "HH:MM" as shown
};

Instant parseTime(const std::string& text) {
  // YYYY-MM-DDTHH:MM+hh:mm
  EXPECT_EQ(text.size(), 22u) << text;
  Instant i;
  if (text.size() != 22) return i;
  const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
  const int hour = std::stoi(text.substr(11, 2)), minute = std::stoi(text.substr(14, 2));
  const int sign = text[16] == '-' ? -1 : 1;
  i.offsetMinutes = sign * (std::stoi(text.substr(17, 2)) * 60 + std::stoi(text.substr(20, 2)));
  i.utcMinutes = daysFromCivil(year, month, day) * 1440 + hour * 60 + minute - i.offsetMinutes;
  i.clock = text.substr(11, 5);
  return i;
}

struct CsvEvent {
  std::string time, type, height, unit;
};

std::vector<CsvEvent> csvEvents(const ToolRun& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = lines(r.out);
  EXPECT_FALSE(rows.empty());
  std::vector<CsvEvent> out;
  if (rows.empty()) return out;
  EXPECT_EQ(rows[0], "time,type,height,unit");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = split(rows[i]);
    EXPECT_EQ(f.size(), 4u) << rows[i];
    if (f.size() == 4) out.push_back({f[0], f[1], f[2], f[3]});
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Functions

Event tide(EventType type, long long utcMinutes) {
  Event e;
  e.type = type;
  e.utcMinutes = utcMinutes;
  e.stationMinutes = utcMinutes;
  return e;
}

TEST(TidesJoin, SeamKeepsEveryExtremeOnce) {
  const long long seam = 20000 * 1440LL;
  // Ordinary seam: the windows' own days meet between a high and a low.
  WindowEvents a{{tide(EventType::low, seam - 500), tide(EventType::high, seam - 120)}, std::nullopt,
                 tide(EventType::low, seam + 250)};
  WindowEvents b{{tide(EventType::low, seam + 251), tide(EventType::high, seam + 620)},
                 tide(EventType::high, seam - 121), std::nullopt};
  std::vector<Event> joined = joinWindows({a, b});
  ASSERT_EQ(joined.size(), 4u);
  EXPECT_EQ(joined[2].utcMinutes, seam + 251);

  // Doubled: the earlier window puts the high at 23:59, the later one at 00:00.
  WindowEvents c{{tide(EventType::low, seam - 400), tide(EventType::high, seam - 1)}, std::nullopt, std::nullopt};
  WindowEvents d{{tide(EventType::high, seam), tide(EventType::low, seam + 380)}, std::nullopt, std::nullopt};
  joined = joinWindows({c, d});
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[1].utcMinutes, seam - 1);
  EXPECT_EQ(joined[2].type, EventType::low);

  // Lost: the earlier window puts the high at 00:00 of the next day, the later at 23:59.
  WindowEvents e{{tide(EventType::high, seam - 400), tide(EventType::low, seam - 20)}, std::nullopt,
                 tide(EventType::high, seam)};
  WindowEvents f{{tide(EventType::low, seam + 400), tide(EventType::high, seam + 760)},
                 tide(EventType::high, seam - 1), std::nullopt};
  // A low at the seam's end would then meet a low: here the windows agree that the high lies
  // across midnight from both, so the earlier window's is kept.
  e.inside.back() = tide(EventType::low, seam - 380);
  joined = joinWindows({e, f});
  ASSERT_EQ(joined.size(), 5u);
  EXPECT_EQ(joined[2].type, EventType::high);
  EXPECT_EQ(joined[2].utcMinutes, seam);
  for (std::size_t i = 1; i < joined.size(); ++i) {
    EXPECT_NE(joined[i].type, joined[i - 1].type);
    EXPECT_LT(joined[i - 1].utcMinutes, joined[i].utcMinutes);
  }
}

TEST(TidesText, FoldingIgnoresCaseAccentsAndOrder) {
  struct Case {
    const char* name;
    const char* query;
    bool matches;
  } cases[] = {
      {"Tromsø", "TROMSO", true},
      {"Ålesund", "alesund", true},
      {"St. John's", "st johns", true},
      {"St. John's", "johns st", true},
      {"Île de Ré", "re ile", true},
      {"Bar Harbor", "harbor bar", true},
      {"Bar Harbor", "arbor", false},  // words begin words
      {"Barnstable Harbor", "bar harbor", true},
      {"Boston", "bar", false},
  };
  for (const Case& c : cases) {
    const std::string name = foldForMatching(c.name), query = foldForMatching(c.query);
    EXPECT_EQ(matchesWords(name, words(query)), c.matches) << c.name << " / " << c.query;
  }
  EXPECT_EQ(foldForMatching("Île de Ré"), "ile de re");
}

// A constants text: the header, then `pairs` constituent lines.
std::string constantsLines(int pairs) {
  std::string text = "3123,0\r\n";
  for (int k = 1; k <= pairs; ++k) text += std::to_string(10 * k) + "," + std::to_string(k) + "\r\n";
  return text;
}

TEST(TidesConstants, AFileThatCannotGiveEveryConstituentWithASpeedIsRefused) {
  std::string overflow = constantsLines(110);
  overflow.replace(overflow.find("\n490,49\r"), 9, "\n99999,49");  // line 50
  const struct {
    std::string text;
    const char* problem;  // empty: accepted
  } cases[] = {
      {constantsLines(110), ""},
      {constantsLines(102), ""},  // the slots after 102 have no speed
      {constantsLines(110) + "7,7\r\n", ""},
      {"", "its header cannot be read"},
      {"\r\n", "its header cannot be read"},
      {"40000,0\r\n", "its header cannot be read"},
      {"3123,0\r\n", "it ends after 0 constituent lines; a prediction needs 102"},
      {constantsLines(2), "it ends after 2 constituent lines; a prediction needs 102"},
      {constantsLines(101), "it ends after 101 constituent lines; a prediction needs 102"},
      {constantsLines(101) + "33", "it ends after 101 constituent lines; a prediction needs 102"},
      {overflow, "line 50 holds a value beyond 16 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(constantsProblem(c.text), c.problem);
    std::string problem;
    EXPECT_EQ(Predictor::fromConstantsText(c.text, &problem) != nullptr, *c.problem == '\0');
    EXPECT_EQ(problem, c.problem);
  }
  // Every delivered constants file is accepted.
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(std::string(ZORVAL_SOURCE_DIR) + "/data/REFSTA")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(constantsProblem(text), "") << entry.path();
    ++files;
  }
  EXPECT_GT(files, 1000);
}

TEST(TidesZones, TheHourClocksGoBackAppearsTwiceWithItsOffsets) {
  // 2026-11-01 in New York: 05:30 and 06:30 UTC are both 01:30 on the clock.
  const long long day = daysFromCivil(2026, 11, 1) * 1440;
  const std::vector<int> offsets = zoneOffsets("America/New_York", {day + 5 * 60 + 30, day + 6 * 60 + 30});
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], -240);
  EXPECT_EQ(offsets[1], -300);
  EXPECT_EQ(day + 5 * 60 + 30 + offsets[0], day + 6 * 60 + 30 + offsets[1]);
  // Half-hour zones, and the far side of the date line.
  EXPECT_EQ(zoneOffsets("America/St_Johns", {day})[0], -150);
  EXPECT_EQ(zoneOffsets("Pacific/Apia", {day})[0], 13 * 60);
  EXPECT_THROW(zoneOffsets("Nowhere/Atlantis", {day}), Failure);
}

// The zone is asked once a stretch between its transitions: instants out of order, on either
// side of a transition and on it, each still get the offset the zone gives that instant.
TEST(TidesZones, InstantsInAnyOrderGetTheirOwnOffsets) {
  struct Case {
    const char* zone;
    int year, month, day, hour, minute;  // UTC of a transition
    int before, after;                   // minutes east of UTC either side
  };
  const Case cases[] = {
      {"America/Los_Angeles", 2027, 3, 14, 10, 0, -480, -420},
      {"America/Los_Angeles", 2027, 11, 7, 9, 0, -420, -480},
      {"Australia/Lord_Howe", 2027, 4, 3, 15, 0, 660, 630},  // half an hour of summer time
      {"Pacific/Chatham", 2027, 9, 25, 14, 0, 765, 825},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const long long at = daysFromCivil(c.year, c.month, c.day) * 1440 + c.hour * 60 + c.minute;
    const std::vector<long long> instants = {at - 1, at, at - 60, at + 600, at - 1, at - 200000, at + 1};
    const std::vector<int> expected = {c.before, c.after, c.before, c.after, c.before, -1, c.after};
    const std::vector<int> offsets = zoneOffsets(c.zone, instants);
    ASSERT_EQ(offsets.size(), instants.size());
    for (std::size_t k = 0; k < instants.size(); ++k) {
      // The one far back (months before) is the zone's own answer for that instant alone.
      const int want = expected[k] == -1 ? zoneOffsets(c.zone, {instants[k]})[0] : expected[k];
      EXPECT_EQ(offsets[k], want) << k;
    }
  }
}

// A zone file cut short, put in place of the real one in a mount namespace of the program's
// own (root only): one line that says what is wrong, not the stream library's words.
TEST(TidesZones, ATruncatedZoneFileIsNamedAsSuch) {
  const std::string zoneFile = "/usr/share/zoneinfo/America/New_York";
  if (run("unshare", {"-m", "sh", "-c", "mount --bind /dev/null " + zoneFile}).status != 0) {
    GTEST_SKIP() << "no mount namespace here (unshare -m needs root)";
  }
  std::ifstream in(zoneFile, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 1000u);
  for (std::size_t size : {std::size_t{0}, std::size_t{44}, std::size_t{1000}}) {
    SCOPED_TRACE(size);
    testing::WorkDirectory dir;
    dir.write("zone", whole.substr(0, size));
    const ToolRun r = run("unshare", {"-m", "sh", "-c",
                                      "mount --bind " + shellQuoted((dir.path() / "zone").string()) + " " + zoneFile +
                                          " && exec " + shellQuoted(kTides) + " predict --method table --data " + shellQuoted(kFixture) +
                                          " --station 'Bar Harbor' --time local --days 1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zorval-tides: time zone America/New_York: its file in the system's zone database is truncated or damaged\n");
  }
}

// ---------------------------------------------------------------------------------------
// The program

// One window of the interactive program through zorval-predict: the events of its own days,
// as "YYYY-MM-DDTHH:MM" station time, and their heights.
std::vector<std::pair<std::string, std::string>> interactiveWindow(const std::string& list, int position,
                                                                   const std::string& constants, int year,
                                                                   int month, int day, int days) {
  std::ifstream in(kFixture + "/SUBSTA/" + list, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const ListReading reading = parseSubstationList(text.str());
  const SubstationEntry& e = reading.table[static_cast<std::size_t>(position)];
  const ToolRun r = run(kPredict, {"--constants", kFixture + "/REFSTA/" + constants + ".xhc", "--start",
                               std::to_string(month) + "," + std::to_string(day) + "," + std::to_string(year),
                               "--days", std::to_string(days),
                               "--high-time", std::to_string(timeDifferenceMinutes(e.highWaterHours, e.highWaterMinutes)),
                               "--low-time", std::to_string(timeDifferenceMinutes(e.lowWaterHours, e.lowWaterMinutes)),
                               "--high-ratio", std::to_string(e.highWaterRatio), "--low-ratio",
                               std::to_string(e.lowWaterRatio), "--high-offset", std::to_string(e.highWaterOffset),
                               "--low-offset", std::to_string(e.lowWaterOffset)});
  EXPECT_EQ(r.status, 0) << r.err;
  const PredictionFileParse parse = parsePredictionFile(r.out);
  EXPECT_TRUE(parse.ok) << parse.problem;
  const std::vector<DaySpan> split = splitDays(parse.prediction.events);
  std::vector<std::pair<std::string, std::string>> out;
  const long long first = daysFromCivil(year, month, day);
  for (int d = 2; d <= days + 1 && d <= static_cast<int>(split.size()); ++d) {
    for (int i = split[static_cast<std::size_t>(d - 1)].first; i <= split[static_cast<std::size_t>(d - 1)].last; ++i) {
      const TideEvent& ev = parse.prediction.events.events[static_cast<std::size_t>(i)];
      std::string time;
      appendDate(time, first + d - 2);
      time += 'T';
      append2(time, ev.hour);
      time += ':';
      append2(time, ev.minute);
      std::string height;
      appendTenths(height, static_cast<int>(std::lround(ev.height * 10.0f)));
      out.emplace_back(time, height);
    }
  }
  return out;
}

TEST(TidesProgram, NinetyDaysEqualTheThreeInteractiveWindowsSeamsIncluded) {
  struct Station {
    const char* id;
    const char* list;
    int position;
    const char* constants;
  } stations[] = {{"noaa/8413320", "SUBREG.23", 1, "BARHARBO"},
                  {"noaa/8413079", "SUBREG.23", 2, "BARHARBO"},
                  {"noaa/8447335", "SUBREG.24", 1, "BOSTON"},
                  {"ticon/st_johns-276-can-uhslc_fd", "SUBREG.21", 1, "STJOHNS"},
                  {"ticon/apia-401-wsm-uhslc_fd", "SUBREG.57", 1, "APIA"}};
  for (const Station& s : stations) {
    SCOPED_TRACE(s.id);
    const std::vector<CsvEvent> joined =
        csvEvents(tides({"predict", "--id", s.id, "--from", "2026-12-20", "--days", "90", "--format", "csv"}));
    std::vector<std::pair<std::string, std::string>> windows;
    for (const auto& [y, m, d, n] : {std::tuple{2026, 12, 20, 31}, std::tuple{2027, 1, 20, 31}, std::tuple{2027, 2, 20, 28}}) {
      const auto w = interactiveWindow(s.list, s.position, s.constants, y, m, d, n);
      ASSERT_FALSE(w.empty());
      windows.insert(windows.end(), w.begin(), w.end());
    }
    ASSERT_EQ(joined.size(), windows.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
      EXPECT_EQ(joined[i].time.substr(0, 16), windows[i].first) << i;
      EXPECT_EQ(joined[i].height, windows[i].second) << i;
      if (i > 0) {
        EXPECT_NE(joined[i].type, joined[i - 1].type) << "high and low waters alternate at " << joined[i].time;
      }
    }
    EXPECT_EQ(joined.front().time.substr(0, 10), "2026-12-20");
    EXPECT_EQ(joined.back().time.substr(0, 10), "2027-03-19");
  }
}

// The events of one request in each clock: the same instants, each with its clock's offset.
TEST(TidesProgram, ClocksShowTheSameInstantsWithTheirOffsets) {
  struct Case {
    const char* station;
    const char* from;
    int standardOffset;  // minutes east
    int summerOffset;    // local offset on the first day
  } cases[] = {{"Bar Harbor", "2026-10-30", -300, -240},
               {"St Johns", "2026-07-01", -210, -150},  // a half-hour zone
               {"Apia", "2026-07-01", 13 * 60, 13 * 60},  // just west of the date line, UTC+13
               {"Alcan Harbor", "2026-07-01", -600, -540}};  // east longitude, a zone of the far side
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    std::map<std::string, std::vector<CsvEvent>> byClock;
    for (const char* clock : {"station", "utc", "local"}) {
      byClock[clock] = csvEvents(tides({"predict", "--station", c.station, "--from", c.from, "--days", "4",
                                        "--time", clock, "--format", "csv"}));
    }
    const auto& station = byClock["station"];
    ASSERT_GE(station.size(), 8u);
    ASSERT_EQ(byClock["utc"].size(), station.size());
    ASSERT_EQ(byClock["local"].size(), station.size());
    std::set<int> localOffsets;
    for (std::size_t i = 0; i < station.size(); ++i) {
      const Instant s = parseTime(station[i].time), u = parseTime(byClock["utc"][i].time),
                    l = parseTime(byClock["local"][i].time);
      EXPECT_EQ(s.offsetMinutes, c.standardOffset);
      EXPECT_EQ(u.offsetMinutes, 0);
      EXPECT_EQ(s.utcMinutes, u.utcMinutes);
      EXPECT_EQ(s.utcMinutes, l.utcMinutes);
      localOffsets.insert(l.offsetMinutes);
    }
    EXPECT_EQ(parseTime(byClock["local"].front().time).offsetMinutes, c.summerOffset);
    if (std::string(c.station) == "Bar Harbor") {
      // Over the November change: daylight time before 06:00 UTC on 1 November, standard after.
      EXPECT_EQ(localOffsets, (std::set<int>{-300, -240}));
      const long long change = daysFromCivil(2026, 11, 1) * 1440 + 6 * 60;
      for (const CsvEvent& e : byClock["local"]) {
        const Instant l = parseTime(e.time);
        EXPECT_EQ(l.offsetMinutes, l.utcMinutes < change ? -240 : -300) << e.time;
      }
    }
  }
}

TEST(TidesProgram, JsonAndIcsHoldTheEventsOfTheCsv) {
  const std::vector<std::string> request = {"predict", "--id", "noaa/8413079", "--from", "2026-05-01", "--days", "10"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = request;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const std::vector<CsvEvent> events = csvEvents(tides(with({"--format", "csv"})));
  ASSERT_GE(events.size(), 30u);

  const ToolRun j = tides(with({"--format", "json"}));
  ASSERT_EQ(j.status, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["station"]["name"], "Winter Harbor");
  EXPECT_EQ(doc["station"]["type"], "subordinate");
  EXPECT_EQ(doc["station"]["reference"]["source_id"], "noaa/8413320");
  EXPECT_EQ(doc["station"]["zone"], "America/New_York");
  EXPECT_EQ(doc["station"]["datum"], "MLLW");
  EXPECT_TRUE(doc["station"]["corrections"].contains("high_water_minutes"));
  EXPECT_NEAR(doc["station"]["latitude"].get<double>(), 44.3883, 1e-9);
  EXPECT_NEAR(doc["station"]["longitude"].get<double>(), -68.0867, 1e-9);
  EXPECT_NE(doc["station"]["source"].get<std::string>().find("public domain"), std::string::npos);
  EXPECT_NE(doc["notice"].get<std::string>().find("not for navigation"), std::string::npos);
  ASSERT_EQ(doc["events"].size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(doc["events"][i]["time"], events[i].time);
    EXPECT_EQ(doc["events"][i]["type"], events[i].type);
    EXPECT_NEAR(doc["events"][i]["height"].get<double>(), std::stod(events[i].height), 1e-9);
  }

  for (bool moon : {false, true}) {
    SCOPED_TRACE(moon ? "with the moon" : "tides only");
    std::vector<std::string> extra = {"--format", "ics"};
    if (moon) extra.push_back("--moon");
    const ToolRun c = tides(with(extra));
    ASSERT_EQ(c.status, 0) << c.err;
    const std::vector<CsvEvent> expected = moon ? csvEvents(tides(with({"--format", "csv", "--moon"}))) : events;
    icalcomponent* calendar = icalparser_parse_string(c.out.c_str());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
    std::set<std::string> uids;
    std::size_t count = 0, phases = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++count) {
      ASSERT_LT(count, expected.size());
      const std::string summary = icalcomponent_get_summary(e);
      const CsvEvent& x = expected[count];
      if (x.type == "high" || x.type == "low") {
        EXPECT_EQ(summary, std::string(x.type == "high" ? "High water " : "Low water ") + x.height + " ft");
      } else {
        ++phases;
      }
      const icaltimetype start = icalcomponent_get_dtstart(e);
      EXPECT_TRUE(icaltime_is_utc(start));
      const long long minutes = static_cast<long long>(icaltime_as_timet(start)) / 60;
      EXPECT_EQ(minutes, parseTime(x.time).utcMinutes);
      const std::string description = icalcomponent_get_description(e);
      EXPECT_NE(description.find("Winter Harbor"), std::string::npos);
      EXPECT_NE(description.find("not for navigation"), std::string::npos);
      uids.insert(icalcomponent_get_uid(e));
    }
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(uids.size(), count);
    EXPECT_EQ(phases > 0, moon);
    icalcomponent_free(calendar);
  }
  // The same request gives the same UIDs.
  EXPECT_EQ(lines(tides(with({"--format", "ics"})).out)[7], lines(tides(with({"--format", "ics"})).out)[7]);
}

TEST(TidesProgram, FiltersKeepTheirEventsOnly) {
  const std::vector<std::string> request = {"predict", "--station", "Bar Harbor", "--from", "2026-01-01",
                                            "--days", "40", "--format", "csv"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = request;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const std::vector<CsvEvent> all = csvEvents(tides(request));
  struct Case {
    std::vector<std::string> filter;
    bool (*keep)(const CsvEvent&);
  } cases[] = {
      {{"--below", "0"}, [](const CsvEvent& e) { return std::stod(e.height) < 0; }},
      {{"--above", "12"}, [](const CsvEvent& e) { return std::stod(e.height) > 12; }},
      {{"--only", "high"}, [](const CsvEvent& e) { return e.type == "high"; }},
      {{"--only", "low", "--below", "0.5"}, [](const CsvEvent& e) { return e.type == "low" && std::stod(e.height) < 0.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter[0] + " " + c.filter[1]);
    std::vector<CsvEvent> expected;
    for (const CsvEvent& e : all) {
      if (c.keep(e)) expected.push_back(e);
    }
    const std::vector<CsvEvent> got = csvEvents(tides(with(c.filter)));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].time, expected[i].time);
  }
  for (const CsvEvent& e : csvEvents(tides(with({"--below", "0"})))) EXPECT_EQ(e.type, "low");
  // Metres: the same events, heights in metres.
  const std::vector<CsvEvent> metres = csvEvents(tides(with({"--units", "m"})));
  ASSERT_EQ(metres.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(metres[i].unit, "m");
    EXPECT_NEAR(std::stod(metres[i].height), std::stod(all[i].height) * 0.3048, 0.05 + 0.05 * 0.3048 + 1e-9);  // two roundings
  }
}

TEST(TidesProgram, SearchListsByNameAndByPosition) {
  const ToolRun byName = tides({"search", "HARBOR", "winter"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  EXPECT_EQ(lines(byName.out).size(), 1u);
  EXPECT_NE(byName.out.find("Winter Harbor"), std::string::npos);
  EXPECT_NE(byName.out.find("Bar Harbor"), std::string::npos) << "its reference";
  // The common options also come before the command.
  const ToolRun before = run(kTides, {"--data", kFixture, "--format", "csv", "search", "HARBOR", "winter"});
  const ToolRun after = run(kTides, {"search", "HARBOR", "winter", "--data", kFixture, "--format", "csv"});
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, after.out);
  EXPECT_NE(before.out.find("Winter Harbor"), std::string::npos);
  EXPECT_EQ(run(kTides, {"--data", "/nonexistent", "predict", "--station", "Apia"}).status, 2);

  // The CSV quotes a name with a comma; Python's csv module reads it back.
  const ToolRun list = tides({"search", "barnstable", "--format", "csv", "--output", "list.csv"});
  EXPECT_EQ(list.status, 0) << list.err;
  const ToolRun csv = tides({"search", "barnstable", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  testing::WorkDirectory dir;
  dir.write("list.csv", csv.out);
  const int parsed = std::system(
      "python3 -c \"import csv,json; rows=list(csv.reader(open('list.csv', newline=''))); "
      "json.dump(rows, open('rows.json','w'))\"");
  ASSERT_EQ(parsed, 0);
  const json rows = json::parse(dir.read("rows.json"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "name");
  EXPECT_EQ(rows[1][2], "Barnstable Harbor, Cape Cod");
  EXPECT_EQ(rows[1][4], "Boston");
  EXPECT_EQ(rows[1].size(), rows[0].size());

  // Nearest first, by great-circle distance.
  // A subordinate whose reference is not listed names it by its id.
  const json alcan = json::parse(tides({"predict", "--station", "Alcan", "--days", "1", "--format", "json"}).out);
  EXPECT_TRUE(alcan["station"]["reference"]["name"].is_null());
  EXPECT_EQ(alcan["station"]["reference"]["source_id"], "noaa/9460150");

  // A name a listed station shares with one no list holds (here a current station) is the listed one's.
  const ToolRun eastport = run(kTides, {"predict", "--data", std::string(ZORVAL_SOURCE_DIR) + "/data", "--station", "Eastport",
                                        "--days", "1", "--format", "json"});
  ASSERT_EQ(eastport.status, 0) << eastport.err;
  EXPECT_EQ(json::parse(eastport.out)["station"]["source_id"], "noaa/8410140");

  const ToolRun near = tides({"search", "--near", "44.0,-68.5", "--count", "3", "--format", "json"});
  ASSERT_EQ(near.status, 0) << near.err;
  const json found = json::parse(near.out)["stations"];
  ASSERT_EQ(found.size(), 3u);
  double previous = 0.0;
  for (const json& s : found) {
    const double km = distanceKm(44.0, -68.5, s["latitude"].get<double>(), s["longitude"].get<double>());
    EXPECT_NEAR(s["distance_km"].get<double>(), km, 0.051);
    EXPECT_NEAR(s["distance_nmi"].get<double>(), km / kKmPerNauticalMile, 0.051);
    EXPECT_GE(km, previous);
    previous = km;
  }
  // Half a circle from Bar Harbor: one degree of latitude is about 111.2 km.
  EXPECT_NEAR(distanceKm(44.0, -68.5, 45.0, -68.5), 111.2, 0.1);
}

TEST(TidesProgram, ErrorsAreOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"predict", "--station", "Atlantis"}, "no station matches"},
      {{"predict", "--id", "noaa/0"}, "no station has the id"},
      {{"predict", "--station", "Bar Harbor", "--from", "2026-02-30"}, "not a date"},
      {{"predict", "--station", "Bar Harbor", "--from", "26-01-01"}, "YYYY-MM-DD"},
      {{"predict", "--station", "Bar Harbor", "--from", "2026-01-01", "--days", "3661"}, "3660"},
      {{"predict", "--station", "Bar Harbor", "--from", "2026-01-01", "--to", "2036-01-09"}, "3660"},
      {{"predict", "--station", "Bar Harbor", "--format", "xml"}, "--format"},
      {{"predict", "--station", "Bar Harbor", "--time", "mars"}, "--time"},
      {{"predict", "--station", "Bar Harbor", "--below", "low"}, "--below"},
      {{"predict", "--station", "Bar Harbor", "--output", "/nonexistent/folder/x.csv"}, "cannot write"},
      {{"predict"}, "--station"},
      {{"predict", "--id", ""}, "--id needs a SOURCE_ID"},
      {{"predict", "--station", ""}, "--station needs a name"},
      {{"predict", "--station", "Bar Harbor", "--days", "0x10"}, "--days must be from 1 to 3660, not \"0x10\""},
      {{"predict", "--station", "Bar Harbor", "--days", "+5"}, "--days must be"},
      {{"predict", "--station", "Bar Harbor", "--days", "1e2"}, "--days must be"},
      {{"predict", "--station", "Bar Harbor", "--output", ""}, "--output needs a FILE, or - for standard output"},
      {{"search", "--output", "", "boston"}, "--output needs a FILE"},
      {{"search"}, "search needs a TEXT or --near LAT,LON"},
      {{"search", "boston", "--near", "44,-68"}, "not both"},
      {{"search", "--near", "44.39", "-68.2"}, "--near must be LAT,LON, one word with a comma, not \"44.39 -68.2\""},
      {{"search", "--near", "44.39,-68.2", "--count", "0x3"}, "--count must be"},
      {{"frobnicate"}, "\"frobnicate\" is not a command; the commands are search, predict, at, now, graph, serve and mqtt"},
      {{"tides", "--station", "Seattle"}, "\"tides\" is not a command; the commands are search, predict, at, now, graph, serve and mqtt"},
      {{"predict", "--station", "Bar Harbor", "--below", "1", "--above", "5"},
       "--below 1 and --above 5 keep nothing: no height is below the one and above the other"},
      {{"predict", "--station", "Bar Harbor", "--from", ""}, "--from must be a date YYYY-MM-DD, not \"\""},
      {{"predict", "--station", "Bar Harbor", "--only", ""}, "--only must be high or low, not \"\""},
  };
  for (const Case& c : cases) {
    const ToolRun r = tides(c.arguments);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Without the fixture's --data.
  for (const auto& [arguments, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--format", "csv"}, "zorval-tides: a command is needed: search, predict, at, graph, serve or mqtt (see zorval-tides --help)\n"},
           {{"predict", "--data", "", "--station", "Bar Harbor"}, "zorval-tides: --data needs a DIR, the catalogue's folder\n"},
       }) {
    const ToolRun r = run(kTides, arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, says);
  }
  // An unreadable catalogue.
  const ToolRun missing = run(kTides, {"predict", "--data", "/nonexistent", "--station", "Bar Harbor"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(missing.err.find("STATIONS.CSV"), std::string::npos) << missing.err;

  // A constants file cut short names the file and predicts nothing.
  {
    testing::WorkDirectory copy;
    copy.copyFrom(kFixture);
    const std::string full = copy.read("REFSTA/BARHARBO.xhc");
    std::string cut = full.substr(0, full.find('\n', full.find('\n', full.find('\n') + 1) + 1) + 1);
    ASSERT_EQ(std::count(cut.begin(), cut.end(), '\n'), 3);
    copy.write("REFSTA/BARHARBO.xhc", cut);
    const ToolRun r = run(kTides, {"predict", "--data", copy.path().string(), "--station", "Bar Harbor"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("REFSTA/BARHARBO.xhc: it ends after 2 constituent lines"), std::string::npos) << r.err;
  }

}

// The longest range is accepted; --output writes what standard output would show.
TEST(TidesProgram, OutputGoesWholeToStandardOutputOrToAFile) {
  // The longest range is accepted; --output writes what standard output would show.
  const ToolRun longest = tides({"predict", "--station", "Apia", "--from", "2026-01-01", "--days", "3660",
                             "--only", "high", "--above", "100", "--format", "csv"});
  EXPECT_EQ(longest.status, 0) << longest.err;
  testing::WorkDirectory dir;
  const ToolRun toFile = run(kTides, {"predict", "--data", kFixture, "--station", "Apia", "--from", "2026-01-01",
                                  "--output", (dir.path() / "apia.txt").string()});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_TRUE(toFile.out.empty());
  EXPECT_EQ(dir.read("apia.txt"), tides({"predict", "--station", "Apia", "--from", "2026-01-01"}).out);
  // "-" is standard output, before the command or after it.
  EXPECT_EQ(tides({"predict", "--station", "Apia", "--from", "2026-01-01", "--output", "-"}).out, dir.read("apia.txt"));
  EXPECT_EQ(run(kTides, {"--output", "-", "predict", "--data", kFixture, "--station", "Apia", "--from", "2026-01-01"}).out,
            dir.read("apia.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no temporary left";
}

// An ambiguous name lists every station it could mean, the exact names first; a search lists
// the exact name first, then the names that begin with the text, then the others.
TEST(TidesProgram, AmbiguousNamesListEveryMatchAndSearchPutsTheBestFirst) {
  // Ambiguous: the message, then every station it could mean with its region and country.
  const ToolRun harbor = tides({"predict", "--station", "harbor"});
  EXPECT_EQ(harbor.status, 2);
  EXPECT_TRUE(harbor.out.empty());
  const std::vector<std::string> harbors = lines(harbor.err);
  ASSERT_EQ(harbors.size(), 5u) << harbor.err;
  EXPECT_EQ(harbors[0], "zorval-tides: 4 stations match \"harbor\"; name one of them exactly or by --id");
  EXPECT_EQ(harbors[2], "  SUBREG.23 #2  Winter Harbor, ME, US  (subordinate)  id noaa/8413079");

  const ToolRun ambiguous = tides({"predict", "--station", "charleston"});
  EXPECT_EQ(ambiguous.status, 2);
  EXPECT_TRUE(ambiguous.out.empty());
  const std::vector<std::string> said = lines(ambiguous.err);
  ASSERT_EQ(said.size(), 5u) << ambiguous.err;
  EXPECT_NE(said[0].find("4 stations match \"charleston\""), std::string::npos) << said[0];
  const char* order[] = {"id noaa/9432780", "id ticon/charleston-chst-nzl-ttw", "id noaa/8665530", "id noaa/8664699"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(said[i + 1].find(order[i]), std::string::npos) << said[i + 1];
  // A single exact name still wins over the names holding its words.
  Catalogue fixture(kFixture);
  std::vector<const Station*> none;
  EXPECT_EQ(fixture.resolve("charleston customhouse wharf", none)->sourceId, "noaa/8665530");
  EXPECT_EQ(fixture.resolve("North Charleston", none)->sourceId, "noaa/8664699");

  const ToolRun search = tides({"search", "charleston", "--format", "csv"});
  ASSERT_EQ(search.status, 0) << search.err;
  std::vector<std::string> ids;
  for (const std::string& row : lines(search.out)) ids.push_back(split(row)[9]);
  EXPECT_EQ(ids, (std::vector<std::string>{"source_id", "noaa/9432780", "ticon/charleston-chst-nzl-ttw",
                                           "noaa/8665530", "noaa/8664699"}));

  // The same through the delivered catalogue's name index.
  Catalogue delivered(std::string(ZORVAL_SOURCE_DIR) + "/data");
  std::vector<const Station*> found;
  EXPECT_THROW(delivered.resolve("Charleston", found), Failure);
  ASSERT_GT(found.size(), 3u);
  EXPECT_EQ(found[0]->name, "Charleston");
  EXPECT_EQ(found[1]->name, "Charleston");
  bool customhouse = false;
  for (const Station* s : found) customhouse = customhouse || s->name == "Charleston (Customhouse Wharf)";
  EXPECT_TRUE(customhouse);
  std::set<const Station*> once(found.begin(), found.end());
  EXPECT_EQ(once.size(), found.size()) << "each station once";
}

TEST(TidesProgram, OutputReplacesAFileWholeAndWritesThroughAFifoOrALink) {
  const std::vector<std::string> request = {"predict", "--method", "table", "--data", kFixture, "--station", "Apia",
                                            "--from", "2026-01-01", "--days", "3", "--format", "csv"};
  const std::string expected = run(kTides, request).out;
  ASSERT_FALSE(expected.empty());
  testing::WorkDirectory dir;
  auto output = [&](const std::string& name) {
    std::vector<std::string> a = request;
    a.push_back("--output");
    a.push_back((dir.path() / name).string());
    return a;
  };
  // A FIFO stays a FIFO: its reader gets the output.
  dir.makeFifo("pipe");
  std::string command = "timeout 10 cat " + shellQuoted((dir.path() / "pipe").string()) + " > " + shellQuoted((dir.path() / "got").string()) + " & " +
                        shellQuoted(kTides);
  for (const std::string& a : output("pipe")) command += " " + shellQuoted(a);
  command += "; status=$?; wait; exit $status";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
  EXPECT_EQ(dir.read("got"), expected);
  // A link: the file it points to is replaced, with its permissions; the link stays.
  dir.write("real.csv", "old");
  fs::permissions(dir.path() / "real.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.csv", dir.path() / "link.csv");
  EXPECT_EQ(run(kTides, output("link.csv")).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  EXPECT_EQ(dir.read("real.csv"), expected);
  EXPECT_EQ(fs::status(dir.path() / "real.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A folder is refused, and nothing is left behind.
  fs::create_directory(dir.path() / "folder");
  const ToolRun folder = run(kTides, output("folder"));
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("directory"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

TEST(TidesProgram, HelpVersionAndText) {
  const ToolRun help = run(kTides, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("predict"), std::string::npos);
  // The help names what each option takes.
  EXPECT_NE(run(kTides, {"predict", "--help"}).out.find("--days N "), std::string::npos);
  EXPECT_NE(run(kTides, {"search", "--help"}).out.find("--count N "), std::string::npos);
  const ToolRun version = run(kTides, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("zorval-tides"), std::string::npos);

  // The text: a heading naming station, position, datum, unit, zone and source; then one
  // line a day, the days of the range in order.
  const ToolRun text = tides({"predict", "--station", "St Johns", "--from", "2026-02-27", "--days", "3", "--moon"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> l = lines(text.out);
  ASSERT_GE(l.size(), 10u);
  EXPECT_NE(text.out.find("St Johns"), std::string::npos);
  EXPECT_NE(text.out.find("47.5670 N, 52.7170 W"), std::string::npos);
  EXPECT_NE(text.out.find("LLWLT"), std::string::npos);
  EXPECT_NE(text.out.find("UTC-03:30 (America/St_Johns)"), std::string::npos);
  EXPECT_NE(text.out.find("CC BY 4.0"), std::string::npos);
  EXPECT_NE(text.out.find("not for navigation"), std::string::npos);
  std::vector<std::string> days;
  for (const std::string& line : l) {
    if (line.size() > 10 && line[4] == '-' && line[7] == '-') days.push_back(line.substr(0, 10));
  }
  EXPECT_EQ(days, (std::vector<std::string>{"2026-02-27", "2026-02-28", "2026-03-01"}));

  // A moon phase comes after the day's tides, in a column of its own: the tide columns are
  // those of the same days without --moon.
  const ToolRun plain = tides({"predict", "--station", "Bar Harbor", "--from", "2026-01-01", "--days", "12"});
  const ToolRun moon = tides({"predict", "--station", "Bar Harbor", "--from", "2026-01-01", "--days", "12", "--moon"});
  ASSERT_EQ(moon.status, 0) << moon.err;
  const std::vector<std::string> without = lines(plain.out), with = lines(moon.out);
  ASSERT_EQ(with.size(), without.size());
  int phases = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    EXPECT_EQ(with[i].substr(0, without[i].size()), without[i]);
    if (with[i].size() == without[i].size()) continue;
    EXPECT_EQ(with[i].find_first_not_of(' ', without[i].size()), 14u + 4 * 23 + 3) << with[i];
    // (every day's line also has the moon's rising or setting there)
    if (with[i].find(" moon ") != std::string::npos || with[i].find(" quarter ") != std::string::npos) ++phases;
  }
  EXPECT_NE(moon.out.find("2026-01-03 Sat"), std::string::npos);
  EXPECT_NE(moon.out.find("Full moon 05:04-05:00"), std::string::npos);
  EXPECT_NE(moon.out.find("Third quarter 10:49-05:00"), std::string::npos);
  EXPECT_EQ(phases, 2);
}

// ---------------------------------------------------------------------------------------
// Search for what people type

struct SearchCase {
  const char* typed;
  const char* fixtureId;  // the first result's source id in the fixture
  const char* name;       // the first result's name begins so in the delivered catalogue
  const char* country;    // and its country
};

const SearchCase kSearchCases[] = {
    {"Seatle", "noaa/9447130", "Seattle", "US"},            // one letter left out
    {"IJmuiden", "ticon/ijmuiden", "IJmuiden", "NL"},        // a name the name rules split ("I Jmuiden")
    {"st malo", "ticon/saint_malo", "Saint Malo", "FR"},     // st for saint
    {"Gothenburg", "ticon/goteborg", "Goteborg", "SE"},      // another name of the station
    {"key west fl", "noaa/8724580", "Key West", "US"},       // a state narrows
    {"dover uk", "ticon/dover", "Dover", "GB"},              // a country narrows
};

std::vector<json> searchJson(const std::vector<std::string>& arguments) {
  const ToolRun r = run(kTides, arguments);
  EXPECT_EQ(r.status, 0) << r.err;
  if (r.status != 0) return {};
  return json::parse(r.out)["stations"].get<std::vector<json>>();
}

TEST(TidesSearch, WhatPeopleTypeFindsItsStationFirst) {
  for (const SearchCase& c : kSearchCases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> words = {"search", "--data", kFixture, "--format", "json"};
    std::istringstream in(c.typed);
    for (std::string word; in >> word;) words.push_back(word);
    const std::vector<json> fixture = searchJson(words);
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(fixture.front()["source_id"], c.fixtureId);
    // The region or country narrows: the other Dover, the other Key West, are not listed.
    for (const json& s : fixture) {
      if (std::string(c.typed) == "dover uk") {
        EXPECT_EQ(s["country"], "GB");
      }
      if (std::string(c.typed) == "key west fl") {
        EXPECT_EQ(s["region"], "FL");
      }
    }
    words[2] = std::string(ZORVAL_SOURCE_DIR) + "/data";
    const std::vector<json> delivered = searchJson(words);
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.front()["name"].get<std::string>().rfind(c.name, 0), 0u) << delivered.front()["name"];
    EXPECT_EQ(delivered.front()["country"], c.country);
  }
  // Abbreviations stand for their words; each result shows its region and country.
  const ToolRun text = tides({"search", "mt", "desert"});
  EXPECT_EQ(text.out, "(no list)  Mount Desert Narrows, ME, US  (tide reference)  44.4300 N, 68.3600 W  America/New_York  MLLW  "
                      "id noaa/8413825\n");
  EXPECT_EQ(searchJson({"search", "--data", kFixture, "--format", "json", "pt", "judith"}).at(0)["name"], "Point Judith");
  // Two exact Dovers are told apart by their places; the exact names come before Dover Point.
  const ToolRun dovers = tides({"search", "dover", "--format", "csv"});
  std::vector<std::string> rows = lines(dovers.out);
  ASSERT_EQ(rows.size(), 4u) << dovers.out;
  EXPECT_EQ(split(rows[1])[2] + "/" + split(rows[1])[11], "Dover/US");
  EXPECT_EQ(split(rows[2])[2] + "/" + split(rows[2])[11], "Dover/GB");
  EXPECT_EQ(split(rows[3])[2], "Dover Point");
  // A near miss is offered only when nothing holds the words: "seaside" is no miss of "Seatle".
  EXPECT_EQ(searchJson({"search", "--data", kFixture, "--format", "json", "Seatle"}).size(), 1u);
  EXPECT_EQ(tides({"search", "Seattle", "--format", "csv"}).out.find("Seaside"), std::string::npos);
  // --station: the two Dovers and Dover Point, each with its place.
  const ToolRun dover = tides({"predict", "--station", "dover", "--days", "1"});
  EXPECT_EQ(dover.status, 2);
  EXPECT_EQ(dover.err,
            "zorval-tides: 3 stations match \"dover\"; name one of them exactly or by --id\n"
            "  (no list)  Dover, DE, US  (reference)  id noaa/8557380\n"
            "  (no list)  Dover, England, GB  (reference)  id ticon/dover\n"
            "  (no list)  Dover Point, NH, US  (reference)  id noaa/8421897\n");
}

TEST(TidesSearch, ANearMissIsOneEditInAShortWordAndTwoInALongOne) {
  struct Case {
    const char* typed;
    const char* word;
    bool near;
  } cases[] = {
      {"seatle", "seattle", true},        // 7 letters: one left out
      {"seattel", "seattle", true},       // two letters swapped: one edit
      {"saettel", "seattle", false},      // two edits in a word of 7
      {"bostn", "boston", true},
      {"bso", "bos", false},              // 3 letters: exact only
      {"galveston", "galvestn", true},    // long: one edit
      {"galvestoon", "galveston", true},
      {"glaveston", "galvestno", true},   // long: two swaps
      {"gxlvxston", "galveston", true},   // long: two changes
      {"gxlvxstxn", "galveston", false},  // three
      {"harbor", "harbour", true},
  };
  for (const Case& c : cases) EXPECT_EQ(nearWord(c.typed, c.word), c.near) << c.typed << " / " << c.word;
  EXPECT_EQ(editDistance("kitten", "sitting", 5), 3);  // the textbook example
  EXPECT_EQ(editDistance("ca", "ac", 5), 1);
  EXPECT_EQ(searchWords("st ste sainte mt pt saint"),
            (std::vector<std::string>{"saint", "saint", "saint", "mount", "point", "saint"}));
}

TEST(TidesProgram, SearchAndPredictDescribeAStationAlike) {
  for (const char* id : {"noaa/8413320", "noaa/8413079"}) {
    SCOPED_TRACE(id);
    const json predicted = json::parse(tides({"predict", "--id", id, "--days", "1", "--format", "json"}).out)["station"];
    const std::string name = predicted["name"];
    json listed;
    for (const json& s : searchJson({"search", "--data", kFixture, "--format", "json", name})) {
      if (s["source_id"] == id) listed = s;
    }
    ASSERT_TRUE(listed.is_object());
    for (const auto& [key, value] : listed.items()) EXPECT_EQ(predicted[key], value) << key;
  }
  // A reference station has no reference, in both.
  EXPECT_TRUE(searchJson({"search", "--data", kFixture, "--format", "json", "Bar Harbor"}).at(0)["reference"].is_null());
  // On the model too, predict and at (a reference, a subordinate, and one found by position, which
  // adds its distance): the station object is the one search gives, key for key.
  const std::string delivered = std::string(ZORVAL_SOURCE_DIR) + "/data";
  const auto jsonOf = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, {"--data", delivered, "--format", "json"});
    const ToolRun r = zorval::testing::runTool(kTides, arguments);  // on the model
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? json::parse(r.out) : json();
  };
  for (const char* id : {"noaa/9447130", "noaa/8417377"}) {
    SCOPED_TRACE(id);
    const json predicted = jsonOf({"predict", "--id", id, "--from", "2027-01-05", "--days", "1"});
    json listed;
    const json found = jsonOf({"search", predicted["station"]["name"].get<std::string>()});
    for (const json& s : found["stations"]) {
      if (s["source_id"] == id) listed = s;
    }
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(predicted["station"], listed);
    EXPECT_EQ(predicted["datum"]["name"], "MLLW");
    EXPECT_EQ(predicted["units"], "ft");
    if (std::string(id) == "noaa/9447130") {
      EXPECT_EQ(jsonOf({"at", "--id", id, "2027-01-05T12:00"})["station"], listed);
      json near = jsonOf({"predict", "--near", "47.6,-122.34", "--from", "2027-01-05", "--days", "1"})["station"];
      EXPECT_TRUE(near["distance_km"].is_number());
      near.erase("distance_km");
      EXPECT_EQ(near, listed);
    }
  }
}

// ---------------------------------------------------------------------------------------
// A catalogue that is wrong, or not files at all

ToolRun predictIn(const testing::WorkDirectory& dir, const std::string& station) {
  return run(kTides, {"predict", "--data", dir.path().string(), "--station", station, "--from", "2026-01-01", "--days", "1"});
}

void expectRefused(const ToolRun& r, const std::string& says) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

TEST(TidesCatalogue, WrongRowsAndConstantsAreRefusedNamingWhatIsWrong) {
  const struct {
    const char* file;
    std::string from, to;  // the first `from` in the file becomes `to`
    const char* says;
  } cases[] = {
      {"STATIONS.CSV", ",Bar Harbor,BARHARBO,", ",Bar Harbor,BOSTON,",
       "STATIONS.CSV gives Bar Harbor the constants file BOSTON, its entry SUBREG.23 #1 gives BARHARBO"},
      {"STATIONS.CSV", "44.39219444444444,", "nan,", "STATIONS.CSV line 3: the latitude \"nan\" is not a number of degrees from -90 to 90"},
      {"STATIONS.CSV", "44.39219444444444,", "999,", "the latitude \"999\" is not a number of degrees"},
      {"STATIONS.CSV", "-68.20427777777778,", "1e308,", "the longitude \"1e308\" is not a number of degrees from -180 to 180"},
      {"STATIONS.CSV", "list,", "\xEF\xBB\xBFlist,", "begins with a UTF-8 byte-order mark"},
      {"STATIONS.CSV", "\r\n", "\r", "its lines end in CR alone"},  // every line end: see below
      {"REFSTA/BARHARBO.xhc", "", "nan,0\r\n", "line 1 (\"nan,0\") is not two numbers (the mean level and the second value)"},
      {"REFSTA/BARHARBO.xhc", "", "inf,0\r\n", "line 1 (\"inf,0\") is not two numbers"},
      {"REFSTA/BARHARBO.xhc", "", "abc,0\r\n", "line 1 (\"abc,0\") is not two numbers"},
      {"REFSTA/BARHARBO.xhc", "", "\r\n", "line 1 is blank"},
      {"REFSTA/BARHARBO.xhc", "\r\n", "\r\n12\r\n", "line 2 (\"12\") is not two numbers (an amplitude and a phase)"},
      {"REFSTA/BARHARBO.xhc", "\r\n", "\r\n1,2,3\r\n", "line 2 (\"1,2,3\") is not two numbers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    testing::WorkDirectory dir;
    dir.copyFrom(kFixture);
    std::string text = dir.read(c.file);
    if (c.from == "\r\n" && c.file == std::string("STATIONS.CSV")) {
      for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\r");
    } else if (c.from.empty()) {
      // A first line put in front of the mean level's: the header is then that line.
      text = c.to + text.substr(text.find('\n') + 1);
    } else {
      ASSERT_NE(text.find(c.from), std::string::npos);
      text.replace(text.find(c.from), c.from.size(), c.to);
    }
    dir.write(c.file, text);
    expectRefused(predictIn(dir, "Bar Harbor"), c.says);
  }
  // A reference whose row is refused: its subordinate names it by its id.
  testing::WorkDirectory dir;
  dir.copyFrom(kFixture);
  std::string table = dir.read("STATIONS.CSV");
  table.replace(table.find("44.39219444444444,"), 18, "999,");
  dir.write("STATIONS.CSV", table);
  const ToolRun winter = predictIn(dir, "Winter Harbor");
  EXPECT_EQ(winter.status, 0) << winter.err;
  EXPECT_NE(winter.out.find("Reference: id noaa/8413320 (not listed)"), std::string::npos) << winter.out;
  // Blank lines only: no mean level (found by the fuzz target).
  EXPECT_EQ(constantsLineProblem("\r\n\n\n"), "line 1 is blank");
  EXPECT_EQ(constantsLineProblem(""), "it is empty");
  EXPECT_EQ(constantsLineProblem("12,0\r\n1,2\r\n\r\n"), "");  // blank lines at the end are no lines
  // Every delivered constants file is two numbers a line.
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(std::string(ZORVAL_SOURCE_DIR) + "/data/REFSTA")) {
    EXPECT_EQ(constantsLineProblem(readFile(entry.path())), "") << entry.path();
    ++files;
  }
  EXPECT_GT(files, 1000);
}

TEST(TidesCatalogue, ASearchAnswersAlikePreparedOrNotAndOutlivesItsFileRewritten) {
  testing::WorkDirectory dir;
  dir.copyFrom(kFixture);
  const auto ids = [](Catalogue& catalogue, const std::string& text) {
    std::vector<std::string> out;
    for (const Match& m : catalogue.search(text)) out.push_back(m.station->sourceId + " " + std::to_string(static_cast<int>(m.rank)));
    return out;
  };
  Catalogue streaming(dir.path());
  auto table = std::make_shared<const StationTable>(dir.path());
  table->prepareSearch();
  ASSERT_NE(table->searchRows(), nullptr);
  Catalogue prepared(table);
  Catalogue sharing(table);  // a second reader of the same table
  const std::vector<std::string> before = ids(streaming, "dover");
  EXPECT_EQ(before.size(), 3u);
  for (const char* text : {"dover", "Seatle", "st malo", "key west fl", "dover uk", "Gothenburg", "pt judith", "qqqzzz", "harbor"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ids(prepared, text), ids(streaming, text));
    EXPECT_EQ(ids(sharing, text), ids(streaming, text));
  }
  // The table is the process's own copy: STATIONS.CSV emptied, then rewritten shorter, changes
  // nothing of what the open readers find (a mapping of it would fault reading past its end).
  dir.write("STATIONS.CSV", "");
  EXPECT_EQ(ids(streaming, "dover"), before);
  dir.write("STATIONS.CSV", "list,position,name\n");
  EXPECT_EQ(ids(prepared, "dover"), before);
  EXPECT_EQ(streaming.byId("noaa/8413320")->name, "Bar Harbor");
}

TEST(TidesCatalogue, AFifoInPlaceOfAnyCatalogueFileIsRefusedWithinASecond) {
  for (const char* file : {"STATIONS.CSV", "SUBSTA/SUBREG.23", "REFSTA/BARHARBO.xhc", "NOTES.2"}) {
    SCOPED_TRACE(file);
    testing::WorkDirectory dir;
    dir.copyFrom(kFixture);
    fs::remove(dir.path() / file);
    dir.makeFifo(file);
    const auto start = std::chrono::steady_clock::now();
    // Under timeout: a hang ends with status 124 instead of holding the test.
    const ToolRun r = run("timeout", {"10", kTides, "predict", "--data", dir.path().string(), "--station", "Bar Harbor",
                                      "--days", "1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    expectRefused(r, "cannot read " + (dir.path() / file).string() + ": not a regular file");
  }
}

// ---------------------------------------------------------------------------------------
// --output

TEST(TidesOutput, AFileItsUserMayNotWriteIsRefusedAndKept) {
  testing::WorkDirectory dir;
  // An ordinary user's folder: the fixture and the file in a place every user may enter.
  fs::permissions(dir.path(), fs::perms::all);
  dir.copyFrom(kFixture);
  dir.write("out/ro.csv", "old");
  fs::permissions(dir.path() / "out", fs::perms::all);
  fs::permissions(dir.path() / "out/ro.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::vector<std::string> arguments = {"predict", "--data", dir.path().string(), "--station", "Apia", "--days", "1",
                                        "--format", "csv", "--output", (dir.path() / "out/ro.csv").string()};
  std::string program = kTides;
  if (::geteuid() == 0) {
    // As root every file may be written: the request is made as the user nobody.
    arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", kTides});
    program = "setpriv";
  }
  const ToolRun r = run(program, arguments);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zorval-tides: cannot write " + (dir.path() / "out/ro.csv").string() + ": Permission denied\n");
  EXPECT_EQ(dir.read("out/ro.csv"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 1);
}

TEST(TidesOutput, ALinkIsFollowedADanglingOneToo) {
  testing::WorkDirectory dir;
  fs::create_directory(dir.path() / "real");
  fs::create_symlink("real/new.csv", dir.path() / "link.csv");
  const std::vector<std::string> request = {"predict", "--data", kFixture, "--station", "Apia", "--days", "1",
                                            "--format", "csv"};
  std::vector<std::string> arguments = request;
  arguments.insert(arguments.end(), {"--output", (dir.path() / "link.csv").string()});
  const ToolRun r = run(kTides, arguments);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  EXPECT_EQ(dir.read("real/new.csv"), run(kTides, request).out);
  // A link into a folder that does not exist: refused, nothing made.
  fs::create_symlink("nowhere/new.csv", dir.path() / "broken.csv");
  arguments.back() = (dir.path() / "broken.csv").string();
  expectRefused(run(kTides, arguments), "cannot write " + arguments.back() + ": No such file or directory");
}

// SIGTERM while the output is being written: the temporary file goes, the old file stays. The
// write is held by strace's fault injection (each write delayed at its start), so the signal
// arrives while the temporary file exists, whatever the machine's load. Under nohup (SIGHUP
// ignored when the program starts) a SIGHUP sent first changes nothing: SIGTERM still ends it.
void signalDuringTheWrite(bool nohup) {
  testing::WorkDirectory dir;
  dir.write("out.json", "old");
  const std::string target = (dir.path() / "out.json").string();
  const pid_t tracer = ::fork();
  ASSERT_GE(tracer, 0);
  if (tracer == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (nohup) ::signal(SIGHUP, SIG_IGN);
    ::execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:delay_enter=1000000",
             kTides.c_str(), "predict", "--method", "table", "--data", kFixture.c_str(), "--station", "Apia", "--days", "3660", "--format",
             "json", "--output", target.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The program is strace's child; the temporary file beside the target tells it is writing.
  auto temporaries = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("out.json.", 0) == 0) found.push_back(entry.path());
    }
    return found;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t program = 0;
  while ((temporaries().empty() || program == 0) && std::chrono::steady_clock::now() < deadline) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    children >> program;
    if (temporaries().empty() || program == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(program, 0);
  ASSERT_EQ(temporaries().size(), 1u);
  // Both pending at once: the lower-numbered SIGHUP would be taken first.
  if (nohup) {
    ASSERT_EQ(::kill(program, SIGHUP), 0);
  }
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(tracer, &status, 0), tracer);
  // strace ends as its program ended: by the signal.
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM))
      << status;
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(dir.read("out.json"), "old");
}

TEST(TidesOutput, ASignalDuringTheWriteRemovesTheTemporaryFileAndKeepsTheOldOne) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer checks memory by writing it to a pipe, and the injected delay holds each
  // of those writes too; its leak check cannot run under a tracer either.
  GTEST_SKIP() << "not under AddressSanitizer: the write delay is injected by tracing";
#endif
  signalDuringTheWrite(false);
}

TEST(TidesOutput, ASignalIgnoredAtTheStartStaysIgnored) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not under AddressSanitizer: the write delay is injected by tracing";
#endif
  signalDuringTheWrite(true);
}

// ---------------------------------------------------------------------------------------
// Where the catalogue is

// The variables of the catalogue's search path, set for one test and put back after it.
class SearchPathVariables {
 public:
  explicit SearchPathVariables(const std::vector<std::pair<const char*, std::string>>& values) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
      ::unsetenv(name);
    }
    // No system folder of this machine (an installed catalogue) takes part unless a test names it.
    ::setenv("XDG_DATA_DIRS", "/nonexistent", 1);
    for (const auto& [name, value] : values) ::setenv(name, value.c_str(), 1);
  }
  ~SearchPathVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
    }
  }
  SearchPathVariables(const SearchPathVariables&) = delete;
  SearchPathVariables& operator=(const SearchPathVariables&) = delete;

 private:
  static constexpr const char* kNames[] = {"ZORVAL_DATA", "XDG_DATA_HOME", "XDG_DATA_DIRS", "HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The catalogue is looked for in $ZORVAL_DATA, $XDG_DATA_HOME/zorval/data, each of
// $XDG_DATA_DIRS, beside the program, ./data, in that order; --data wins over all of them.
TEST(TidesProgram, TheCatalogueIsLookedForInItsSearchPathInOrder) {
  testing::WorkDirectory dir;
  // Two catalogues told apart by what they hold: the delivered one has Dakar, the fixture not.
  const fs::path full = std::string(ZORVAL_SOURCE_DIR) + "/data";
  for (const char* place : {"home/zorval", "first/zorval", "second/zorval"}) fs::create_directories(dir.path() / place);
  fs::create_directory_symlink(kFixture, dir.path() / "home/zorval/data");
  fs::create_directory_symlink(full, dir.path() / "second/zorval/data");
  const std::string home = (dir.path() / "home").string(), second = (dir.path() / "second").string();
  const std::string first = (dir.path() / "first").string(), none = (dir.path() / "none").string();
  struct Case {
    std::vector<std::pair<const char*, std::string>> variables;
    std::vector<std::string> before;  // options before the command
    bool full;                        // the delivered catalogue is found (else the fixture)
  };
  const std::vector<Case> cases = {
      {{{"ZORVAL_DATA", full.string()}, {"XDG_DATA_HOME", home}}, {}, true},
      {{{"ZORVAL_DATA", none}, {"XDG_DATA_HOME", home}, {"XDG_DATA_DIRS", second}}, {}, false},
      {{{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", "relative:" + first + ":" + second + ":" + home}}, {}, true},
      {{{"HOME", (dir.path() / "nohome").string()}, {"XDG_DATA_DIRS", home + ":" + second}}, {}, false},
      {{{"ZORVAL_DATA", full.string()}}, {"--data", kFixture}, false},
  };
  for (const Case& c : cases) {
    SearchPathVariables set(c.variables);
    std::vector<std::string> arguments = c.before;
    for (const char* a : {"search", "dakar", "--format", "csv"}) arguments.emplace_back(a);
    const ToolRun r = run(kTides, arguments);
    std::string shown;
    for (const auto& [name, value] : c.variables) shown += std::string(name) + "=" + value + " ";
    EXPECT_EQ(r.status, c.full ? 0 : 2) << shown << r.err;
    EXPECT_EQ(r.out.find("Dakar") != std::string::npos, c.full) << shown << r.out;
  }
  // None holds one: the error names each folder in the order it was looked in.
  fs::copy_file(kTides, dir.path() / "zorval-tides");
  SearchPathVariables set({{"ZORVAL_DATA", none}, {"XDG_DATA_HOME", "/xdg/home"}, {"XDG_DATA_DIRS", "/xdg/a:rel:/xdg/b"}});
  const ToolRun alone = run((dir.path() / "zorval-tides").string(), {"search", "bar", "harbor"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "zorval-tides: no catalogue found (looked in " + none + ", /xdg/home/zorval/data, /xdg/a/zorval/data, "
                       "/xdg/b/zorval/data, " + (dir.path().parent_path() / "share/zorval/data").string() + ", " +
                       (dir.path() / "data").string() + ", data); name its folder with --data DIR or $ZORVAL_DATA\n");
}

TEST(TidesProgram, TheCatalogueIsFoundBesideTheProgramOrNamedByData) {
  SearchPathVariables set({});
  // From a folder without data/: the build folder's link to the delivered catalogue.
  const ToolRun found = run(kTides, {"search", "bar", "harbor", "--format", "csv"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find(",Bar Harbor,"), std::string::npos);
  // The program copied alone: none found, and the message says how to name one.
  testing::WorkDirectory dir;
  fs::copy_file(kTides, dir.path() / "zorval-tides");
  const ToolRun alone = run((dir.path() / "zorval-tides").string(), {"search", "bar", "harbor"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(lines(alone.err).size(), 1u) << alone.err;
  EXPECT_NE(alone.err.find("zorval-tides: no catalogue found (looked in /nonexistent/zorval/data, " +
                           (dir.path().parent_path() / "share/zorval/data").string()),
            std::string::npos)
      << alone.err;
  EXPECT_NE(alone.err.find("name its folder with --data DIR"), std::string::npos) << alone.err;
}

}  // namespace
}  // namespace zorval::tides
