#include "forecast/formats/current_output.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "forecast/dates.h"
#include "forecast/formats/time_text.h"
#include "catalogue/failure.h"
#include "forecast/formats/icalendar.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

using model::CurrentEvent;
using model::CurrentEventKind;
using nlohmann::ordered_json;

bool isSlack(CurrentEventKind kind) {
  return kind == CurrentEventKind::slackBeforeFlood || kind == CurrentEventKind::slackBeforeEbb;
}

// Minutes since 1970 of an instant, to the nearest minute.
std::int64_t minuteOf(double utcSeconds) { return roundedMinutes(utcSeconds); }

std::int64_t dayOfMinute(std::int64_t minutes) { return dayOfMinutes(minutes); }

}  // namespace


namespace {

// "02:08-05:00"
void appendClock(std::string& out, double utcSeconds, int offset) {
  const std::int64_t minutes = minuteOf(utcSeconds) + offset;
  const int ofDay = static_cast<int>(minutes - dayOfMinute(minutes) * 1440);
  append2(out, ofDay / 60);
  out += ':';
  append2(out, ofDay % 60);
  appendOffset(out, offset);
}

// Whole degrees true, 0 to 359.
int wholeDegrees(double degrees) { return static_cast<int>(std::llround(degrees) % 360); }

std::string directionText(const std::optional<double>& direction) {
  return direction ? std::to_string(wholeDegrees(*direction)) + "\u00b0" : std::string();
}

double speedIn(double knots, SpeedUnit unit) {
  return unit == SpeedUnit::knots ? knots : knots * model::kMetresPerSecondPerKnot;
}

// A number rounded to `decimals` for JSON (the text of fixed() read back).
double rounded(double value, int decimals) { return std::stod(fixed(value, decimals)); }

std::string positionText(double latitude, double longitude) {
  return fixed(std::abs(latitude), 4) + (latitude < 0 ? " S, " : " N, ") + fixed(std::abs(longitude), 4) +
         (longitude < 0 ? " W" : " E");
}

std::string nodalText(model::NodalConvention nodal) {
  return nodal == model::NodalConvention::year
             ? "node factors held over each calendar year, as NOAA predicts (--nodal year)"
             : "node factors moving continuously with the Moon's node (--nodal continuous)";
}

std::string headingText(const CurrentHeading& h, SpeedUnit unit) {
  std::string out = "Station:   " + h.name + " (current, " + (h.referenceId.empty() ? "reference" : "subordinate") +
                    "), id " + h.id;
  if (h.distanceKm) out += ", " + fixed(*h.distanceKm, 2) + " km away";
  out += "\n";
  if (!h.referenceId.empty()) out += "Reference: id " + h.referenceId + "\n";
  out += "Position:  " + positionText(h.latitude, h.longitude);
  if (h.floodDirection) out += "   Flood " + directionText(h.floodDirection);
  if (h.ebbDirection) out += (h.floodDirection ? ", ebb " : "   Ebb ") + directionText(h.ebbDirection);
  if (!h.floodDirection && !h.ebbDirection) out += "   Directions not given";
  out += "   Speeds in " + std::string(speedUnitText(unit)) + "\n";
  out += "Times:     " + h.times + "\n";
  out += "Nodal:     " + nodalText(h.nodal) + "\n";
  return out;
}

ordered_json headingJson(const CurrentHeading& h) {
  ordered_json j;
  j["name"] = h.name;
  j["source_id"] = h.id;
  j["kind"] = "current";
  j["type"] = h.referenceId.empty() ? "reference" : "subordinate";
  j["reference"] = h.referenceId.empty() ? ordered_json(nullptr) : ordered_json({{"source_id", h.referenceId}});
  j["latitude"] = h.latitude;
  j["longitude"] = h.longitude;
  j["flood_direction"] = h.floodDirection ? ordered_json(*h.floodDirection) : ordered_json(nullptr);
  j["ebb_direction"] = h.ebbDirection ? ordered_json(*h.ebbDirection) : ordered_json(nullptr);
  j["source"] = h.source;
  if (h.distanceKm) j["distance_km"] = rounded(*h.distanceKm, 2);
  return j;
}

int speedDecimals(SpeedUnit unit, bool forText) { return forText && unit == SpeedUnit::knots ? 1 : 2; }

std::string text(const CurrentPrediction& p) {
  std::string out = headingText(p.heading, p.unit);
  out += "Range:     " + p.from + " to " + p.to + "\n";
  out += "Data:      " + p.heading.source + "\n";
  out += std::string(kNotice) + "\n\n";
  // One line an event, the date on the first of each day.
  static constexpr const char* kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
  std::int64_t shownDay = 0;
  for (std::size_t i = 0; i < p.events.size(); ++i) {
    const CurrentEvent& e = p.events[i];
    const std::int64_t day = dayOfMinute(minuteOf(e.time) + p.offsets[i]);
    if (i == 0 || day != shownDay) {
      appendDate(out, day);
      out += ' ';
      out += kWeekdays[((day % 7) + 7) % 7];
      shownDay = day;
    } else {
      out += std::string(14, ' ');
    }
    out += "   ";
    appendClock(out, e.time, p.offsets[i]);
    out += "   " + currentEventTitle(e, p.unit) + "\n";
  }
  if (p.events.empty()) out += "(no events)\n";
  return out;
}

std::string csv(const CurrentPrediction& p) {
  std::string out = "time,type,speed,unit,direction\r\n";
  for (std::size_t i = 0; i < p.events.size(); ++i) {
    const CurrentEvent& e = p.events[i];
    appendIsoTime(out, e.time, p.offsets[i]);
    out += ',';
    out += currentTypeName(e.kind);
    out += ',' + speedText(std::fabs(e.velocity), p.unit, 2) + ',' + speedUnitText(p.unit) + ',';
    if (e.direction) out += std::to_string(wholeDegrees(*e.direction));
    out += "\r\n";
  }
  return out;
}

ordered_json eventJson(const CurrentEvent& e, int offset, SpeedUnit unit) {
  std::string time;
  appendIsoTime(time, e.time, offset);
  ordered_json j;
  j["time"] = time;
  j["type"] = currentTypeName(e.kind);
  j["speed"] = rounded(speedIn(std::fabs(e.velocity), unit), 2);
  j["velocity"] = rounded(speedIn(e.velocity, unit), 2);
  j["direction"] = e.direction ? ordered_json(wholeDegrees(*e.direction)) : ordered_json(nullptr);
  return j;
}

std::string json(const CurrentPrediction& p) {
  ordered_json doc;
  doc["station"] = headingJson(p.heading);
  doc["nodal"] = model::nodalName(p.heading.nodal);
  doc["from"] = p.from;
  doc["to"] = p.to;
  doc["unit"] = speedUnitText(p.unit);
  doc["notice"] = kNotice;
  ordered_json events = ordered_json::array();
  for (std::size_t i = 0; i < p.events.size(); ++i) events.push_back(eventJson(p.events[i], p.offsets[i], p.unit));
  doc["events"] = std::move(events);
  return doc.dump(2) + "\n";
}

std::string ics(const CurrentPrediction& p) {
  const std::string description = p.heading.name + "\nData: " + p.heading.source + "\n" + kNotice + "\nzorval-tides";
  std::vector<CalendarEvent> events;
  for (const CurrentEvent& e : p.events) {
    std::string stamp;
    appendIsoTime(stamp, e.time, 0);  // "2027-01-01T02:08+00:00" -> "20270101T0208Z"
    std::string compact;
    for (char c : stamp.substr(0, 16)) {
      if (c != '-' && c != ':') compact += c;
    }
    std::string kind = currentTypeName(e.kind);
    for (char& c : kind) {
      if (c == ' ') c = '-';
    }
    CalendarEvent event;
    event.utcSeconds = static_cast<long long>(minuteOf(e.time)) * 60;
    // The station, the event's UTC minute and its kind: the same event has the same UID in every
    // range that holds it.
    std::string station = p.heading.id;
    for (char& c : station) {
      if (c == '/' || c == '@') c = '-';
    }
    event.uid = station + "-" + compact + "Z-" + kind + "@zorval-tides";
    event.summary = currentEventTitle(e, p.unit);
    event.description = description;
    events.push_back(std::move(event));
  }
  std::string name = "Currents: " + p.heading.name;
  if (!p.filters.empty()) name += " (" + p.filters + ")";
  return calendarText(name, events, p.stampUtcSeconds);
}

}  // namespace

const char* speedUnitText(SpeedUnit unit) { return unit == SpeedUnit::knots ? "kn" : "m/s"; }

std::string speedText(double knots, SpeedUnit unit, int decimals) { return fixed(speedIn(knots, unit), decimals); }

bool keeps(CurrentOnly only, CurrentEventKind kind) {
  switch (only) {
    case CurrentOnly::all: return true;
    case CurrentOnly::slack: return isSlack(kind);
    case CurrentOnly::max: return !isSlack(kind);
  }
  return true;
}

const char* currentTypeName(CurrentEventKind kind) {
  // The model's names are string literals, so the view's data ends with their NUL.
  return model::currentEventName(kind).data();
}

std::string currentEventTitle(const CurrentEvent& e, SpeedUnit unit) {
  const char* title = "";
  switch (e.kind) {
    case CurrentEventKind::slackBeforeFlood: return "Slack, flood begins";
    case CurrentEventKind::slackBeforeEbb: return "Slack, ebb begins";
    case CurrentEventKind::maxFlood: title = "Max flood"; break;
    case CurrentEventKind::maxEbb: title = "Max ebb"; break;
    case CurrentEventKind::minFlood: title = "Min flood"; break;
    case CurrentEventKind::minEbb: title = "Min ebb"; break;
  }
  std::string out = std::string(title) + " " + speedText(std::fabs(e.velocity), unit, speedDecimals(unit, true)) + " " +
                    speedUnitText(unit);
  if (e.direction) out += " " + directionText(e.direction);
  return out;
}

std::string currentPredictionText(const CurrentPrediction& prediction, Format format) {
  switch (format) {
    case Format::text: return text(prediction);
    case Format::csv: return csv(prediction);
    case Format::json: return json(prediction);
    case Format::ics: return ics(prediction);
  }
  return {};
}

std::string currentSamplesText(const CurrentSamples& s, Format format) {
  if (format == Format::ics) throw Failure("--interval writes text, csv or json, not a calendar");
  model::SetDirections directions{s.heading.floodDirection, s.heading.ebbDirection};
  auto timeAt = [&](std::size_t i) { return s.firstUtcSeconds + s.stepSeconds * static_cast<double>(i); };
  if (format == Format::csv) {
    std::string out = "time,speed,unit,direction\r\n";
    for (std::size_t i = 0; i < s.velocities.size(); ++i) {
      appendIsoTime(out, timeAt(i), s.offsets[i]);
      out += ',' + speedText(std::fabs(s.velocities[i]), s.unit, 2) + ',' + speedUnitText(s.unit) + ',';
      if (auto d = model::setDirection(directions, s.velocities[i])) out += std::to_string(wholeDegrees(*d));
      out += "\r\n";
    }
    return out;
  }
  if (format == Format::json) {
    ordered_json doc;
    doc["station"] = headingJson(s.heading);
    doc["nodal"] = model::nodalName(s.heading.nodal);
    doc["interval_minutes"] = s.stepSeconds / 60.0;
    doc["unit"] = speedUnitText(s.unit);
    doc["notice"] = kNotice;
    ordered_json steps = ordered_json::array();
    for (std::size_t i = 0; i < s.velocities.size(); ++i) {
      std::string time;
      appendIsoTime(time, timeAt(i), s.offsets[i]);
      const auto d = model::setDirection(directions, s.velocities[i]);
      steps.push_back({{"time", time},
                       {"speed", rounded(speedIn(std::fabs(s.velocities[i]), s.unit), 2)},
                       {"velocity", rounded(speedIn(s.velocities[i], s.unit), 2)},
                       {"direction", d ? ordered_json(wholeDegrees(*d)) : ordered_json(nullptr)}});
    }
    doc["steps"] = std::move(steps);
    return doc.dump(2) + "\n";
  }
  std::string out = headingText(s.heading, s.unit) + std::string(kNotice) + "\n\n";
  for (std::size_t i = 0; i < s.velocities.size(); ++i) {
    appendIsoTime(out, timeAt(i), s.offsets[i]);
    const double v = s.velocities[i];
    out += "   " + speedText(std::fabs(v), s.unit, speedDecimals(s.unit, true)) + " " + speedUnitText(s.unit);
    const auto d = model::setDirection(directions, v);
    if (d) out += " " + directionText(d);
    out += v > 0 ? "  flood\n" : v < 0 ? "  ebb\n" : "  slack\n";
  }
  return out;
}

std::string currentStateText(const CurrentState& s, Format format) {
  if (format == Format::ics) throw Failure("at answers in text, csv or json");
  const model::SetDirections directions{s.heading.floodDirection, s.heading.ebbDirection};
  const std::optional<double> direction = model::setDirection(directions, s.velocity);
  const char* state = s.velocity > 0 ? "flooding" : s.velocity < 0 ? "ebbing" : "slack";
  const long long minutes =
      s.nextSlack ? static_cast<long long>(minuteOf(s.nextSlack->time) - minuteOf(s.utcSeconds)) : 0;
  if (format == Format::csv) {
    std::string out = "time,state,speed,unit,direction,next_slack,next_slack_type,minutes_to_slack\r\n";
    appendIsoTime(out, s.utcSeconds, s.offset);
    out += std::string(",") + state + "," + speedText(std::fabs(s.velocity), s.unit, 2) + "," + speedUnitText(s.unit) + ",";
    if (direction) out += std::to_string(wholeDegrees(*direction));
    out += ',';
    if (s.nextSlack) {
      appendIsoTime(out, s.nextSlack->time, s.nextSlackOffset);
      out += std::string(",") + currentTypeName(s.nextSlack->kind) + "," + std::to_string(minutes);
    } else {
      out += ",,";
    }
    return out + "\r\n";
  }
  if (format == Format::json) {
    std::string time;
    appendIsoTime(time, s.utcSeconds, s.offset);
    ordered_json doc;
    doc["station"] = headingJson(s.heading);
    doc["nodal"] = model::nodalName(s.heading.nodal);
    doc["time"] = time;
    doc["state"] = state;
    doc["unit"] = speedUnitText(s.unit);
    doc["speed"] = rounded(speedIn(std::fabs(s.velocity), s.unit), 2);
    doc["velocity"] = rounded(speedIn(s.velocity, s.unit), 2);
    doc["direction"] = direction ? ordered_json(wholeDegrees(*direction)) : ordered_json(nullptr);
    if (s.nextSlack) {
      std::string at;
      appendIsoTime(at, s.nextSlack->time, s.nextSlackOffset);
      doc["next_slack"] = {{"time", at}, {"type", currentTypeName(s.nextSlack->kind)}, {"minutes", minutes}};
    } else {
      doc["next_slack"] = nullptr;
    }
    doc["notice"] = kNotice;
    return doc.dump(2) + "\n";
  }
  std::string out = s.heading.name;
  if (s.heading.distanceKm) out += " (" + fixed(*s.heading.distanceKm, 2) + " km away)";
  out += ", ";
  appendIsoTime(out, s.utcSeconds, s.offset);
  out += ": " + std::string(state);
  if (s.velocity != 0.0) {
    out += " " + speedText(std::fabs(s.velocity), s.unit, speedDecimals(s.unit, true)) + " " + speedUnitText(s.unit);
    if (direction) out += " " + directionText(direction);
  }
  out += "\n";
  if (s.nextSlack) {
    out += "Next:  " + currentEventTitle(*s.nextSlack, s.unit) + " at ";
    appendIsoTime(out, s.nextSlack->time, s.nextSlackOffset);
    out += ", in " + std::to_string(minutes) + " min\n";
  } else {
    out += "Next:  no slack within the days searched (the current does not turn)\n";
  }
  out += std::string(kNotice) + "\n";
  return out;
}

}  // namespace zorval::tides
