// zorval-tides predict with the sun and the moon: --daylight on days worked by hand, the sky's
// events read back from every output form with real parsers (libical, a JSON library), and a
// station beyond the date line on its own dates.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/tool_run.h"
#include "tests/support/workdir.h"
#include "forecast/dates.h"

namespace zorval::tides {
namespace {

using nlohmann::json;
using zorval::testing::ToolRun;

const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kFixture = std::string(ZORVAL_SOURCE_DIR) + "/tests/tools/fixtures/tides";
const std::string kBarHarbor = "noaa/8413320";
const std::string kApia = "ticon/apia-401-wsm-uhslc_fd";

// The interactive program's engine on the fixture catalogue (which holds no model files).
ToolRun tides(std::vector<std::string> arguments) {
  if (arguments[0] == "predict") arguments.insert(arguments.begin() + 1, {"--method", "table"});
  arguments.insert(arguments.begin() + 1, {"--data", kFixture});
  return zorval::testing::runTool(kTides, arguments);
}

// The continuous model on the delivered catalogue.
ToolRun modelTides(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin() + 1, {"--data", std::string(ZORVAL_SOURCE_DIR) + "/data"});
  return zorval::testing::runTool(kTides, arguments);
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

struct Row {
  std::string time, type;
  bool operator==(const Row&) const = default;
};

// The CSV's rows (time,type,height,unit), header checked.
std::vector<Row> csvRows(const ToolRun& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Row> out;
  const std::vector<std::string> l = lines(r.out);
  if (l.empty()) return out;
  EXPECT_EQ(l[0], "time,type,height,unit");
  for (std::size_t i = 1; i < l.size(); ++i) {
    const std::size_t a = l[i].find(','), b = l[i].find(',', a + 1);
    out.push_back({l[i].substr(0, a), l[i].substr(a + 1, b - a - 1)});
  }
  return out;
}

// UTC minutes of "YYYY-MM-DDTHH:MM+hh:mm".
long long utcMinutes(const std::string& t) {
  const long long local = daysFromCivil(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2))) * 1440 +
                          std::stoi(t.substr(11, 2)) * 60 + std::stoi(t.substr(14, 2));
  const int offset = (t[16] == '-' ? -1 : 1) * (std::stoi(t.substr(17, 2)) * 60 + std::stoi(t.substr(20, 2)));
  return local - offset;
}

TEST(TidesSkyProgram, DaylightKeepsTheLowJustAfterSunriseAndDropsTheOneJustBefore) {
  // Bar Harbor (44.3922 N, 68.2043 W), station standard time UTC-5. Sunrise by astronomy-engine:
  // 2026-07-14 09:01:49 UTC and 2026-05-01 09:23:29 UTC, shown as 04:02 and 04:23. The
  // prediction's morning lows: 04:01 on 14 July, a minute before sunrise: dropped; 04:26 on
  // 1 May, three minutes after: kept. The afternoon lows fall before sunset (19:15, 18:37):
  // kept.
  struct Case {
    const char* day;
    std::vector<Row> lows;      // without --daylight
    std::vector<Row> daylight;  // with it
    std::string sunrise;
  };
  const Case cases[] = {
      {"2026-07-14",
       {{"2026-07-14T04:01-05:00", "low"}, {"2026-07-14T16:12-05:00", "low"}},
       {{"2026-07-14T16:12-05:00", "low"}},
       "2026-07-14T04:02-05:00"},
      {"2026-05-01",
       {{"2026-05-01T04:26-05:00", "low"}, {"2026-05-01T16:35-05:00", "low"}},
       {{"2026-05-01T04:26-05:00", "low"}, {"2026-05-01T16:35-05:00", "low"}},
       "2026-05-01T04:23-05:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    const std::vector<std::string> request = {"predict", "--id", kBarHarbor, "--from", c.day, "--days", "1",
                                              "--only", "low", "--format", "csv"};
    EXPECT_EQ(csvRows(tides(request)), c.lows);
    std::vector<std::string> daylight = request;
    daylight.push_back("--daylight");
    EXPECT_EQ(csvRows(tides(daylight)), c.daylight);
    // With --sun, the sunrise the filter went by stands among the kept lows.
    daylight.push_back("--sun");
    const std::vector<Row> shown = csvRows(tides(daylight));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), (Row{c.sunrise, "sunrise"}));
  }
}

TEST(TidesSkyProgram, EveryFormCarriesTheSkysEvents) {
  const std::vector<std::string> request = {"predict", "--id", kBarHarbor, "--from", "2026-07-14", "--days", "2",
                                            "--sun", "--moon", "--daylight", "civil"};
  auto with = [&](const std::string& format) {
    std::vector<std::string> a = request;
    a.insert(a.end(), {"--format", format});
    return tides(a);
  };
  // CSV: the tides and the sky in time order, with the twilight of --daylight.
  const std::vector<Row> rows = csvRows(with("csv"));
  ASSERT_GE(rows.size(), 10u);
  std::vector<std::string> types;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    types.push_back(rows[i].type);
    if (i > 0) {
      EXPECT_LE(utcMinutes(rows[i - 1].time), utcMinutes(rows[i].time)) << rows[i].time;
    }
  }
  for (const char* type : {"civil-dawn", "sunrise", "sunset", "civil-dusk", "moonrise", "moonset", "low", "high"}) {
    EXPECT_GT(std::count(types.begin(), types.end(), type), 0) << type;
  }
  EXPECT_EQ(std::count(types.begin(), types.end(), "sunrise"), 2);

  // JSON: the same events; the sky's without a height.
  const ToolRun j = with("json");
  ASSERT_EQ(j.status, 0) << j.err;
  const json doc = json::parse(j.out);
  ASSERT_EQ(doc["events"].size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(doc["events"][i]["time"], rows[i].time);
    EXPECT_EQ(doc["events"][i]["type"], rows[i].type);
    const bool tide = rows[i].type == "low" || rows[i].type == "high";
    EXPECT_EQ(doc["events"][i].contains("height"), tide) << rows[i].type;
  }

  // iCalendar: one event each, at the same instants, the sky's titled, and a calendar named
  // after what it keeps.
  const ToolRun c = with("ics");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("high and low waters in civil daylight"), std::string::npos);
  icalcomponent* calendar = icalparser_parse_string(c.out.c_str());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
  std::vector<std::string> summaries;
  std::size_t count = 0;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++count) {
    ASSERT_LT(count, rows.size());
    EXPECT_EQ(static_cast<long long>(icaltime_as_timet(icalcomponent_get_dtstart(e))) / 60, utcMinutes(rows[count].time));
    summaries.push_back(icalcomponent_get_summary(e));
  }
  icalcomponent_free(calendar);
  EXPECT_EQ(count, rows.size());
  for (const char* title : {"Civil dawn", "Sunrise", "Sunset", "Civil dusk", "Moonrise", "Moonset"}) {
    EXPECT_NE(std::find(summaries.begin(), summaries.end(), title), summaries.end()) << title;
  }

  // Text: each day's line, the tides in their columns, then the sky in time order.
  const ToolRun t = with("text");
  ASSERT_EQ(t.status, 0) << t.err;
  std::string day;
  for (const std::string& line : lines(t.out)) {
    if (line.rfind("2026-07-14 Tue", 0) == 0) day = line;
  }
  ASSERT_FALSE(day.empty()) << t.out;
  const std::size_t dawn = day.find("Civil dawn 03:26-05:00"), rise = day.find("Sunrise 04:02-05:00"),
                    set = day.find("Sunset 19:15-05:00");
  ASSERT_NE(dawn, std::string::npos) << day;
  ASSERT_NE(rise, std::string::npos) << day;
  ASSERT_NE(set, std::string::npos) << day;
  EXPECT_LT(dawn, rise);
  EXPECT_LT(rise, set);
  // The low a minute before sunrise is after the civil dawn: in civil daylight.
  EXPECT_NE(day.find("04:01-05:00 L"), std::string::npos) << day;
}

TEST(TidesSkyProgram, BeyondTheDateLineTheStationsOwnDates) {
  // Apia keeps UTC+13: its 10 March starts on 9 March at 11:00 UTC. Its sunrise that day
  // (astronomy-engine: 2026-03-09 17:29:47 UTC) is on the station's 10 March, at 06:30.
  const std::vector<std::string> request = {"predict", "--id", kApia, "--from", "2026-03-10", "--days", "1",
                                            "--sun", "--format", "csv"};
  std::vector<Row> sky;
  for (const Row& r : csvRows(tides(request))) {
    if (r.type == "sunrise" || r.type == "sunset") sky.push_back(r);
  }
  EXPECT_EQ(sky, (std::vector<Row>{{"2026-03-10T06:30+13:00", "sunrise"}, {"2026-03-10T18:45+13:00", "sunset"}}));
  std::vector<std::string> utc = request;
  utc.insert(utc.end(), {"--time", "utc"});
  const std::vector<Row> rows = csvRows(tides(utc));
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(std::find(rows.begin(), rows.end(), Row{"2026-03-09T17:30+00:00", "sunrise"}), rows.end());
}

TEST(TidesSkyProgram, OnTheModelTheSameMorningAndEveryForm) {
  // The model's lows of 14 July at Bar Harbor: 04:01 (a minute before the sunrise of 04:02)
  // and 16:12; --daylight keeps the second.
  const std::vector<std::string> request = {"predict", "--id", kBarHarbor, "--from", "2026-07-14", "--days", "1",
                                            "--only", "low", "--daylight", "--sun"};
  auto with = [&](const std::string& format) {
    std::vector<std::string> a = request;
    a.insert(a.end(), {"--format", format});
    return modelTides(a);
  };
  const ToolRun csv = with("csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> l = lines(csv.out);
  EXPECT_EQ(l, (std::vector<std::string>{"time,type,height,unit,datum", "2026-07-14T04:02-05:00,sunrise,,,",
                                         "2026-07-14T16:12-05:00,low,0.12,ft,MLLW", "2026-07-14T19:15-05:00,sunset,,,"}));
  const ToolRun j = with("json");
  ASSERT_EQ(j.status, 0) << j.err;
  const json doc = json::parse(j.out);
  ASSERT_EQ(doc["events"].size(), 3u);
  EXPECT_EQ(doc["events"][0]["type"], "sunrise");
  EXPECT_EQ(doc["events"][0]["time"], "2026-07-14T04:02-05:00");
  EXPECT_EQ(doc["events"][1]["type"], "low");
  EXPECT_EQ(doc["events"][2]["type"], "sunset");
  const ToolRun c = with("ics");
  ASSERT_EQ(c.status, 0) << c.err;
  icalcomponent* calendar = icalparser_parse_string(c.out.c_str());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
  std::vector<std::string> summaries;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    summaries.push_back(icalcomponent_get_summary(e));
  }
  icalcomponent_free(calendar);
  EXPECT_EQ(summaries, (std::vector<std::string>{"Sunrise", "Low water 0.12 ft", "Sunset"}));
  const ToolRun t = with("text");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("2026-07-14 Tue 04:02  sunrise\n2026-07-14 Tue 16:12  low "), std::string::npos) << t.out;
}

TEST(TidesSkyProgram, OnTheModelMoonGivesThePrincipalPhasesInEveryForm) {
  // --moon on the model: the four principal phases among the tides (the sky library's true
  // phases), in every form. The second computation: the interactive program's engine
  // (--method table), whose shorter series parts from the true phases by up to 5 minutes.
  const std::vector<std::string> month = {"predict", "--id", "noaa/9447130", "--from", "2027-01-01", "--days", "31",
                                          "--moon", "--time", "utc"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = month;
    a.insert(a.end(), extra.begin(), extra.end());
    return modelTides(a);
  };
  const auto isPhase = [](const std::string& type) {
    return type == "new moon" || type == "first quarter" || type == "full moon" || type == "third quarter";
  };
  const auto phasesOf = [&](const ToolRun& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Row> out;
    if (r.status != 0) return out;
    const json doc = json::parse(r.out);
    for (const json& e : doc["events"]) {
      if (isPhase(e["type"])) out.push_back({e["time"], e["type"]});
    }
    return out;
  };
  const std::vector<Row> phases = phasesOf(with({"--format", "json"}));
  const std::vector<Row> engine = phasesOf(with({"--format", "json", "--method", "table"}));
  ASSERT_EQ(phases.size(), 4u);  // 7, 15, 22 and 29 January 2027
  ASSERT_EQ(phases.size(), engine.size());
  for (std::size_t k = 0; k < phases.size(); ++k) {
    EXPECT_EQ(phases[k].type, engine[k].type);
    EXPECT_LE(std::llabs(utcMinutes(phases[k].time) - utcMinutes(engine[k].time)), 6) << phases[k].time << " " << engine[k].time;
  }
  EXPECT_EQ(phases[0].type, "new moon");
  // CSV: the same rows; text: a line each.
  std::vector<Row> csv;
  for (const std::string& line : lines(with({"--format", "csv"}).out)) {
    const std::size_t a = line.find(','), b = line.find(',', a + 1);
    if (a != std::string::npos && isPhase(line.substr(a + 1, b - a - 1))) csv.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1)});
  }
  EXPECT_EQ(csv, phases);
  const std::string text = with({}).out;
  for (const Row& p : phases) {
    const std::string line = p.time.substr(0, 10) + " " + p.time.substr(11, 5) + "  " + p.type + "\n";
    EXPECT_NE(text.find(p.time.substr(0, 10)), std::string::npos);
    EXPECT_NE(text.find(p.time.substr(11, 5) + "  " + p.type + "\n"), std::string::npos) << line << text;
  }
  // The calendar: an event each, "New moon" ...; a calendar from a later start holds the same
  // UIDs for the phases they share (the phases do not move with --from).
  const auto calendarPhases = [](const ToolRun& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, std::string>> out;  // summary, uid
    icalcomponent* calendar = icalparser_parse_string(r.out.c_str());
    EXPECT_NE(calendar, nullptr);
    if (calendar == nullptr) return out;
    EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      const std::string summary = icalcomponent_get_summary(e);
      if (summary.find("moon") != std::string::npos || summary.find("quarter") != std::string::npos) {
        if (summary != "Moonrise" && summary != "Moonset") out.emplace_back(summary, icalcomponent_get_uid(e));
      }
    }
    icalcomponent_free(calendar);
    return out;
  };
  const auto ics = calendarPhases(with({"--format", "ics"}));
  ASSERT_EQ(ics.size(), phases.size());
  for (std::size_t k = 0; k < ics.size(); ++k) {
    std::string title = phases[k].type;
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    EXPECT_EQ(ics[k].first, title);
    EXPECT_EQ(ics[k].second.find(' '), std::string::npos) << ics[k].second;
  }
  const auto later = calendarPhases(modelTides({"predict", "--id", "noaa/9447130", "--from", "2027-01-10", "--days", "31", "--moon",
                                                "--format", "ics"}));
  ASSERT_GE(later.size(), 3u);
  EXPECT_EQ(later[0].second, ics[1].second);
  EXPECT_EQ(later[2].second, ics[3].second);
}

TEST(TidesSkyProgram, AtTellsTheLightAndTheNextSunriseOrSunset) {
  // Bar Harbor on 14 July: civil dawn 03:26, sunrise 04:02, sunset 19:15 (station standard time).
  struct Case {
    const char* at;
    const char* light;
    const char* next;
    const char* nextTime;
    long long minutes;
  };
  const Case cases[] = {
      {"2026-07-14T03:40", "civil twilight", "sunrise", "2026-07-14T04:02-05:00", 22},
      {"2026-07-14T12:00", "day", "sunset", "2026-07-14T19:15-05:00", 435},
      {"2026-07-14T23:30", "night", "sunrise", "2026-07-15T04:03-05:00", 273},
  };
  for (const Case& c : cases) {
    const ToolRun r = modelTides({"at", "--id", kBarHarbor, "--format", "json", c.at});
    ASSERT_EQ(r.status, 0) << r.err;
    const json sky = json::parse(r.out)["sky"];
    EXPECT_EQ(sky["light"], c.light) << c.at;
    EXPECT_EQ(sky["next"]["type"], c.next) << c.at;
    EXPECT_EQ(sky["next"]["time"], c.nextTime) << c.at;
    EXPECT_EQ(sky["next"]["minutes"], c.minutes) << c.at;
  }
  const ToolRun text = modelTides({"at", "--id", kBarHarbor, "2026-07-14T03:40"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("sky           Civil twilight (the sun -4.1 degrees), next sunrise 2026-07-14 Tue 04:02 (in 22 min)"),
            std::string::npos)
      << text.out;
}

TEST(TidesSkyProgram, AHarmonicsFilesSkyIsAtItsOwnPosition) {
  // The same constants at Tromso (69.65 N, in the midnight sun of June: no sunrise, no sunset)
  // and in Cornwall (50.1 N: both, every day).
  zorval::testing::WorkDirectory dir;
  const auto write = [&](const std::string& name, double latitude, double longitude) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path) << R"({"name":"Pier","latitude":)" << latitude << R"(,"longitude":)" << longitude
                        << R"(,"timezone":"UTC","chart_datum":"LAT","datums":{"MSL":2.0,"LAT":0.0},)"
                        << R"("harmonic_constituents":[{"name":"M2","amplitude":1.5,"phase":100}]})";
    return path;
  };
  const auto skyTypes = [&](const std::string& file) {
    const ToolRun r = modelTides({"predict", "--harmonics", file, "--from", "2026-06-20", "--days", "2", "--sun", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    const json doc = json::parse(r.out);
    for (const json& e : doc["events"]) {
      if (e["type"] != "high" && e["type"] != "low") out.push_back(e["type"]);
    }
    return out;
  };
  EXPECT_TRUE(skyTypes(write("tromso.json", 69.65, 18.96)).empty());
  EXPECT_EQ(skyTypes(write("cornwall.json", 50.1, -4.2)),
            (std::vector<std::string>{"sunrise", "sunset", "sunrise", "sunset"}));
}

TEST(TidesSkyProgram, AnUnknownTwilightIsRefused) {
  const ToolRun r = tides({"predict", "--id", kBarHarbor, "--from", "2026-07-14", "--daylight", "astronomical"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("--daylight must be civil or nautical"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zorval::tides
