#include "tools/tides/output.h"

#include <nlohmann/json.hpp>

#include "tools/tides/extras_loader.h"
#include "tools/tides/text.h"

namespace zorval::tides {
namespace {

using nlohmann::ordered_json;

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string positionText(double latitude, double longitude) {
  return fixed(std::abs(latitude), 4) + (latitude < 0 ? " S, " : " N, ") + fixed(std::abs(longitude), 4) +
         (longitude < 0 ? " W" : " E");
}

std::string zoneText(const Station& station, int minutesWest) {
  std::string out = "UTC";
  appendOffset(out, -minutesWest);
  if (!station.zone.empty()) out += " (" + station.zone + ")";
  return out;
}

double latitudeOf(const PredictionOutput& o) { return o.station->latitude.value_or(o.details.latitude); }
double longitudeOf(const PredictionOutput& o) { return o.station->longitude.value_or(o.details.longitude); }

std::string datumOf(const PredictionOutput& o) {
  return o.station->datum.empty() ? Catalogue::datumOfNote(o.details.note) : o.station->datum;
}

const char* typeName(EventType type) {
  switch (type) {
    case EventType::low: return "low";
    case EventType::high: return "high";
    case EventType::newMoon: return "new moon";
    case EventType::firstQuarter: return "first quarter";
    case EventType::fullMoon: return "full moon";
    case EventType::thirdQuarter: return "third quarter";
  }
  return "";
}

const char* phaseTitle(EventType type) {
  switch (type) {
    case EventType::newMoon: return "New moon";
    case EventType::firstQuarter: return "First quarter";
    case EventType::fullMoon: return "Full moon";
    case EventType::thirdQuarter: return "Third quarter";
    default: return "";
  }
}

// The shown time: "2026-01-01T03:07-05:00", or "2026-01-01T03-05:00" when only the hour is known.
void appendIsoTime(std::string& out, const Event& e, int offset) {
  const std::int64_t minutes = e.utcMinutes + offset;
  const std::int64_t day = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  const int ofDay = static_cast<int>(minutes - day * 1440);
  appendDate(out, day);
  out += 'T';
  append2(out, ofDay / 60);
  if (!e.timeMissing) {
    out += ':';
    append2(out, ofDay % 60);
  }
  appendOffset(out, offset);
}

std::int64_t shownDay(const Event& e, int offset) {
  const std::int64_t minutes = e.utcMinutes + offset;
  return minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
}

void appendClock(std::string& out, const Event& e, int offset) {
  const std::int64_t minutes = e.utcMinutes + offset;
  const int ofDay = static_cast<int>(minutes - shownDay(e, offset) * 1440);
  append2(out, ofDay / 60);
  out += ':';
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

std::string sourceText(const PredictionOutput& o) {
  if (!o.details.note.empty()) return o.details.note;
  return o.station->licence.empty() ? std::string("source not named") : "licence " + o.station->licence;
}

std::string timesHeading(const PredictionOutput& o, int minutesWest) {
  switch (o.time) {
    case TimeMode::station: return "station standard time, " + zoneText(*o.station, minutesWest);
    case TimeMode::utc: return "UTC";
    case TimeMode::local: return "local time of " + o.station->zone + ", daylight saving time included";
  }
  return "";
}

std::string rangeTo(const PredictionOutput& o) {
  std::string out;
  appendDate(out, o.firstDay + o.dayCount - 1);
  return out;
}

std::string rangeFrom(const PredictionOutput& o) {
  std::string out;
  appendDate(out, o.firstDay);
  return out;
}

std::string text(const PredictionOutput& o) {
  const int minutesWest = zoneMinutesWest(o.details.timeZoneHundredths);
  std::string out;
  out += "Station:   " + o.station->name + " (" + o.station->type + "), " + o.station->list + " #" +
         std::to_string(o.station->position) + ", id " + o.station->sourceId + "\n";
  if (o.reference != nullptr && o.reference != o.station) {
    out += "Reference: " + o.reference->name + ", id " + o.reference->sourceId + "\n";
  } else if (o.reference == nullptr && !o.station->referenceSourceId.empty()) {
    out += "Reference: id " + o.station->referenceSourceId + " (not listed)\n";
  }
  const std::string datum = datumOf(o);
  out += "Position:  " + positionText(latitudeOf(o), longitudeOf(o)) + "   Datum: " + (datum.empty() ? "?" : datum) +
         "   Heights in " + unitText(o.metres) + "\n";
  out += "Times:     " + timesHeading(o, minutesWest) + "\n";
  out += "Range:     " + rangeFrom(o) + " to " + rangeTo(o) + " (" + std::to_string(o.dayCount) +
         (o.dayCount == 1 ? " day" : " days") + ")\n";
  out += "Data:      " + sourceText(o) + "\n";
  out += std::string(kNotice) + "\n\n";

  // One line a day: its high and low waters in columns of four, then its moon phases, so that
  // a phase never moves a day's tide columns.
  static constexpr const char* kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
  constexpr std::size_t kTideColumns = 4, kTideWidth = 23;  // "   HH:MM+hh:mm H  +12.3"
  std::int64_t currentDay = 0;
  bool lineOpen = false;
  std::size_t tides = 0;
  std::string phases;
  const auto endLine = [&] {
    if (!phases.empty()) {
      out.append(tides < kTideColumns ? (kTideColumns - tides) * kTideWidth : 0, ' ');
      out += phases;
    }
    out += '\n';
  };
  for (std::size_t i = 0; i < o.events.size(); ++i) {
    const Event& e = o.events[i];
    const int offset = o.offsets[i];
    const std::int64_t day = shownDay(e, offset);
    if (!lineOpen || day != currentDay) {
      if (lineOpen) endLine();
      appendDate(out, day);
      out += ' ';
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
        const std::string h = (e.heightTenths >= 0 ? "+" : "") + heightText(e);
        out += std::string(h.size() < 6 ? 6 - h.size() : 0, ' ') + h;
      }
      ++tides;
    } else {
      phases += "   ";
      phases += phaseTitle(e.type);
      phases += ' ';
      appendClock(phases, e, offset);
    }
  }
  if (lineOpen) endLine();
  if (o.events.empty()) out += "(no events)\n";
  return out;
}

std::string csv(const PredictionOutput& o) {
  std::string out = "time,type,height,unit\r\n";
  out.reserve(o.events.size() * 40 + 32);
  for (std::size_t i = 0; i < o.events.size(); ++i) {
    const Event& e = o.events[i];
    appendIsoTime(out, e, o.offsets[i]);
    out += ',';
    out += typeName(e.type);
    out += ',';
    if (!e.heightMissing) {
      appendTenths(out, e.heightTenths);
      out += ',';
      out += unitText(o.metres);
    } else {
      out += ',';
    }
    out += "\r\n";
  }
  return out;
}

ordered_json stationJson(const Station& s) {
  ordered_json j;
  j["name"] = s.name;
  j["source_id"] = s.sourceId;
  return j;
}

std::string json(const PredictionOutput& o) {
  const int minutesWest = zoneMinutesWest(o.details.timeZoneHundredths);
  ordered_json station;
  station["name"] = o.station->name;
  station["source_id"] = o.station->sourceId;
  station["list"] = o.station->list;
  station["list_position"] = o.station->position;
  station["type"] = o.station->type;
  station["licence"] = o.station->licence;
  station["source"] = o.details.note;
  station["position"] = {{"latitude", latitudeOf(o)}, {"longitude", longitudeOf(o)}};
  const std::string datum = datumOf(o);
  station["datum"] = datum.empty() ? ordered_json(nullptr) : ordered_json(datum);
  station["zone"] = o.station->zone.empty() ? ordered_json(nullptr) : ordered_json(o.station->zone);
  std::string standard;
  appendOffset(standard, -minutesWest);
  station["standard_offset"] = standard;
  if (o.station->type != "reference") {
    // A reference that is not listed itself is named by its source id alone.
    station["reference"] = o.reference != nullptr
                               ? stationJson(*o.reference)
                               : ordered_json{{"name", nullptr}, {"source_id", o.station->referenceSourceId}};
    const Corrections& c = o.details.corrections;
    auto given = [](int value) { return value == kNotGiven ? ordered_json(nullptr) : ordered_json(value); };
    auto offsetFeet = [](int tenths) { return tenths == kNotGiven ? ordered_json(nullptr) : ordered_json(tenths / 10.0); };
    station["corrections"] = {{"high_water_minutes", given(c.highWaterTime)},
                              {"low_water_minutes", given(c.lowWaterTime)},
                              {"high_water_ratio", c.highWaterRatio / 100.0},
                              {"low_water_ratio", c.lowWaterRatio / 100.0},
                              {"high_water_offset_ft", offsetFeet(c.highWaterOffset)},
                              {"low_water_offset_ft", offsetFeet(c.lowWaterOffset)}};
  } else {
    station["reference"] = nullptr;
  }
  ordered_json doc;
  doc["station"] = station;
  doc["from"] = rangeFrom(o);
  doc["to"] = rangeTo(o);
  doc["days"] = o.dayCount;
  doc["time"] = o.time == TimeMode::station ? "station" : o.time == TimeMode::utc ? "utc" : "local";
  doc["unit"] = unitText(o.metres);
  doc["notice"] = kNotice;
  ordered_json events = ordered_json::array();
  for (std::size_t i = 0; i < o.events.size(); ++i) {
    const Event& e = o.events[i];
    std::string time;
    appendIsoTime(time, e, o.offsets[i]);
    ordered_json event;
    event["time"] = time;
    event["type"] = typeName(e.type);
    if (isTide(e.type)) {
      event["height"] = e.heightMissing ? ordered_json(nullptr) : ordered_json(e.heightTenths / 10.0);
    }
    events.push_back(std::move(event));
  }
  doc["events"] = std::move(events);
  return doc.dump(2) + "\n";
}

std::string ics(const PredictionOutput& o) {
  const std::string unit = unitText(o.metres);
  std::vector<std::string> uids, summaries;
  uids.reserve(o.events.size());
  summaries.reserve(o.events.size());
  const std::string description =
      o.station->name + "\nData: " + sourceText(o) + "\n" + kNotice + "\nzorval-tides";
  std::vector<ZorvalIcsEvent> events;
  for (const Event& e : o.events) {
    if (e.timeMissing) continue;  // no minute to put it at
    std::string stamp;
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
    std::string kind = typeName(e.type);
    for (char& c : kind) {
      if (c == ' ') c = '-';
    }
    uids.push_back(o.station->sourceId + "-" + stamp + "-" + kind + "@zorval-tides");
    std::string summary;
    if (isTide(e.type)) {
      summary = e.type == EventType::high ? "High water" : "Low water";
      if (!e.heightMissing) summary += " " + heightText(e) + " " + unit;
    } else {
      summary = phaseTitle(e.type);
    }
    summaries.push_back(std::move(summary));
  }
  std::size_t k = 0;
  for (const Event& e : o.events) {
    if (e.timeMissing) continue;
    events.push_back({static_cast<long long>(e.utcMinutes) * 60, uids[k].c_str(), summaries[k].c_str(),
                      description.c_str()});
    ++k;
  }
  std::string name = "Tides: " + o.station->name;
  if (!o.filters.empty()) name += " (" + o.filters + ")";
  return calendarText(name, events, o.stampUtcSeconds);
}

}  // namespace

std::vector<int> shownOffsets(const PredictionOutput& o) {
  std::vector<int> offsets(o.events.size(), 0);
  if (o.time == TimeMode::station) {
    offsets.assign(o.events.size(), -zoneMinutesWest(o.details.timeZoneHundredths));
  } else if (o.time == TimeMode::local) {
    if (o.station->zone.empty()) {
      throw Failure("the catalogue gives no time zone for " + o.station->name + "; use --time station or --time utc");
    }
    std::vector<long long> instants;
    instants.reserve(o.events.size());
    for (const Event& e : o.events) instants.push_back(e.utcMinutes);
    offsets = zoneOffsets(o.station->zone, instants);
  }
  return offsets;
}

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
  const bool distances = !stations.empty() && stations.front().distanceKm >= 0.0;
  auto position = [](const std::optional<double>& v) { return v ? fixed(*v, 4) : std::string(); };
  if (format == Format::csv) {
    std::string out = "list,position,name,type,reference,latitude,longitude,zone,datum,source_id";
    out += distances ? ",distance_km,distance_nmi\r\n" : "\r\n";
    for (const Listed& l : stations) {
      const Station& s = *l.station;
      out += csvField(s.list) + "," + std::to_string(s.position) + "," + csvField(s.name) + "," + csvField(s.type) + "," +
             csvField(l.reference != nullptr ? l.reference->name : std::string()) + "," + position(s.latitude) + "," +
             position(s.longitude) + "," + csvField(s.zone) + "," + csvField(s.datum) + "," + csvField(s.sourceId);
      if (distances) out += "," + fixed(l.distanceKm, 1) + "," + fixed(l.distanceKm / 1.852, 1);
      out += "\r\n";
    }
    return out;
  }
  if (format == Format::json) {
    ordered_json list = ordered_json::array();
    for (const Listed& l : stations) {
      const Station& s = *l.station;
      ordered_json j;
      j["list"] = s.list;
      j["list_position"] = s.position;
      j["name"] = s.name;
      j["type"] = s.type;
      j["reference"] = l.reference != nullptr ? stationJson(*l.reference) : ordered_json(nullptr);
      j["latitude"] = s.latitude ? ordered_json(*s.latitude) : ordered_json(nullptr);
      j["longitude"] = s.longitude ? ordered_json(*s.longitude) : ordered_json(nullptr);
      j["zone"] = s.zone.empty() ? ordered_json(nullptr) : ordered_json(s.zone);
      j["datum"] = s.datum.empty() ? ordered_json(nullptr) : ordered_json(s.datum);
      j["source_id"] = s.sourceId;
      j["licence"] = s.licence;
      if (distances) {
        j["distance_km"] = std::round(l.distanceKm * 10.0) / 10.0;
        j["distance_nmi"] = std::round(l.distanceKm / 1.852 * 10.0) / 10.0;
      }
      list.push_back(std::move(j));
    }
    ordered_json doc;
    doc["stations"] = std::move(list);
    return doc.dump(2) + "\n";
  }
  std::string out;
  for (const Listed& l : stations) {
    const Station& s = *l.station;
    out += s.list + " #" + std::to_string(s.position) + "  " + s.name + "  (" + s.type;
    if (l.reference != nullptr && l.reference != l.station) out += " of " + l.reference->name;
    out += ")";
    if (s.latitude && s.longitude) out += "  " + positionText(*s.latitude, *s.longitude);
    if (!s.zone.empty()) out += "  " + s.zone;
    if (!s.datum.empty()) out += "  " + s.datum;
    out += "  id " + s.sourceId;
    if (distances) out += "  " + fixed(l.distanceKm, 1) + " km, " + fixed(l.distanceKm / 1.852, 1) + " nmi";
    out += "\n";
  }
  return out;
}

}  // namespace zorval::tides
