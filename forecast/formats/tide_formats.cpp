#include "forecast/formats/tide_formats.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "forecast/formats/icalendar.h"
#include "forecast/formats/time_text.h"

namespace zorval::tides {
namespace {

using nlohmann::ordered_json;
using model::TideEvent;
using model::TideEventKind;

// Rows of a long answer written into a block of characters that goes to the answer when it
// is full: one append for dozens of rows rather than one a row. The block is small (2 KiB,
// about 60 rows of heights): it stays in the first-level cache, and the C library copies a
// block of that size with vector moves (larger ones with a string instruction that counts as
// one instruction a byte in an instruction count).
class RowBlock {
 public:
  // rowRoom: the most characters a row takes.
  RowBlock(std::string& out, std::size_t rowRoom)
      : out_(out), rowRoom_(rowRoom), block_(std::max<std::size_t>(2048, 4 * rowRoom)) {}
  ~RowBlock() { flush(); }
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;

  // Where the next row goes, with room for rowRoom characters.
  char* row() {
    if (block_.size() - used_ < rowRoom_) flush();
    return block_.data() + used_;
  }
  // The row written ends at `end`.
  void end(const char* end) { used_ = static_cast<std::size_t>(end - block_.data()); }
  void flush() {
    out_.append(block_.data(), used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  std::size_t rowRoom_;
  std::vector<char> block_;
  std::size_t used_ = 0;
};

}  // namespace

char* writeHundredths(char* at, double value) {
  const double scaled = value * 100.0;
  if (!(std::fabs(scaled) < 9e18)) {
    const int length = std::snprintf(at, kHundredthsLength, "%.2e", value);
    return at + std::clamp(length, 0, static_cast<int>(kHundredthsLength) - 1);
  }
  // Halves away from 0, as std::llround gives them: the whole part (exact below 2^63) and
  // one more where the part left over (exact too) is half or more. std::llround costs a call
  // and more than the rest of the row's height.
  long long c = static_cast<long long>(scaled);  // toward 0
  const double rest = scaled - static_cast<double>(c);
  if (rest >= 0.5) ++c;
  if (rest <= -0.5) --c;
  const long long a = c < 0 ? -c : c;
  if (c < 0) *at++ = '-';
  at = std::to_chars(at, at + 24, a / 100).ptr;
  *at++ = '.';
  return writeTwo(at, static_cast<int>(a % 100));
}

std::string hundredths(double value) {
  char text[kHundredthsLength];
  return std::string(text, writeHundredths(text, value));
}

double rounded(double value) { return std::round(value * 100.0) / 100.0 + 0.0; }

namespace {

std::string fixedOne(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}


std::string unitName(const model::TideFrame& f) { return f.feet ? "ft" : "m"; }

std::string timesName(const ModelStation& s, ModelTime time, int standard) {
  switch (time) {
    case ModelTime::station: return "station standard time (UTC" + offsetText(standard) + ")";
    case ModelTime::utc: return "UTC";
    case ModelTime::local: return "local time of " + s.zone + ", daylight saving time included";
  }
  return "";
}

std::string heading(const ModelStation& s, const model::TideFrame& f, ModelTime time, int standard) {
  char position[64];
  std::snprintf(position, sizeof position, "%.4f %c, %.4f %c", std::fabs(s.latitude), s.latitude < 0 ? 'S' : 'N',
                std::fabs(s.longitude), s.longitude < 0 ? 'W' : 'E');
  std::string out = s.name + " (" + s.id + "), " + position;
  if (s.distanceKm) out += ", " + hundredths(*s.distanceKm) + " km away";
  out += "\nHeights in " + unitName(f) + " above " + f.datum + " (" + f.datum + " is " + hundredths(f.datumBelowMsl) +
         " " + unitName(f) + " below mean sea level); times in " + timesName(s, time, standard) + "\n";
  out += f.nodal == model::NodalConvention::year
             ? "Node factors held over each calendar year, as NOAA predicts (--nodal year)\n"
             : "Node factors moving continuously with the Moon's node (--nodal continuous)\n";
  return out + std::string(kNotice) + "\n\n";
}

// The station of a model's answer, as search describes it (a user's own station by what its file
// gives), with its distance when found by position.
ordered_json stationJson(const ModelStation& s) {
  ordered_json j;
  if (s.listed) {
    j = stationJson(*s.listed, s.listedReference ? &*s.listedReference : nullptr);
  } else {
    Station own;
    own.name = s.name;
    own.sourceId = s.id;
    own.kind = "tide";
    own.latitude = s.latitude;
    own.longitude = s.longitude;
    own.zone = s.zone;
    j = stationJson(own, nullptr);
  }
  if (s.distanceKm) j["distance_km"] = rounded(*s.distanceKm);
  return j;
}

// The datum the heights are above, with mean sea level above it in the units.
ordered_json datumJson(const model::TideFrame& f) {
  ordered_json datum;
  datum["name"] = f.datum;
  datum["below_msl"] = rounded(f.datumBelowMsl);
  return datum;
}

// JSON answers written as ordered_json::dump(2) writes them, byte for byte: the few values of
// a document (the station, the notice) through the library, and its long lists of flat rows
// (a year of 6-minute heights is 87,600) directly, each row's numbers in the library's number
// form and its texts quoted (escaped by the library when they need it).
class JsonDocument {
 public:
  // A value of the document's top level, as the library writes it at that depth.
  void value(const char* name, const ordered_json& value) {
    key(name);
    for (char c : value.dump(2)) {
      out_ += c;
      if (c == '\n') out_ += "  ";  // its lines one level deeper (a dump's texts hold no line end)
    }
  }
  // A list of rows at the top level: beginList, then beginRow and the row's fields for each
  // row, then endList.
  void beginList(const char* name) {
    key(name);
    out_ += '[';
    rows_ = 0;
  }
  void beginRow() {
    append(rows_++ == 0 ? std::string_view("\n    {") : std::string_view(",\n    {"));
    fields_ = 0;
  }
  // A field of the row: a text, a number as the library's serializer writes a double (null
  // when not finite, else the library's own shortest form: its detail::to_chars, which dump()
  // calls, at a fifth of the cost of a dump of a number), or a whole number. Each field is one
  // append: the string's own functions are calls, not inlined, and a row has a few.
  void text(const char* name, std::string_view text) {
    char line[kFieldRoom + 64];
    if (text.size() > 64 || !plain(text)) {
      append(std::string_view(line, static_cast<std::size_t>(field(line, name) - line)));
      append(ordered_json(std::string(text)).dump());
      return;
    }
    char* at = field(line, name);
    *at++ = '"';
    at = std::copy(text.begin(), text.end(), at);
    *at++ = '"';
    append(std::string_view(line, static_cast<std::size_t>(at - line)));
  }
  void number(const char* name, double value) {
    char line[kFieldRoom + 64];
    char* at = field(line, name);
    at = std::isfinite(value) ? nlohmann::detail::to_chars(at, at + 64, value) : std::copy_n("null", 4, at);
    append(std::string_view(line, static_cast<std::size_t>(at - line)));
  }
  void number(const char* name, long long value) {
    char line[kFieldRoom + 24];
    char* at = field(line, name);
    at = std::to_chars(at, at + 24, value).ptr;
    append(std::string_view(line, static_cast<std::size_t>(at - line)));
  }
  void endRow() { append("\n    }"); }
  void endList() { append(rows_ == 0 ? std::string_view("]") : std::string_view("\n  ]")); }
  std::string finish() { return std::move(out_) + "\n}\n"; }

 private:
  static constexpr std::size_t kFieldRoom = 32;  // ",\n      \"" and a field's name (16 at most) and "\": "

  void append(std::string_view text) { out_.append(text.data(), text.size()); }
  void key(const char* name) {
    append(out_.size() == 1 ? std::string_view("\n  \"") : std::string_view(",\n  \""));
    append(name);
    append("\": ");
  }
  // Writes a field's beginning, its name and colon, at `at`; returns the end.
  char* field(char* at, const char* name) {
    const std::string_view before = fields_++ == 0 ? std::string_view("\n      \"") : std::string_view(",\n      \"");
    const std::string_view named(name);
    assert(named.size() <= 16);
    at = std::copy(before.begin(), before.end(), at);
    at = std::copy(named.begin(), named.end(), at);
    return std::copy_n("\": ", 3, at);
  }
  // A text the library writes as it is, quoted: printable ASCII without quote or backslash.
  static bool plain(std::string_view text) {
    bool plain = true;
    for (char c : text) plain &= c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    return plain;
  }

  std::string out_ = "{";
  std::size_t rows_ = 0, fields_ = 0;
};

// A row of an answer's list of events in time order: the list it comes from, its place there.
enum class RowOf { event, crossing, mark };
struct Row {
  double time = 0.0;  // seconds since 1970 UTC
  RowOf of = RowOf::event;
  std::size_t index = 0;
};

std::string durationText(double seconds) {
  const long long minutes = static_cast<long long>(std::llround(seconds / 60.0));
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace

std::string tideAnswerText(const ModelStation& s, const ModelPredictQuery& q, const TideAnswer& answer, Format format,
                           long long stamp) {
  const TideAnswer* p = &answer;
  const TideAnswer& sky = answer;  // its marks
  const std::vector<TideEvent>& events = answer.events;
  const std::vector<LevelStretch>& spans = answer.spans;
  const std::vector<int>& eventOffsets = answer.eventOffsets;
  const std::vector<int>& crossingOffsets = answer.crossingOffsets;
  const std::vector<int>& stepOffsets = answer.stepOffsets;
  const std::vector<int>& markOffsets = answer.markOffsets;
  const std::vector<int>& startOffsets = answer.startOffsets;
  const std::vector<int>& endOffsets = answer.endOffsets;
  const int standard = answer.standard;
  const std::string unit = unitName(answer.frame);
  const auto markTime = [](const SkyMark& m) { return static_cast<double>(m.utcMinutes) * 60.0; };
  // The events of a list in time order: the highs and lows, the crossings (where the list
  // holds them) and the sky's marks; of one instant, in that order.
  const auto inOrder = [&](bool withCrossings) {
    std::vector<Row> rows;
    for (std::size_t k = 0; k < events.size(); ++k) rows.push_back({events[k].time, RowOf::event, k});
    for (std::size_t k = 0; withCrossings && k < p->crossings.size(); ++k) rows.push_back({p->crossings[k].time, RowOf::crossing, k});
    for (std::size_t k = 0; k < sky.marks.size(); ++k) rows.push_back({markTime(sky.marks[k]), RowOf::mark, k});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.time < b.time; });
    return rows;
  };

  if (format == Format::text) {
    std::string out = heading(s, p->frame, q.time, standard);
    TimeWriter time(false, repeatedMinutes(s, q.time, q.from, q.to));
    const std::string tail = " " + unit + "\n";  // of a row with a height
    std::string line(kTimeLength + kHundredthsLength + 16 + tail.size(), ' ');  // a row's room
    if (!q.intervalMinutes) {
      const std::vector<Row> rows = inOrder(false);
      out.reserve(out.size() + rows.size() * 40);
      for (const Row& row : rows) {
        if (row.of == RowOf::mark) {
          time.append(out, row.time, markOffsets[row.index]);
          out += "  ";
          out += skyKindName(sky.marks[row.index].kind);
          out += '\n';
          continue;
        }
        // "2027-01-01 Fri 00:46  high   +8.30 ft": the height signed, right-aligned in 8.
        const TideEvent& e = events[row.index];
        char height[kHundredthsLength + 1];
        char* heightEnd = height;
        if (e.height >= 0) *heightEnd++ = '+';
        heightEnd = writeHundredths(heightEnd, e.height);
        const auto heightLength = static_cast<std::size_t>(heightEnd - height);
        char* at = time.write(line.data(), row.time, eventOffsets[row.index]);
        at = std::copy_n(e.kind == TideEventKind::high ? "  high" : "  low ", 6, at);
        at = std::fill_n(at, heightLength < 8 ? 8 - heightLength : 0, ' ');
        at = std::copy(height, heightEnd, at);
        at = std::copy(tail.begin(), tail.end() - (e.coefficient ? 1 : 0), at);
        out.append(line.data(), static_cast<std::size_t>(at - line.data()));
        if (e.coefficient) out += "  coefficient " + std::to_string(*e.coefficient) + "\n";
      }
      if (rows.empty() && !q.level) out += "(no events)\n";
    }
    if (q.level) {
      out += "\nThe water crosses " + hundredths(*q.level) + " " + unit + ":\n";
      for (std::size_t k = 0; k < p->crossings.size(); ++k) {
        time.append(out, p->crossings[k].time, crossingOffsets[k]);
        out += "  ";
        out += model::kindName(p->crossings[k].kind);
        out += '\n';
      }
      if (p->crossings.empty()) out += "(never in this range)\n";
      for (std::size_t k = 0; k < spans.size(); ++k) {
        out += spans[k].below ? "below from " : "above from ";
        time.append(out, spans[k].start, startOffsets[k]);
        out += " to ";
        time.append(out, spans[k].end, endOffsets[k]);
        out += "  (" + durationText(spans[k].end - spans[k].start) + ")\n";
      }
    }
    if (q.intervalMinutes) {
      out.reserve(out.size() + p->steps.size() * (26 + tail.size()));
      RowBlock block(out, kTimeLength + 2 + kHundredthsLength + tail.size());
      for (std::size_t k = 0; k < p->steps.size(); ++k) {
        char* at = time.write(block.row(), p->steps[k].first, stepOffsets[k]);
        at = std::copy_n("  ", 2, at);
        at = writeHundredths(at, p->steps[k].second);
        std::memcpy(at, tail.data(), tail.size());
        block.end(at + tail.size());
      }
    }
    return out;
  }
  if (format == Format::csv) {
    TimeWriter time(true);
    const std::string tail = "," + unit + "," + p->frame.datum + "\r\n";  // of a row with a height
    std::string line(kTimeLength + kHundredthsLength + 16 + tail.size(), ' ');  // a row's room
    std::string out;
    if (q.intervalMinutes) {
      out = "time,height,unit,datum\r\n";
      out.reserve(p->steps.size() * (28 + tail.size()) + 32);
      {
        RowBlock block(out, kTimeLength + 1 + kHundredthsLength + tail.size());
        for (std::size_t k = 0; k < p->steps.size(); ++k) {
          char* at = time.write(block.row(), p->steps[k].first, stepOffsets[k]);
          *at++ = ',';
          at = writeHundredths(at, p->steps[k].second);
          std::memcpy(at, tail.data(), tail.size());
          block.end(at + tail.size());
        }
      }
      return out;
    }
    // The French Atlantic and Channel coasts' rows end with the high water's tide coefficient.
    const bool coefficients = s.tide.coefficientReference.has_value();
    out = coefficients ? "time,type,height,unit,datum,coefficient\r\n" : "time,type,height,unit,datum\r\n";
    const std::vector<Row> rows = inOrder(true);
    out.reserve(rows.size() * (48 + p->frame.datum.size()) + 32);
    for (const Row& row : rows) {
      if (row.of == RowOf::mark) {
        time.append(out, row.time, markOffsets[row.index]);
        out += ',';
        out += skyKindName(sky.marks[row.index].kind);
        out += coefficients ? ",,,,\r\n" : ",,,\r\n";
        continue;
      }
      const bool event = row.of == RowOf::event;
      const TideEvent& e = event ? events[row.index] : p->crossings[row.index];
      char* at = time.write(line.data(), row.time, event ? eventOffsets[row.index] : crossingOffsets[row.index]);
      *at++ = ',';
      const char* kind = model::kindName(e.kind);  // at most 7 letters
      at = std::copy(kind, kind + std::strlen(kind), at);
      *at++ = ',';
      at = writeHundredths(at, e.height);
      at = std::copy(tail.begin(), tail.end() - (coefficients ? 2 : 0), at);
      if (coefficients) {
        *at++ = ',';
        if (e.coefficient) at = std::to_chars(at, at + 8, *e.coefficient).ptr;
        at = std::copy_n("\r\n", 2, at);
      }
      out.append(line.data(), static_cast<std::size_t>(at - line.data()));
    }
    return out;
  }
  if (format == Format::json) {
    JsonDocument j;
    j.value("station", stationJson(s));
    j.value("datum", datumJson(p->frame));
    j.value("units", unitName(p->frame));
    j.value("nodal", model::nodalName(p->frame.nodal));
    j.value("notice", kNotice);
    TimeWriter time(true);
    char text[kTimeLength];
    const auto timeOf = [&](double seconds, int offset) {
      return std::string_view(text, static_cast<std::size_t>(time.write(text, seconds, offset) - text));
    };
    if (!q.intervalMinutes) {
      j.beginList("events");
      for (const Row& row : inOrder(false)) {
        j.beginRow();
        if (row.of == RowOf::mark) {
          j.text("time", timeOf(row.time, markOffsets[row.index]));
          j.text("type", skyKindName(sky.marks[row.index].kind));
        } else {
          const TideEvent& e = events[row.index];
          j.text("time", timeOf(e.time, eventOffsets[row.index]));
          j.text("type", model::kindName(e.kind));
          j.number("height", rounded(e.height));
          if (e.coefficient) j.number("coefficient", static_cast<long long>(*e.coefficient));
          j.text("uid", e.uid);
        }
        j.endRow();
      }
      j.endList();
    }
    if (q.level) {
      j.value("level", rounded(*q.level));
      j.beginList("crossings");
      for (std::size_t k = 0; k < p->crossings.size(); ++k) {
        j.beginRow();
        j.text("time", timeOf(p->crossings[k].time, crossingOffsets[k]));
        j.text("direction", model::kindName(p->crossings[k].kind));
        j.text("uid", p->crossings[k].uid);
        j.endRow();
      }
      j.endList();
      for (const bool below : {true, false}) {
        j.beginList(below ? "below" : "above");
        for (std::size_t k = 0; k < spans.size(); ++k) {
          if (spans[k].below != below) continue;
          j.beginRow();
          j.text("start", timeOf(spans[k].start, startOffsets[k]));
          j.text("end", timeOf(spans[k].end, endOffsets[k]));
          j.number("minutes", std::llround((spans[k].end - spans[k].start) / 60.0));
          j.endRow();
        }
        j.endList();
      }
    }
    if (q.intervalMinutes) {
      j.value("interval_minutes", *q.intervalMinutes);
      j.beginList("heights");
      for (std::size_t k = 0; k < p->steps.size(); ++k) {
        j.beginRow();
        j.text("time", timeOf(p->steps[k].first, stepOffsets[k]));
        j.number("height", rounded(p->steps[k].second));
        j.endRow();
      }
      j.endList();
    }
    return j.finish();
  }
  // iCalendar: each high and low, and each stretch below the level with its start and end.
  if (q.intervalMinutes) throw Failure("--interval gives heights at steps, not events: use --format text, csv or json");
  std::vector<CalendarEvent> calendar;
  for (const TideEvent& e : events) {
    CalendarEvent c;
    c.utcSeconds = roundedMinutes(e.time) * 60;
    c.uid = e.uid + "@zorval-tides";
    c.summary = std::string(e.kind == TideEventKind::high ? "High" : "Low") + " water " + hundredths(e.height) + " " + unit;
    c.description = s.name + ": " + c.summary + " above " + p->frame.datum + ". " + kNotice;
    calendar.push_back(c);
  }
  if (q.level) {
    for (std::size_t k = 0; k < spans.size(); ++k) {
      if (!spans[k].below) continue;
      CalendarEvent c;
      c.utcSeconds = roundedMinutes(spans[k].start) * 60;
      c.endUtcSeconds = roundedMinutes(spans[k].end) * 60;
      c.uid = spans[k].uid + "-below@zorval-tides";
      c.summary = "Below " + hundredths(*q.level) + " " + unit + " (" + durationText(spans[k].end - spans[k].start) + ")";
      c.description = s.name + ": the water is below " + hundredths(*q.level) + " " + unit + " above " + p->frame.datum + ". " + kNotice;
      calendar.push_back(c);
    }
  }
  for (const SkyMark& m : sky.marks) {
    CalendarEvent c;
    c.utcSeconds = m.utcMinutes * 60;
    std::string when = timeText(markTime(m), 0, true);  // YYYY-MM-DDTHH:MM+00:00
    std::erase_if(when, [](char ch) { return ch == '-' || ch == ':' || ch == '+'; });
    std::string id = s.id;
    std::replace(id.begin(), id.end(), '/', '-');
    std::string kind = skyKindName(m.kind);
    std::replace(kind.begin(), kind.end(), ' ', '-');  // "new moon" -> "new-moon"
    c.uid = id + "-" + kind + "-" + when.substr(0, 13) + "00Z@zorval-tides";
    c.summary = skyKindTitle(m.kind);
    c.description = s.name + ": " + c.summary + ". " + kNotice;
    calendar.push_back(c);
  }
  std::stable_sort(calendar.begin(), calendar.end(), [](const auto& a, const auto& b) { return a.utcSeconds < b.utcSeconds; });
  std::string name = "Tides: " + s.name;
  if (!q.only.empty() || q.below || q.above) {
    name += " (" + std::string(q.only.empty() ? "high and low waters" : q.only + " waters");
    if (q.below) name += " below " + hundredths(*q.below) + " " + unit;
    if (q.above) name += std::string(q.below ? " and" : "") + " above " + hundredths(*q.above) + " " + unit;
    name += ")";
  }
  if (q.level) name += " (below " + hundredths(*q.level) + " " + unit + ")";
  if (q.sky.daylight) name += " (" + daylightText(q.sky) + ")";
  return calendarText(name, calendar, stamp);
}

std::string modelPrediction(const ModelStation& s, const ModelPredictQuery& q, Format format, long long stamp) {
  // The answer's record, then its form.
  const bool uids = format == Format::json || format == Format::ics;  // the forms that show them
  return tideAnswerText(s, q, tideAnswer(s, q, uids), format, stamp);
}

std::string tideNowText(const ModelStation& s, const TideNowAnswer& answer, ModelTime timeMode, Format format) {
  const model::TideNow* now = &answer.now;
  const double time = answer.time;
  const std::string unit = unitName(now->frame);
  const int offset = answer.offset;
  const bool rising = now->ratePerHour > 0.0;
  struct Named {
    const char* name;
    const std::optional<TideEvent>* event;
    int offset;
  };
  const Named around[] = {{"previous_low", &now->previousLow, answer.previousLowOffset},
                          {"previous_high", &now->previousHigh, answer.previousHighOffset},
                          {"next_low", &now->nextLow, answer.nextLowOffset},
                          {"next_high", &now->nextHigh, answer.nextHighOffset}};
  auto minutesTo = [&](const TideEvent& e) { return static_cast<long long>(std::llround((e.time - time) / 60.0)); };
  const SkyNow& sky = answer.sky;
  if (format == Format::json) {
    ordered_json j;
    j["station"] = stationJson(s);
    j["datum"] = datumJson(now->frame);
    j["units"] = unitName(now->frame);
    j["nodal"] = model::nodalName(now->frame.nodal);
    j["time"] = timeText(time, offset, true);
    j["height"] = rounded(now->height);
    j["state"] = rising ? "rising" : "falling";
    j["rate_per_hour"] = rounded(now->ratePerHour);
    for (const Named& n : around) {
      if (!*n.event) {
        j[n.name] = nullptr;
        continue;
      }
      const TideEvent& e = **n.event;
      j[n.name] = {{"time", timeText(e.time, n.offset, true)}, {"height", rounded(e.height)}, {"minutes", minutesTo(e)}};
      if (e.coefficient) j[n.name]["coefficient"] = *e.coefficient;
    }
    // The sky: the light now and the next sunrise or sunset (sky_events.h).
    ordered_json next = nullptr;
    if (sky.next) {
      next = {{"type", skyKindName(sky.next->kind)},
              {"time", timeText(sky.next->utcSeconds, answer.skyNextOffset, true)},
              {"minutes", std::llround((sky.next->utcSeconds - time) / 60.0)}};
    }
    j["sky"] = {{"light", std::string(sky::lightName(sky.instant.light))},
                {"sun_altitude", std::round(sky.instant.sunAltitudeDegrees * 10.0) / 10.0},
                {"moon_up", sky.instant.moonUp},
                {"moon_illuminated", std::round(sky.instant.moonIlluminated * 100.0) / 100.0},
                {"moon_phase", std::string(sky::phaseName(sky.instant.phase))},
                {"next", next}};
    j["notice"] = kNotice;
    return j.dump(2) + "\n";
  }
  if (format == Format::csv) {
    std::string out = "time,height,unit,datum,state,rate_per_hour\r\n";
    return out + timeText(time, offset, true) + "," + hundredths(now->height) + "," + unit + "," + now->frame.datum + "," +
           (rising ? "rising" : "falling") + "," + hundredths(now->ratePerHour) + "\r\n";
  }
  if (format != Format::text) throw Failure("at answers in text, csv or json");
  std::string out = heading(s, now->frame, timeMode, offset);
  out += timeText(time, offset, false) + "  " + hundredths(now->height) + " " + unit + ", " + (rising ? "rising " : "falling ") +
         hundredths(std::fabs(now->ratePerHour)) + " " + unit + " an hour\n";
  for (const Named& n : around) {
    if (!*n.event) continue;
    const TideEvent& e = **n.event;
    const long long m = minutesTo(e);
    std::string label = n.name;
    std::replace(label.begin(), label.end(), '_', ' ');
    out += label + std::string(14 - label.size(), ' ') + timeText(e.time, n.offset, false) + "  " + hundredths(e.height) +
           " " + unit + "  (" + (m < 0 ? std::to_string(-m) + " min ago" : "in " + std::to_string(m) + " min") + ")" +
           (e.coefficient ? "  coefficient " + std::to_string(*e.coefficient) : std::string()) + "\n";
  }
  // The sky: day, which twilight, or night, and the next sunrise or sunset.
  std::string light(sky::lightName(sky.instant.light));
  light[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(light[0])));
  out += "sky           " + light + " (the sun " + fixedOne(sky.instant.sunAltitudeDegrees) + " degrees)";
  if (sky.next) {
    const long long m = std::llround((sky.next->utcSeconds - time) / 60.0);
    out += std::string(", next ") + skyKindName(sky.next->kind) + " " + timeText(sky.next->utcSeconds, answer.skyNextOffset, false) +
           " (in " + std::to_string(m) + " min)";
  }
  out += "; the moon " + std::string(sky.instant.moonUp ? "up" : "down") + ", " + std::string(sky::phaseName(sky.instant.phase)) +
         ", " + std::to_string(std::lround(sky.instant.moonIlluminated * 100.0)) + "% lit\n";
  return out;
}

std::string modelAt(const ModelStation& s, double time, const std::string& datum, model::Units units, ModelTime timeMode,
                    Format format) {
  return tideNowText(s, tideNowAnswer(s, time, datum, units, timeMode), timeMode, format);
}

}  // namespace zorval::tides
