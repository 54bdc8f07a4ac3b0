// zorval-tides on current stations: the events of a reference and of a subordinate from the
// catalogue's model files, each output form read back with a real parser (libical, a JSON
// parser, CSV split by its commas), the slack-only calendar, speeds in m/s, velocities at steps
// and the state at an instant.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "forecast/current_query.h"
#include "forecast/dates.h"
#include "catalogue/failure.h"

namespace zorval::tides {
namespace {

using model::CurrentEvent;
using model::CurrentEventKind;

const std::filesystem::path kData = std::filesystem::path(ZORVAL_SOURCE_DIR) / "data";

CurrentSource sourceOf(const std::string& id) {
  const model::StationRead read = model::readStationFile(modelFileOf(kData, id).string());
  EXPECT_TRUE(read.station.has_value()) << read.error;
  return currentSource(read.station.value_or(model::StationFile{}), kData);
}

// Two days of January 2027 in UTC.
CurrentQuery twoDays() {
  CurrentQuery q;
  q.from = static_cast<double>(daysFromCivil(2027, 1, 1)) * 86400.0;
  q.to = q.from + 2 * 86400.0;
  q.time = ModelTime::utc;
  return q;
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

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// "2027-01-01T02:08+00:00" as minutes since 1970 (offsets +00:00 only, as asked for here).
long long isoMinutes(const std::string& time) {
  EXPECT_EQ(time.substr(16), "+00:00") << time;
  const std::int64_t day = daysFromCivil(std::stoi(time.substr(0, 4)), std::stoi(time.substr(5, 2)), std::stoi(time.substr(8, 2)));
  return day * 1440 + std::stoi(time.substr(11, 2)) * 60 + std::stoi(time.substr(14, 2));
}

long long minuteOf(double utcSeconds) { return static_cast<long long>(std::floor(utcSeconds / 60.0 + 0.5)); }
long long minuteOf(const CurrentEvent& e) { return minuteOf(e.time); }

TEST(TidesCurrents, EveryFormOfAReferenceReadBack) {
  const CurrentSource source = sourceOf("noaa/ACT6651");  // Charleston Harbor (off Fort Sumter)
  const CurrentPrediction p = predictCurrents(source, twoDays());
  // The events of the range by their shown minute.
  const double from = static_cast<double>(daysFromCivil(2027, 1, 1)) * 86400.0;
  const std::vector<CurrentEvent> expected = model::findCurrentEvents(source.reference, from - 30, from + 2 * 86400.0 - 30);
  ASSERT_EQ(p.events.size(), expected.size());
  ASSERT_GT(expected.size(), 12u);

  // CSV: the header, then each event's time to the minute, type, speed, unit and direction.
  const std::vector<std::string> csv = lines(currentPredictionText(p, Format::csv));
  ASSERT_EQ(csv.size(), expected.size() + 1);
  EXPECT_EQ(csv[0], "time,type,speed,unit,direction");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(csv[i + 1]);
    const std::vector<std::string> f = fields(csv[i + 1]);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(isoMinutes(f[0]), minuteOf(expected[i]));
    EXPECT_EQ(f[1], currentTypeName(expected[i].kind));
    EXPECT_NEAR(std::stod(f[2]), std::fabs(expected[i].velocity), 0.005);
    EXPECT_EQ(f[3], "kn");
    const bool slack = expected[i].velocity == 0.0;
    // Flood positive, towards the flood direction; the ebb the other way; no direction at a slack.
    if (slack) {
      EXPECT_EQ(f[4], "");
    } else {
      EXPECT_EQ(std::stoi(f[4]), static_cast<int>(std::lround(expected[i].velocity > 0 ? *source.directions.flood
                                                                                        : *source.directions.ebb)) % 360);
    }
  }

  // JSON: the same events, velocity signed, direction null at a slack.
  const nlohmann::json j = nlohmann::json::parse(currentPredictionText(p, Format::json));
  EXPECT_EQ(j["station"]["kind"], "current");
  EXPECT_EQ(j["station"]["source_id"], "noaa/ACT6651");
  EXPECT_EQ(j["unit"], "kn");
  ASSERT_EQ(j["events"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const nlohmann::json& e = j["events"][i];
    EXPECT_EQ(isoMinutes(e["time"]), minuteOf(expected[i]));
    EXPECT_EQ(e["type"], currentTypeName(expected[i].kind));
    EXPECT_NEAR(e["velocity"].get<double>(), expected[i].velocity, 0.005);
    EXPECT_EQ(e["direction"].is_null(), expected[i].velocity == 0.0);
  }

  // The calendar: one event each, summary as the text's title, at its minute in UTC.
  const std::string ics = currentPredictionText(p, Format::ics);
  icalcomponent* calendar = icalparser_parse_string(ics.c_str());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
  std::size_t k = 0;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT), ++k) {
    ASSERT_LT(k, expected.size());
    EXPECT_EQ(std::string(icalcomponent_get_summary(e)), currentEventTitle(expected[k], SpeedUnit::knots));
    const icaltimetype start = icalcomponent_get_dtstart(e);
    EXPECT_TRUE(icaltime_is_utc(start));
    EXPECT_EQ(static_cast<long long>(icaltime_as_timet(start)) / 60, minuteOf(expected[k]));
  }
  EXPECT_EQ(k, expected.size());
  icalcomponent_free(calendar);

  // Text: the heading, then one line an event with its title.
  const std::string text = currentPredictionText(p, Format::text);
  EXPECT_NE(text.find("Station:   Charleston Harbor (Off Fort Sumter) (current, reference), id noaa/ACT6651"),
            std::string::npos)
      << text;
  std::size_t at = 0;
  for (const CurrentEvent& e : expected) {
    at = text.find(currentEventTitle(e, SpeedUnit::knots), at);
    ASSERT_NE(at, std::string::npos) << currentEventTitle(e, SpeedUnit::knots);
  }
}

TEST(TidesCurrents, TitlesAndUnits) {
  struct Case {
    CurrentEvent event;
    SpeedUnit unit;
    std::string title;
  };
  const std::vector<Case> cases = {
      {{0, CurrentEventKind::slackBeforeFlood, 0.0, std::nullopt}, SpeedUnit::knots, "Slack, flood begins"},
      {{0, CurrentEventKind::slackBeforeEbb, 0.0, std::nullopt}, SpeedUnit::knots, "Slack, ebb begins"},
      {{0, CurrentEventKind::maxFlood, 2.34, 37.4}, SpeedUnit::knots, "Max flood 2.3 kn 37\u00b0"},
      {{0, CurrentEventKind::maxEbb, -1.96, 217.0}, SpeedUnit::knots, "Max ebb 2.0 kn 217\u00b0"},
      {{0, CurrentEventKind::minFlood, 0.44, 359.7}, SpeedUnit::knots, "Min flood 0.4 kn 0\u00b0"},
      {{0, CurrentEventKind::minEbb, -0.3, std::nullopt}, SpeedUnit::knots, "Min ebb 0.3 kn"},
      // 2 kn = 1.03 m/s (1852 m an hour).
      {{0, CurrentEventKind::maxFlood, 2.0, 90.0}, SpeedUnit::metresPerSecond, "Max flood 1.03 m/s 90\u00b0"},
  };
  for (const Case& c : cases) EXPECT_EQ(currentEventTitle(c.event, c.unit), c.title);
}

// The divers' calendar: slack water only; and speeds in m/s.
TEST(TidesCurrents, OnlySlackAndMetresPerSecond) {
  const CurrentSource source = sourceOf("noaa/ACT6651");
  CurrentQuery q = twoDays();
  const CurrentPrediction all = predictCurrents(source, q);
  q.only = CurrentOnly::slack;
  q.unit = SpeedUnit::metresPerSecond;
  const CurrentPrediction slack = predictCurrents(source, q);
  std::size_t slacks = 0;
  for (const CurrentEvent& e : all.events) slacks += e.velocity == 0.0;
  ASSERT_EQ(slack.events.size(), slacks);
  for (const CurrentEvent& e : slack.events) EXPECT_EQ(e.velocity, 0.0);
  const std::string ics = currentPredictionText(slack, Format::ics);
  EXPECT_NE(ics.find("Currents: Charleston Harbor (Off Fort Sumter) (slack water)"), std::string::npos);
  icalcomponent* calendar = icalparser_parse_string(ics.c_str());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(static_cast<std::size_t>(icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT)), slacks);
  icalcomponent_free(calendar);

  q.only = CurrentOnly::max;
  const nlohmann::json j = nlohmann::json::parse(currentPredictionText(predictCurrents(source, q), Format::json));
  EXPECT_EQ(j["unit"], "m/s");
  std::size_t m = 0;
  for (const CurrentEvent& e : all.events) {
    if (e.velocity == 0.0) continue;
    ASSERT_LT(m, j["events"].size());
    EXPECT_NEAR(j["events"][m++]["speed"].get<double>(), std::fabs(e.velocity) * 1852.0 / 3600.0, 0.005);
  }
  EXPECT_EQ(m, j["events"].size());
}

// A subordinate (Pollock Rip Channel on Butler Hole): its events by the offsets, and its
// velocity at steps through each event's speed; the state at an instant and the next slack.
TEST(TidesCurrents, SubordinateStepsAndState) {
  const CurrentSource sub = sourceOf("noaa/ACT1611");
  ASSERT_TRUE(sub.offsets.has_value());
  EXPECT_EQ(sub.offsets->reference, "noaa/ACT1616");
  const CurrentQuery q = twoDays();
  const CurrentPrediction p = predictCurrents(sub, q);
  ASSERT_GT(p.events.size(), 12u);
  // At each event the stepped velocity is the event's: 0 at a slack, its speed at a maximum.
  for (const CurrentEvent& e : p.events) {
    CurrentState s = currentState(sub, q, e.time);
    EXPECT_NEAR(s.velocity, e.velocity, 1e-6) << currentTypeName(e.kind);
  }
  const CurrentSamples steps = currentSamples(sub, q, 600.0);
  EXPECT_EQ(steps.velocities.size(), 2u * 144);
  const std::vector<std::string> csv = lines(currentSamplesText(steps, Format::csv));
  ASSERT_EQ(csv.size(), steps.velocities.size() + 1);
  EXPECT_EQ(csv[0], "time,speed,unit,direction");
  for (std::size_t i = 0; i < steps.velocities.size(); ++i) {
    const std::vector<std::string> f = fields(csv[i + 1]);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(isoMinutes(f[0]), daysFromCivil(2027, 1, 1) * 1440 + static_cast<long long>(i) * 10);
    EXPECT_NEAR(std::stod(f[1]), std::fabs(steps.velocities[i]), 0.005);
  }
  // Between events the speed stays within the neighbouring extremes' (no overshoot).
  double largest = 0.0;
  for (const CurrentEvent& e : p.events) largest = std::max(largest, std::fabs(e.velocity));
  for (double v : steps.velocities) EXPECT_LE(std::fabs(v), largest + 1e-9);

  // The state an hour after the first slack before flood: flooding, the next slack an ebb's.
  const CurrentEvent* firstFlood = nullptr;
  for (const CurrentEvent& e : p.events) {
    if (e.kind == CurrentEventKind::slackBeforeFlood) {
      firstFlood = &e;
      break;
    }
  }
  ASSERT_NE(firstFlood, nullptr);
  const CurrentState s = currentState(sub, q, firstFlood->time + 3600.0);
  EXPECT_GT(s.velocity, 0.0);
  ASSERT_TRUE(s.nextSlack.has_value());
  EXPECT_EQ(s.nextSlack->kind, CurrentEventKind::slackBeforeEbb);
  const nlohmann::json j = nlohmann::json::parse(currentStateText(s, Format::json));
  EXPECT_EQ(j["state"], "flooding");
  EXPECT_EQ(j["next_slack"]["type"], "slack before ebb");
  EXPECT_EQ(j["next_slack"]["minutes"].get<long long>(), minuteOf(*s.nextSlack) - minuteOf(firstFlood->time + 3600.0));
  const std::string text = currentStateText(s, Format::text);
  EXPECT_NE(text.find(": flooding "), std::string::npos) << text;
  EXPECT_NE(text.find("Next:  Slack, ebb begins at "), std::string::npos) << text;
  EXPECT_NE(text.find(", in " + j["next_slack"]["minutes"].dump() + " min"), std::string::npos) << text;
}

TEST(TidesCurrents, FilesDirectionsAndRefusals) {
  EXPECT_EQ(modelFileOf(kData, "noaa/EPT0003@11"), kData / "stations/noaa/ept0003.11.json");
  EXPECT_EQ(modelFileOf(kData, "noaa/ACT1616"), kData / "stations/noaa/act1616.json");
  EXPECT_THROW(modelFileOf(kData, "ACT1616"), Failure);
  EXPECT_THROW(modelFileOf(kData, "noaa/"), Failure);
  // Red Point gives no direction: none is written, and the heading says so.
  const CurrentSource red = sourceOf("noaa/ACT5151");
  const CurrentPrediction p = predictCurrents(red, twoDays());
  ASSERT_FALSE(p.events.empty());
  const std::vector<std::string> csv = lines(currentPredictionText(p, Format::csv));
  for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(csv[i].back(), ',') << csv[i];
  EXPECT_NE(currentPredictionText(p, Format::text).find("Directions not given"), std::string::npos);
  // A tide station is not a current station.
  const model::StationRead tide = model::readStationFile(modelFileOf(kData, "noaa/9447130").string());
  ASSERT_TRUE(tide.station.has_value());
  EXPECT_THROW(currentSource(*tide.station, kData), Failure);
}

}  // namespace
}  // namespace zorval::tides
