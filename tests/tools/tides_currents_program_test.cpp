// zorval-tides on current stations, run as a program on the delivered catalogue (data/): search
// and --near by kind, predict in each form, --only slack, --interval, at, --harmonics with a
// current station object, and the options a current station refuses.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <fstream>
#include <nlohmann/json.hpp>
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

json jsonOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), {"--format", "json"});
  const ToolRun r = tides(arguments);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json::object();
}

TEST(TidesCurrentsProgram, SearchAndNearByKind) {
  // "Fort Sumter": a tide station and current stations share the words.
  const json all = jsonOf({"search", "fort", "sumter"});
  bool tide = false, current = false;
  for (const json& s : all["stations"]) {
    tide = tide || s["kind"] == "tide";
    current = current || s["kind"] == "current";
  }
  EXPECT_TRUE(tide && current) << all.dump();
  for (const char* kind : {"tide", "current"}) {
    const json only = jsonOf({"search", "fort", "sumter", "--kind", kind});
    ASSERT_FALSE(only["stations"].empty()) << kind;
    for (const json& s : only["stations"]) EXPECT_EQ(s["kind"], kind);
  }
  // The nearest current stations to Butler Hole, and the nearest tide station.
  const json near = jsonOf({"search", "--near", "41.55,-69.98", "--kind", "current", "--count", "3"});
  ASSERT_EQ(near["stations"].size(), 3u);
  EXPECT_EQ(near["stations"][0]["source_id"], "noaa/ACT1616");
  for (const json& s : near["stations"]) EXPECT_EQ(s["kind"], "current");
  const json nearTide = jsonOf({"search", "--near", "41.55,-69.98", "--kind", "tide", "--count", "1"});
  EXPECT_EQ(nearTide["stations"][0]["kind"], "tide");
  // The text and CSV lists show the kind.
  const ToolRun text = tides({"search", "pollock", "rip", "--kind", "current"});
  EXPECT_NE(text.out.find("(current reference)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(current subordinate of Pollock Rip Channel (Butler Hole))"), std::string::npos) << text.out;
  const ToolRun csv = tides({"search", "pollock", "rip", "--format", "csv"});
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\r')), "list,position,name,type,reference,latitude,longitude,zone,datum,source_id,region,country,kind");
  const ToolRun bad = tides({"search", "pollock", "--kind", "wind"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "zorval-tides: --kind must be tide or current, not \"wind\"\n");
}

TEST(TidesCurrentsProgram, PredictEveryForm) {
  const std::vector<std::string> week = {"predict", "--id", "noaa/ACT6651", "--from", "2027-01-04", "--days", "7", "--time", "utc"};
  const json j = jsonOf(week);
  ASSERT_GT(j["events"].size(), 40u);
  EXPECT_EQ(j["station"]["kind"], "current");
  // About four events a tidal day, in order, a slack between each flood and ebb.
  std::string previous;
  for (const json& e : j["events"]) {
    const std::string type = e["type"];
    if (type == "max flood") {
      EXPECT_TRUE(previous.empty() || previous == "slack before flood") << previous;
    } else if (type == "max ebb") {
      EXPECT_TRUE(previous.empty() || previous == "slack before ebb") << previous;
    }
    previous = type;
  }
  // CSV: one row an event, the same times and types.
  std::vector<std::string> csvArgs = week;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  const ToolRun csv = tides(csvArgs);
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> rows;
  for (std::size_t at = 0, next; (next = csv.out.find("\r\n", at)) != std::string::npos; at = next + 2) {
    rows.push_back(csv.out.substr(at, next - at));
  }
  ASSERT_EQ(rows.size(), j["events"].size() + 1);
  EXPECT_EQ(rows[0], "time,type,speed,unit,direction");
  for (std::size_t i = 0; i < j["events"].size(); ++i) {
    EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find(',')), j["events"][i]["time"]);
    EXPECT_NE(rows[i + 1].find("," + j["events"][i]["type"].get<std::string>() + ","), std::string::npos);
  }
  // The divers' calendar: slack water only, one event each.
  std::vector<std::string> icsArgs = week;
  icsArgs.insert(icsArgs.end(), {"--format", "ics", "--only", "slack"});
  const ToolRun ics = tides(icsArgs);
  ASSERT_EQ(ics.status, 0) << ics.err;
  icalcomponent* calendar = icalparser_parse_string(ics.out.c_str());
  ASSERT_NE(calendar, nullptr);
  std::size_t slacks = 0;
  for (const json& e : j["events"]) slacks += e["type"].get<std::string>().rfind("slack", 0) == 0;
  int count = 0;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++count) {
    const std::string summary = icalcomponent_get_summary(e);
    EXPECT_TRUE(summary == "Slack, flood begins" || summary == "Slack, ebb begins") << summary;
  }
  EXPECT_EQ(static_cast<std::size_t>(count), slacks);
  icalcomponent_free(calendar);
  // Text: the titles.
  const ToolRun text = tides(week);
  EXPECT_NE(text.out.find("Slack, flood begins"), std::string::npos);
  EXPECT_NE(text.out.find("Max flood "), std::string::npos);
  EXPECT_NE(text.out.find(" kn 313\u00b0"), std::string::npos) << text.out;
}

// Splits a CSV line (no quoted fields in these answers).
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) out.push_back(line.substr(at, comma - at));
  out.push_back(line.substr(at));
  return out;
}

TEST(TidesCurrentsProgram, NearGivesTheDistanceAndAtAnswersInEveryForm) {
  // --near with --kind current: the nearest current station, and its distance in the heading
  // of predict and at (text and JSON), as search --near measures it (to 0.1 km there).
  const json listed = jsonOf({"search", "--near", "41.56,-69.99", "--kind", "current", "--count", "1"});
  const double km = listed["stations"][0]["distance_km"];
  ASSERT_GT(km, 0.5);
  const std::vector<std::vector<std::string>> requests = {
      {"predict", "--near", "41.56,-69.99", "--kind", "current", "--from", "2027-01-04", "--days", "1"},
      {"at", "2027-01-04T10:00", "--near", "41.56,-69.99", "--kind", "current"}};
  for (const std::vector<std::string>& request : requests) {
    SCOPED_TRACE(request[0]);
    const json j = jsonOf(request);
    EXPECT_EQ(j["station"]["source_id"], listed["stations"][0]["source_id"]);
    ASSERT_TRUE(j["station"]["distance_km"].is_number()) << j["station"].dump();
    EXPECT_NEAR(j["station"]["distance_km"].get<double>(), km, 0.051);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f km away", j["station"]["distance_km"].get<double>());
    const ToolRun text = tides(request);
    EXPECT_NE(text.out.substr(0, text.out.find('\n')).find(shown), std::string::npos) << text.out;
  }
  // A station named by its id has no distance.
  EXPECT_FALSE(jsonOf({"at", "2027-01-04T10:00", "--id", "noaa/ACT1616"})["station"].contains("distance_km"));

  // at in CSV: one row with what the JSON says, the next slack and the minutes to it.
  const std::vector<std::string> at = {"at", "2027-01-04T10:00", "--id", "noaa/ACT6651", "--units", "m/s"};
  const json j = jsonOf(at);
  std::vector<std::string> csvArgs = at;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  const ToolRun csv = tides(csvArgs);
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::size_t end = csv.out.find("\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(csv.out.substr(0, end), "time,state,speed,unit,direction,next_slack,next_slack_type,minutes_to_slack");
  const std::vector<std::string> row = fields(csv.out.substr(end + 2, csv.out.size() - end - 4));
  ASSERT_EQ(row.size(), 8u) << csv.out;
  EXPECT_EQ(row[0], j["time"]);
  EXPECT_EQ(row[1], j["state"]);
  EXPECT_NEAR(std::stod(row[2]), j["speed"].get<double>(), 1e-9);
  EXPECT_EQ(row[3], "m/s");
  EXPECT_EQ(row[4], std::to_string(j["direction"].get<int>()));
  EXPECT_EQ(row[5], j["next_slack"]["time"]);
  EXPECT_EQ(row[6], j["next_slack"]["type"]);
  EXPECT_EQ(row[7], std::to_string(j["next_slack"]["minutes"].get<int>()));
  std::vector<std::string> icsArgs = at;
  icsArgs.insert(icsArgs.end(), {"--format", "ics"});
  const ToolRun ics = tides(icsArgs);
  EXPECT_EQ(ics.status, 2);
  EXPECT_EQ(ics.err, "zorval-tides: at answers in text, csv or json\n");
}

TEST(TidesCurrentsProgram, IntervalAtAndHarmonics) {
  const json steps = jsonOf({"predict", "--id", "noaa/ACT1611", "--from", "2027-01-04", "--days", "1", "--interval", "30",
                             "--units", "m/s"});
  ASSERT_EQ(steps["steps"].size(), 48u);
  EXPECT_EQ(steps["unit"], "m/s");
  for (const json& s : steps["steps"]) {
    if (s["velocity"].get<double>() > 0) {
      EXPECT_EQ(s["direction"], 53);  // Pollock Rip Channel's flood
    } else if (s["velocity"].get<double>() < 0) {
      EXPECT_EQ(s["direction"], 212);  // and ebb
    }
  }
  const json at = jsonOf({"at", "2027-01-04T10:00", "--id", "noaa/ACT6651", "--time", "utc"});
  EXPECT_TRUE(at["state"] == "flooding" || at["state"] == "ebbing");
  ASSERT_TRUE(at["next_slack"].is_object());
  EXPECT_GT(at["next_slack"]["minutes"].get<int>(), 0);
  EXPECT_LT(at["next_slack"]["minutes"].get<int>(), 7 * 60);

  // A current station of one's own, the database's shape: the same events as the catalogue's copy.
  zorval::testing::WorkDirectory dir;
  const std::string file = (dir.path() / "mine.json").string();
  {
    std::ifstream in(kData + "/stations/noaa/act6651.json");
    std::ofstream out(file);
    out << in.rdbuf();
  }
  const json mine = jsonOf({"predict", "--harmonics", file, "--from", "2027-01-04", "--days", "2"});
  const json theirs = jsonOf({"predict", "--id", "noaa/ACT6651", "--from", "2027-01-04", "--days", "2"});
  EXPECT_EQ(mine["events"], theirs["events"]);

  // Options of tides only, and tide units, are refused for a current station.
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"predict", "--id", "noaa/ACT6651", "--datum", "MLLW"},
       "zorval-tides: --datum goes with tide stations; Charleston Harbor (Off Fort Sumter) is a current station\n"},
      {{"predict", "--id", "noaa/ACT6651", "--units", "ft"}, "zorval-tides: --units for a current station must be kn or m/s, not \"ft\"\n"},
      {{"predict", "--id", "noaa/ACT6651", "--only", "high"},
       "zorval-tides: --only for a current station must be slack or max, not \"high\"\n"},
      {{"predict", "--station", "Charleston Harbor (Off Fort Sumter)", "--kind", "tide"},
       "zorval-tides: no tide station matches \"Charleston Harbor (Off Fort Sumter)\" (see: zorval-tides search Charleston Harbor (Off Fort Sumter))\n"},
      {{"predict", "--id", "noaa/9447130", "--kind", "current"}, "zorval-tides: Seattle is a tide station\n"},
      {{"graph", "--id", "noaa/9447130", "--kind", "current"}, "zorval-tides: Seattle is a tide station\n"},
      {{"graph", "--id", "noaa/ACT6651", "--units", "ft"}, "zorval-tides: --units for a current station must be kn or m/s, not \"ft\"\n"},
  };
  for (const Case& c : cases) {
    const ToolRun r = tides(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
