/*
 * Turns a tide prediction into text, CSV, JSON or iCalendar, and a list of stations into text, CSV
 * or JSON. predictionText picks one writer by format, and the writers share small helpers for
 * clocks, heights, event names and the data's source. Text, CSV and JSON pair each event by index
 * with its own entry in prediction.offsets, which must therefore be as long as events. The
 * calendar works in UTC and ignores the offsets. Each writer builds its whole answer in memory and
 * returns it as one string.
 */
#include "forecast/formats/output.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "forecast/formats/icalendar.h"
#include "forecast/dates.h"
#include "forecast/formats/time_text.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

using nlohmann::ordered_json;

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: a"b becomes "a""b". Other text passes unchanged.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// ", ME, US": the station's region and country, when the catalogue gives them.
std::string placeText(const Station& s) {
  std::string out;
  // A region equal to the country is dropped, so the same name is not written twice.
  if (!s.region.empty() && s.region != s.country) out += ", " + s.region;
  if (!s.country.empty()) out += ", " + s.country;
  return out;
}

// The sign goes into the letter, so a longitude of -70.25 reads 70.2500 W. Zero counts as N and E.
std::string positionText(double latitude, double longitude) {
  return fixed(std::abs(latitude), 4) + (latitude < 0 ? " S, " : " N, ") + fixed(std::abs(longitude), 4) +
         (longitude < 0 ? " W" : " E");
}

// With -300 minutes this gives, for instance, UTC-05:00 (America/New_York); the brackets go when
// the station has no zone.
std::string zoneText(const Station& station, int minutesEast) {
  std::string out = "UTC";
  appendOffset(out, minutesEast);
  if (!station.zone.empty()) out += " (" + station.zone + ")";
  return out;
}

// The station's own coordinate wins, and the one in the details only fills a gap. Latitude and
// longitude are decided separately.
double latitudeOf(const PredictionOutput& prediction) { return prediction.station->latitude.value_or(prediction.details.latitude); }
double longitudeOf(const PredictionOutput& prediction) { return prediction.station->longitude.value_or(prediction.details.longitude); }


// The names CSV and JSON write. The calendar builds them into its uids as well, so rewording one
// changes the uids of events already imported somewhere. Types without a case here are left to
// skyTypeName.
const char* eventName(EventType type) {
  switch (type) {
    case EventType::low: return "low";
    case EventType::high: return "high";
    case EventType::newMoon: return "new moon";
    case EventType::firstQuarter: return "first quarter";
    case EventType::fullMoon: return "full moon";
    case EventType::thirdQuarter: return "third quarter";
    default: return skyTypeName(type);
  }
}

// Titles for the text lines and the calendar summaries. Callers deal with high and low water
// themselves before they come here, so those have no case.
const char* phaseTitle(EventType type) {
  switch (type) {
    case EventType::newMoon: return "New moon";
    case EventType::firstQuarter: return "First quarter";
    case EventType::fullMoon: return "Full moon";
    case EventType::thirdQuarter: return "Third quarter";
    default: return skyTitle(type);
  }
}

// The shown time: "2026-01-01T03:07-05:00", or "2026-01-01T03-05:00" when only the hour is known.
void appendIsoTime(std::string& out, const Event& e, int offset) {
  char text[kTimeLength];
  const char* end = TimeWriter(true).writeMinutes(text, e.utcMinutes, offset);
  // The full form is written first and then cut: without a known minute, characters 13 to 15
  // (":07") are skipped, and the offset from index 16 on is kept.
  if (!e.timeMissing) {
    out.append(text, static_cast<std::size_t>(end - text));
    return;
  }
  out.append(text, 13);  // "2026-01-01T03"
  out.append(text + 16, static_cast<std::size_t>(end - text - 16));
}

// The day number in shown time, not in UTC: 02:00 UTC at -300 minutes belongs to the day before.
std::int64_t shownDay(const Event& e, int offset) { return dayOfMinutes(e.utcMinutes + offset); }

void appendClock(std::string& out, const Event& e, int offset) {
  const std::int64_t minutes = e.utcMinutes + offset;
  // Taking off the start of the shown day leaves 0 to 1439, provided dayOfMinutes rounds down
  // before 1970 too. With utcMinutes 60 and offset -300, minutes is -240, the day -1 and ofDay
  // 1200, which is 20:00.
  const int ofDay = static_cast<int>(minutes - shownDay(e, offset) * 1440);
  append2(out, ofDay / 60);
  out += ':';
  // The hour still holds, so only the minutes are dashed out.
  if (e.timeMissing) {
    out += "--";
  } else {
    append2(out, ofDay % 60);
  }
  appendOffset(out, offset);
}

const char* unitText(bool metres) { return metres ? "m" : "ft"; }

std::string heightText(const Event& e) {
  std::string out;
  appendTenths(out, e.heightTenths);
  return out;
}

// The note comes first, then the licence, then a fixed phrase, so the result is never empty.
std::string sourceText(const PredictionOutput& prediction) {
  if (!prediction.details.note.empty()) return prediction.details.note;
  return prediction.station->licence.empty() ? std::string("source not named") : "licence " + prediction.station->licence;
}

std::string timesHeading(const PredictionOutput& prediction) {
  switch (prediction.time) {
    case ModelTime::station: return "station standard time, " + zoneText(*prediction.station, prediction.standardMinutesEast);
    case ModelTime::utc: return "UTC";
    case ModelTime::local: return "local time of " + prediction.station->zone + ", daylight saving time included";
  }
  // Reached only by a value outside the cases. With no default in the switch, compilers can warn
  // when a new ModelTime lacks one.
  return "";
}

std::string rangeTo(const PredictionOutput& prediction) {
  std::string out;
  // dayCount includes the first day, so a range of one day ends on firstDay itself.
  appendDate(out, prediction.firstDay + prediction.dayCount - 1);
  return out;
}

std::string rangeFrom(const PredictionOutput& prediction) {
  std::string out;
  appendDate(out, prediction.firstDay);
  return out;
}

std::string text(const PredictionOutput& prediction) {
  std::string out;
  out += "Station:   " + prediction.station->name + placeText(*prediction.station) + " (" +
         typeName(prediction.station->type) + "), " + prediction.station->list + " #" +
         std::to_string(prediction.station->position) + ", id " + prediction.station->sourceId + "\n";
  // The pointer can be null although the station names a reference; its source id is then all
  // there is to show.
  if (prediction.reference != nullptr) {
    out += "Reference: " + prediction.reference->name + ", id " + prediction.reference->sourceId + "\n";
  } else if (prediction.reference == nullptr && !prediction.station->referenceSourceId.empty()) {
    out += "Reference: id " + prediction.station->referenceSourceId + " (not listed)\n";
  }
  const std::string& datum = prediction.details.datum;
  out += "Position:  " + positionText(latitudeOf(prediction), longitudeOf(prediction)) + "   Datum: " + (datum.empty() ? "?" : datum) +
         "   Heights in " + unitText(prediction.metres) + "\n";
  out += "Times:     " + timesHeading(prediction) + "\n";
  out += "Range:     " + rangeFrom(prediction) + " to " + rangeTo(prediction) + " (" + std::to_string(prediction.dayCount) +
         (prediction.dayCount == 1 ? " day" : " days") + ")\n";
  out += "Data:      " + sourceText(prediction) + "\n";
  out += std::string(kNotice) + "\n\n";

  // One line a day: its high and low waters in columns of four, then its moon phases, so that
  // a phase never moves a day's tide columns.
  static constexpr const char* kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
  // The 23 is 3 spaces, 5 for the clock, 6 for the offset, 3 for the letter and its spaces, and 6
  // for the height. Changing one of these in the loop means changing the width too.
  constexpr std::size_t kTideColumns = 4, kTideWidth = 23;  // "   HH:MM+hh:mm H  +12.3"
  std::int64_t currentDay = 0;
  bool lineOpen = false;
  std::size_t tides = 0;
  std::string phases;
  // Pads a day of fewer than four tides so that phases start in the same column: after three tides
  // it adds 23 spaces. The comparison also keeps the unsigned subtraction from wrapping when a day
  // has more than four.
  const auto endLine = [&] {
    if (!phases.empty()) {
      out.append(tides < kTideColumns ? (kTideColumns - tides) * kTideWidth : 0, ' ');
      out += phases;
    }
    out += '\n';
  };
  for (std::size_t i = 0; i < prediction.events.size(); ++i) {
    const Event& e = prediction.events[i];
    const int offset = prediction.offsets[i];
    const std::int64_t day = shownDay(e, offset);
    // A change of shown day starts a new line, so events must come in day order, or one day would
    // get two lines. lineOpen covers the first event, whose day could equal the initial currentDay
    // of 0. endLine has to run before tides and phases are reset, as it writes the day being
    // closed.
    if (!lineOpen || day != currentDay) {
      if (lineOpen) endLine();
      appendDate(out, day);
      out += ' ';
      // Adding 7 and taking the remainder again keeps the index in 0 to 6 before 1970: day -1
      // gives 6, Wed.
      out += kWeekdays[((day % 7) + 7) % 7];
      currentDay = day;
      lineOpen = true;
      tides = 0;
      phases.clear();
    }
    if (isTide(e.type)) {
      out += "   ";
      appendClock(out, e, offset);
      out += e.type == EventType::high ? " H " : " L ";
      if (e.heightMissing) {
        out += " ---.-";
      } else {
        // Zero and above get a plus sign, so 123 becomes "+12.3" and is padded on the left to six
        // characters. A longer height is kept whole and pushes the rest of its line to the right.
        const std::string h = (e.heightTenths >= 0 ? "+" : "") + heightText(e);
        out += std::string(h.size() < 6 ? 6 - h.size() : 0, ' ') + h;
      }
      ++tides;
    } else {
      // Phases are held back until the day's line ends, wherever they fall among the tides.
      phases += "   ";
      phases += phaseTitle(e.type);
      phases += ' ';
      appendClock(phases, e, offset);
    }
  }
  if (lineOpen) endLine();
  if (prediction.events.empty()) out += "(no events)\n";
  return out;
}

std::string csv(const PredictionOutput& prediction) {
  std::string out = "time,type,height,unit\r\n";
  // A guess of 40 bytes a row that saves regrowth; longer rows still fit.
  out.reserve(prediction.events.size() * 40 + 32);
  for (std::size_t i = 0; i < prediction.events.size(); ++i) {
    const Event& e = prediction.events[i];
    appendIsoTime(out, e, prediction.offsets[i]);
    out += ',';
    out += eventName(e.type);
    out += ',';
    if (!e.heightMissing) {
      appendTenths(out, e.heightTenths);
      out += ',';
      out += unitText(prediction.metres);
    } else {
      // Without a height the unit stays empty too, and this comma keeps the row at four columns.
      out += ',';
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

// Optional fields become null when absent instead of being left out, so each station has the same
// keys. The licence is written as it stands, even when empty. This sits outside the unnamed
// namespace, so it can be called from other source files.
ordered_json stationJson(const Station& s, const Station* reference) {
  ordered_json j;
  j["name"] = s.name;
  j["source_id"] = s.sourceId;
  j["kind"] = kindOf(s);
  j["type"] = typeName(s.type);
  j["list"] = s.list;
  j["list_position"] = s.position;
  j["region"] = s.region.empty() ? ordered_json(nullptr) : ordered_json(s.region);
  j["country"] = s.country.empty() ? ordered_json(nullptr) : ordered_json(s.country);
  j["country_name"] = s.countryName.empty() ? ordered_json(nullptr) : ordered_json(s.countryName);
  j["latitude"] = s.latitude ? ordered_json(*s.latitude) : ordered_json(nullptr);
  j["longitude"] = s.longitude ? ordered_json(*s.longitude) : ordered_json(nullptr);
  j["zone"] = s.zone.empty() ? ordered_json(nullptr) : ordered_json(s.zone);
  j["datum"] = s.datum.empty() ? ordered_json(nullptr) : ordered_json(s.datum);
  j["licence"] = s.licence;
  // The type is tested first, so a reference station gets null even when a reference is passed in.
  if (s.type == StationType::reference) {
    j["reference"] = nullptr;
  } else if (reference != nullptr) {
    j["reference"] = {{"name", reference->name}, {"source_id", reference->sourceId}};
  } else {
    // A reference that is not listed itself is named by its source id alone.
    j["reference"] = {{"name", nullptr}, {"source_id", s.referenceSourceId}};
  }
  return j;
}

namespace {

std::string json(const PredictionOutput& prediction) {
  // Starts from the list entry, then overwrites its position and datum with those the prediction
  // uses. ordered_json keeps an existing key in its place, so the order of keys does not change.
  ordered_json station = stationJson(*prediction.station, prediction.reference);
  // What the list entry and notes add.
  station["latitude"] = latitudeOf(prediction);
  station["longitude"] = longitudeOf(prediction);
  const std::string& datum = prediction.details.datum;
  station["datum"] = datum.empty() ? ordered_json(nullptr) : ordered_json(datum);
  station["source"] = prediction.details.note;
  std::string standard;
  appendOffset(standard, prediction.standardMinutesEast);
  station["standard_offset"] = standard;
  if (prediction.station->type == StationType::subordinate) {
    const StationCorrections& c = prediction.details.corrections;
    // kNotAvailable is a marker and not a quantity, so both helpers turn it into null before it
    // could be written or divided.
    auto given = [](int value) { return value == kNotAvailable ? ordered_json(nullptr) : ordered_json(value); };
    auto offsetFeet = [](int tenths) { return tenths == kNotAvailable ? ordered_json(nullptr) : ordered_json(tenths / 10.0); };
    // Ratios are held in hundredths and offsets in tenths: 105 becomes 1.05 and 15 becomes 1.5.
    // The offsets are not converted when the heights are in metres.
    station["corrections"] = {{"high_water_minutes", given(c.highWaterTimeDifference)},
                              {"low_water_minutes", given(c.lowWaterTimeDifference)},
                              {"high_water_ratio", c.highWaterRatio / 100.0},
                              {"low_water_ratio", c.lowWaterRatio / 100.0},
                              {"high_water_offset_ft", offsetFeet(c.highWaterOffset)},
                              {"low_water_offset_ft", offsetFeet(c.lowWaterOffset)}};
  }
  ordered_json doc;
  doc["station"] = station;
  doc["from"] = rangeFrom(prediction);
  doc["to"] = rangeTo(prediction);
  doc["days"] = prediction.dayCount;
  doc["time"] = prediction.time == ModelTime::station ? "station" : prediction.time == ModelTime::utc ? "utc" : "local";
  doc["unit"] = unitText(prediction.metres);
  doc["notice"] = kNotice;
  ordered_json events = ordered_json::array();
  for (std::size_t i = 0; i < prediction.events.size(); ++i) {
    const Event& e = prediction.events[i];
    std::string time;
    appendIsoTime(time, e, prediction.offsets[i]);
    ordered_json event;
    event["time"] = time;
    event["type"] = eventName(e.type);
    // A tide without a height has the key with null; events that are not tides have no height key
    // at all.
    if (isTide(e.type)) {
      event["height"] = e.heightMissing ? ordered_json(nullptr) : ordered_json(e.heightTenths / 10.0);
    }
    events.push_back(std::move(event));
  }
  doc["events"] = std::move(events);
  return doc.dump(2) + "\n";
}

std::string ics(const PredictionOutput& prediction) {
  const std::string unit = unitText(prediction.metres);
  const std::string description =
      prediction.station->name + "\nData: " + sourceText(prediction) + "\n" + kNotice + "\nzorval-tides";
  std::vector<CalendarEvent> events;
  for (const Event& e : prediction.events) {
    if (e.timeMissing) continue;  // no minute to put it at
    std::string stamp;
    // Offset 0 keeps the stamp in UTC, so the uid does not depend on how times are shown: 08:07
    // UTC on 2026-01-01 gives 20260101T080700Z.
    const std::int64_t day = shownDay(e, 0);
    const int ofDay = static_cast<int>(e.utcMinutes - day * 1440);
    std::string date;
    appendDate(date, day);
    for (char c : date) {
      if (c != '-') stamp += c;
    }
    stamp += 'T';
    append2(stamp, ofDay / 60);
    append2(stamp, ofDay % 60);
    stamp += "00Z";
    std::string kind = eventName(e.type);
    // A name such as "new moon" goes into the uid as "new-moon".
    for (char& c : kind) {
      if (c == ' ') c = '-';
    }
    CalendarEvent event;
    // Widened before the multiplication, so the product is worked out as a long long.
    event.utcSeconds = static_cast<long long>(e.utcMinutes) * 60;
    // Station, UTC minute and type make the uid, so a repeated run gives the same one. An event
    // whose predicted minute moves gets a new uid, and calendars will take it for another event.
    event.uid = prediction.station->sourceId + "-" + stamp + "-" + kind + "@zorval-tides";
    if (isTide(e.type)) {
      event.summary = e.type == EventType::high ? "High water" : "Low water";
      if (!e.heightMissing) event.summary += " " + heightText(e) + " " + unit;
    } else {
      event.summary = phaseTitle(e.type);
    }
    event.description = description;
    events.push_back(std::move(event));
  }
  std::string name = "Tides: " + prediction.station->name;
  if (!prediction.filters.empty()) name += " (" + prediction.filters + ")";
  return calendarText(name, events, prediction.stampUtcSeconds);
}

}  // namespace

std::string predictionText(const PredictionOutput& output, Format format) {
  switch (format) {
    case Format::text: return text(output);
    case Format::csv: return csv(output);
    case Format::json: return json(output);
    case Format::ics: return ics(output);
  }
  return {};
}

std::string stationList(const std::vector<Listed>& stations, Format format) {
  // The first entry decides for the whole list, so either all entries should carry a distance or
  // none. A negative distance stands for none.
  const bool distances = !stations.empty() && stations.front().distanceKm >= 0.0;
  // A missing coordinate becomes an empty field, which cannot be mistaken for 0.
  auto position = [](const std::optional<double>& v) { return v ? fixed(*v, 4) : std::string(); };
  if (format == Format::csv) {
    std::string out = "list,position,name,type,reference,latitude,longitude,zone,datum,source_id,region,country,kind";
    out += distances ? ",distance_km,distance_nmi\r\n" : "\r\n";
    for (const Listed& l : stations) {
      const Station& s = *l.station;
      // The order here must match the header above. Free text goes through csvField, since a
      // station name may hold a comma.
      out += csvField(s.list) + "," + std::to_string(s.position) + "," + csvField(s.name) + "," + typeName(s.type) +
             "," + csvField(l.reference != nullptr ? l.reference->name : std::string()) + "," + position(s.latitude) +
             "," + position(s.longitude) + "," + csvField(s.zone) + "," + csvField(s.datum) + "," +
             csvField(s.sourceId) + "," + csvField(s.region) + "," + csvField(s.country) + "," + kindOf(s);
      if (distances) out += "," + fixed(l.distanceKm, 1) + "," + fixed(l.distanceKm / kKmPerNauticalMile, 1);
      out += "\r\n";
    }
    return out;
  }
  if (format == Format::json) {
    ordered_json list = ordered_json::array();
    for (const Listed& l : stations) {
      ordered_json j = stationJson(*l.station, l.reference);
      if (distances) {
        // Rounded as a number to one decimal, to agree with the CSV: 12.34 becomes 12.3.
        j["distance_km"] = std::round(l.distanceKm * 10.0) / 10.0;
        j["distance_nmi"] = std::round(l.distanceKm / kKmPerNauticalMile * 10.0) / 10.0;
      }
      list.push_back(std::move(j));
    }
    ordered_json doc;
    doc["stations"] = std::move(list);
    return doc.dump(2) + "\n";
  }
  // Any format other than CSV and JSON ends up here, Format::ics included.
  std::string out;
  for (const Listed& l : stations) {
    const Station& s = *l.station;
    out += s.list.empty() ? std::string("(no list)") : s.list + " #" + std::to_string(s.position);
    out += "  " + s.name + placeText(s) + "  (" + kindOf(s) + " " + typeName(s.type);
    if (l.reference != nullptr) out += " of " + l.reference->name;
    out += ")";
    // A position is shown only when both coordinates are known.
    if (s.latitude && s.longitude) out += "  " + positionText(*s.latitude, *s.longitude);
    if (!s.zone.empty()) out += "  " + s.zone;
    if (!s.datum.empty()) out += "  " + s.datum;
    out += "  id " + s.sourceId;
    if (distances) {
      out += "  " + fixed(l.distanceKm, 1) + " km, " + fixed(l.distanceKm / kKmPerNauticalMile, 1) + " nmi";
    }
    out += "\n";
  }
  return out;
}

}  // namespace zorval::tides
