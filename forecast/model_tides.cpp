#include "forecast/model_tides.h"

#include <algorithm>
#include <cmath>

#include "forecast/dates.h"
#include "forecast/formats/tide_formats.h"  // hundredths, rounded
#include "forecast/formats/time_text.h"
#include "model/coefficient.h"
#include "forecast/current_query.h"
#include "forecast/local_time.h"

namespace zorval::tides {
namespace {

using model::TideEvent;
using model::TideEventKind;

ModelStation fromFile(model::StationFile file, const std::string& path) {
  if (file.kind != "tide") throw Failure(path + ": a " + file.kind + " station; predict and at give tides");
  ModelStation s;
  s.name = file.name;
  s.id = file.id.empty() ? "harmonics" : file.id;
  s.zone = file.timezone;
  s.latitude = file.latitude;
  s.longitude = file.longitude;
  s.tide.station = std::move(file);
  return s;
}

model::StationFile readOrFail(const std::string& path) {
  model::StationRead read = model::readStationFile(path);
  if (!read.station) throw Failure(read.error);
  return *read.station;
}

// A catalogue's station file, which must be the station its row names.
model::StationFile readCatalogueFile(const std::string& path, const std::string& sourceId) {
  model::StationFile file = readOrFail(path);
  requireStationId(file, sourceId, path);
  return file;
}

std::vector<LevelStretch> stretches(const std::vector<TideEvent>& crossings) {
  std::vector<LevelStretch> out;
  for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
    out.push_back({crossings[k].time, crossings[k + 1].time, crossings[k].kind == TideEventKind::falling, crossings[k].uid});
  }
  return out;
}

}  // namespace

ModelStation loadModelStation(Catalogue& catalogue, const Station& station) {
  if (!station.kind.empty() && station.kind != "tide") {
    throw Failure(station.name + " is a " + station.kind + " station; predict and at give tides");
  }
  const std::string path = catalogue.stationFilePath(station).string();
  ModelStation s = fromFile(readCatalogueFile(path, station.sourceId), path);
  s.name = station.name;
  if (!station.zone.empty()) s.zone = station.zone;
  if (s.tide.station.offsets) {
    const Station* reference = catalogue.byId(s.tide.station.offsets->reference);
    s.tide.reference = readCatalogueFile(catalogue.stationFilePath(*reference).string(), reference->sourceId);
  }
  // The French Atlantic and Channel coasts take Brest's tide coefficient (model/coefficient.h);
  // a catalogue without Brest gives none.
  if (model::usesBrestCoefficient(s.tide.station)) {
    try {
      const Station* brest = catalogue.byId(model::kCoefficientStationId);
      s.tide.coefficientReference = brest->sourceId == s.tide.station.id
                                        ? s.tide.station
                                        : readCatalogueFile(catalogue.stationFilePath(*brest).string(), brest->sourceId);
    } catch (const Failure&) {
    }
  }
  s.listed = station;
  if (const Station* reference = catalogue.reference(station)) s.listedReference = *reference;
  return s;
}

ModelStation loadHarmonicsFile(const std::string& path) {
  ModelStation s = fromFile(readOrFail(path), path);
  if (s.tide.station.offsets) throw Failure(path + ": a subordinate station; --harmonics takes a station with its own constants");
  if (s.tide.station.harmonics.terms.empty()) throw Failure(path + ": no constituent with an amplitude");
  return s;
}

ModelStation nearestModelStation(Catalogue& catalogue, double latitude, double longitude) {
  for (const auto& [station, km] : catalogue.nearest(latitude, longitude, 50)) {
    if (station->file.empty() || (!station->kind.empty() && station->kind != "tide")) continue;
    ModelStation s = loadModelStation(catalogue, *station);
    s.distanceKm = km;
    return s;
  }
  throw Failure("no tide station with a model file near " + hundredths(latitude) + ", " + hundredths(longitude));
}

std::vector<int> shownOffsets(const ModelStation& s, ModelTime time, const std::vector<double>& instants) {
  if (time == ModelTime::utc) return std::vector<int>(instants.size(), 0);
  if (s.zone.empty()) throw Failure("no time zone is known for " + s.name + "; use --time utc");
  std::vector<long long> minutes;
  minutes.reserve(instants.size());
  for (double t : instants) minutes.push_back(roundedMinutes(t));
  if (time == ModelTime::local) return zoneOffsets(s.zone, minutes);
  // Standard time: the lesser of the zone's offsets in mid-January and mid-July of each year
  // (the UTC year of the instant), found once for each year the instants come to in turn.
  std::vector<int> out;
  out.reserve(instants.size());
  long long yearBegin = 0, yearEnd = 0;  // minutes since 1970 of the year found last, [begin, end)
  int standard = 0;
  for (long long m : minutes) {
    if (m < yearBegin || m >= yearEnd) {
      int year = 0, month = 0, day = 0;
      civilFromDays(dayOfMinutes(m), year, month, day);
      yearBegin = daysFromCivil(year, 1, 1) * 1440;
      yearEnd = daysFromCivil(year + 1, 1, 1) * 1440;
      const long long jan = daysFromCivil(year, 1, 15) * 1440, jul = daysFromCivil(year, 7, 15) * 1440;
      const std::vector<int> both = zoneOffsets(s.zone, {jan, jul});
      standard = std::min(both[0], both[1]);
    }
    out.push_back(standard);
  }
  return out;
}

namespace {

// The offset of the shown clock at an instant (minutes east of UTC).
int offsetAt(const ModelStation& s, ModelTime time, double instant) { return shownOffsets(s, time, {instant})[0]; }

// The instants a reading of the shown clock (a wall time, seconds since 1970 as if UTC) names,
// in time order with their offsets: one; two in the hour a clock repeats; none in the hour it
// skips. (The offsets a day before and a day after hold on either side of any change near it.)
std::vector<std::pair<double, int>> readingsOf(const ModelStation& s, ModelTime time, double wall) {
  std::vector<std::pair<double, int>> out;
  const int before = offsetAt(s, time, wall - 86400.0), after = offsetAt(s, time, wall + 86400.0);
  for (const int offset : {before, after}) {
    const double t = wall - offset * 60.0;
    if (offsetAt(s, time, t) == offset && (out.empty() || out.back().first != t)) out.emplace_back(t, offset);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The first instant of the clock's change in a skipped hour holding `wall`: the minute its offset
// becomes the later one.
double changeInGap(const ModelStation& s, ModelTime time, double wall) {
  const int before = offsetAt(s, time, wall - 86400.0), after = offsetAt(s, time, wall + 86400.0);
  long long lo = static_cast<long long>(std::floor((wall - after * 60.0) / 60.0));  // offset `before` here
  long long hi = static_cast<long long>(std::ceil((wall - before * 60.0) / 60.0));  // `after` here
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    (offsetAt(s, time, static_cast<double>(mid) * 60.0) == after ? hi : lo) = mid;
  }
  return static_cast<double>(hi) * 60.0;
}

// "2027-03-14T02:30" of a wall time, and of an instant at an offset "2027-03-14T02:30-08:00".
std::string wallText(double wall) {
  std::string out;
  const auto minutes = static_cast<long long>(std::floor(wall / 60.0));
  appendDate(out, dayOfMinutes(minutes));
  const int ofDay = static_cast<int>(minutes - dayOfMinutes(minutes) * 1440);  // 0 to 1439
  const char clock[] = {'T', static_cast<char>('0' + ofDay / 600), static_cast<char>('0' + ofDay / 60 % 10), ':',
                        static_cast<char>('0' + ofDay % 60 / 10), static_cast<char>('0' + ofDay % 10)};
  return out.append(clock, sizeof clock);
}

// The instant of a wall time that must name one: the first instant of the change in a skipped
// hour, the first reading of a repeated one.
double firstInstantOf(const ModelStation& s, ModelTime time, double wall) {
  const std::vector<std::pair<double, int>> r = readingsOf(s, time, wall);
  return r.empty() ? changeInGap(s, time, wall) : r.front().first;
}

// A zone suffix of ISO 8601 after the clock: "Z", "+01:00", "+0100" or "+01" (minutes east), or
// nullopt when `text` is not one.
// A blank in place of the '+' is taken as one: a query string's '+' arrives as a blank unless
// it is escaped as %2B.
std::optional<int> zoneSuffix(const std::string& text) {
  if (text == "Z" || text == "z") return 0;
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-' && text[0] != ' ')) return std::nullopt;
  const auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  int hours = 0, minutes = 0;
  if (!digit(1) || !digit(2)) return std::nullopt;
  hours = (text[1] - '0') * 10 + (text[2] - '0');
  if (text.size() == 6 && text[3] == ':' && digit(4) && digit(5)) {
    minutes = (text[4] - '0') * 10 + (text[5] - '0');
  } else if (text.size() == 5 && digit(3) && digit(4)) {
    minutes = (text[3] - '0') * 10 + (text[4] - '0');
  } else if (text.size() != 3) {
    return std::nullopt;
  }
  if (hours > 18 || minutes > 59) return std::nullopt;
  return (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

}  // namespace

double parseInstant(const std::string& text, const std::string& option, const ModelStation& s, ModelTime time,
                    bool* dateOnly) {
  const std::string date = text.substr(0, std::min<std::size_t>(10, text.size()));
  const std::int64_t day = parseDate(date, option);
  int hour = 0, minute = 0, second = 0;
  std::optional<int> zone;  // minutes east, when the text gives its offset
  const bool withTime = text.size() > 10;
  if (withTime) {
    const std::string clock = text.substr(11);
    bool ok = text[10] == 'T' || text[10] == 't' || text[10] == ' ';
    // HH:MM or HH:MM:SS, then nothing, Z or an offset.
    const auto two = [&](std::size_t at, int& out) {
      if (at + 2 > clock.size() || clock[at] < '0' || clock[at] > '9' || clock[at + 1] < '0' || clock[at + 1] > '9') return false;
      out = (clock[at] - '0') * 10 + (clock[at + 1] - '0');
      return true;
    };
    std::size_t end = 5;
    ok = ok && two(0, hour) && clock.size() >= 5 && clock[2] == ':' && two(3, minute);
    if (ok && clock.size() >= 8 && clock[5] == ':') {
      ok = two(6, second);
      end = 8;
    }
    if (ok && clock.size() > end) {
      zone = zoneSuffix(clock.substr(end));
      ok = zone.has_value();
    }
    ok = ok && hour < 24 && minute < 60 && second < 60;
    if (!ok) {
      throw Failure(option + " must be YYYY-MM-DD, or YYYY-MM-DDTHH:MM or HH:MM:SS in the shown time or with Z or an "
                             "offset (2027-03-01T12:00Z, 2027-03-01T12:00:30+01:00), not \"" + text + "\"");
    }
  }
  if (dateOnly) *dateOnly = !withTime;
  const double shown = static_cast<double>(day) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
  if (zone) return shown - *zone * 60.0;
  if (time == ModelTime::utc) return shown;
  // A date alone is the first instant of that day of the shown clock (a midnight the clock
  // skips: its change; one it repeats: the first).
  if (!withTime) return firstInstantOf(s, time, shown);
  const std::vector<std::pair<double, int>> readings = readingsOf(s, time, shown);
  if (readings.size() == 1) return readings.front().first;
  // A local time that names no instant or two: refused, naming the readings.
  const int before = offsetAt(s, time, shown - 86400.0), after = offsetAt(s, time, shown + 86400.0);
  const std::string wall = wallText(shown);
  const std::string asBefore = wall + offsetText(before), asAfter = wall + offsetText(after);
  if (readings.empty()) {
    throw Failure(option + " " + text + " is not a time of " + s.zone + ": the clocks skip it (from " +
                  offsetText(before) + " to " + offsetText(after) + "); give " + asBefore + " (" +
                  wallText(shown - before * 60.0 + after * 60.0).substr(11) + " local) or " + asAfter + " (" +
                  wallText(shown - after * 60.0 + before * 60.0).substr(11) + " local)");
  }
  throw Failure(option + " " + text + " is twice in " + s.zone + ": the clocks repeat it (from " + offsetText(before) +
                " to " + offsetText(after) + "); give " + asBefore + " (the first) or " + asAfter + " (the second)");
}

double afterShownDays(const ModelStation& s, ModelTime time, double from, int days) {
  if (time == ModelTime::utc) return from + days * 86400.0;
  const double wall = from + offsetAt(s, time, from) * 60.0;
  return firstInstantOf(s, time, wall + days * 86400.0);
}

std::vector<std::pair<long long, long long>> repeatedMinutes(const ModelStation& s, ModelTime time, double from,
                                                             double to) {
  std::vector<std::pair<long long, long long>> out;
  if (time != ModelTime::local || s.zone.empty() || !(to > from)) return out;
  // The offset every 6 hours (no zone changes twice within that), a day beyond either end.
  std::vector<long long> minutes;
  for (double t = from - 86400.0; t < to + 86400.0 + 21600.0; t += 21600.0) minutes.push_back(roundedMinutes(t));
  const std::vector<int> offsets = zoneOffsets(s.zone, minutes);
  for (std::size_t k = 1; k < offsets.size(); ++k) {
    if (offsets[k] >= offsets[k - 1]) continue;
    // The clocks go back here: the minute of the change, then the readings twice over.
    long long lo = minutes[k - 1], hi = minutes[k];
    while (hi - lo > 1) {
      const long long mid = lo + (hi - lo) / 2;
      (zoneOffsets(s.zone, {mid})[0] == offsets[k] ? hi : lo) = mid;
    }
    const long long back = offsets[k - 1] - offsets[k];
    out.emplace_back(hi - back, hi + back);
  }
  return out;
}

void requireRangeInYears(const ModelStation& s, ModelTime time, double to) {
  const double end = static_cast<double>(daysFromCivil(kLastYear + 1, 1, 1)) * 86400.0;
  // The shown time of the range's last moment (its end is not in it).
  if (to + shownOffsets(s, time, {to})[0] * 60.0 > end) {
    throw Failure("the range ends after the year " + std::to_string(kLastYear));
  }
}

TideAnswer tideAnswer(const ModelStation& s, const ModelPredictQuery& q, bool uids) {
  // An event belongs to the range by its shown minute: one at 23:59:36 shows as 00:00 and falls in
  // the day that begins then, in exactly one of two ranges that meet there.
  model::TideRequest request;
  request.from = q.from - 30.0;
  request.to = q.to + 30.0;
  if (q.intervalMinutes) {
    // Heights at steps from the range's first instant exactly.
    request.from = q.from;
    request.to = q.to;
  }
  request.datum = q.datum;
  request.units = q.units;
  request.level = q.level;
  request.stepMinutes = q.intervalMinutes;
  request.extremes = !q.intervalMinutes;
  request.uids = uids;
  model::TideQueryError error;
  std::optional<model::TidePrediction> p = model::predictTides(s.tide, request, error);
  if (!p) throw Failure(error.message);
  auto shownInRange = [&](const TideEvent& e) {
    const double shown = static_cast<double>(roundedMinutes(e.time)) * 60.0;
    return shown >= q.from && shown < q.to;
  };
  std::erase_if(p->extremes, [&](const TideEvent& e) { return !shownInRange(e); });
  std::erase_if(p->crossings, [&](const TideEvent& e) { return !shownInRange(e); });
  std::erase_if(p->steps, [&](const auto& step) { return step.first < q.from || step.first >= q.to; });
  std::vector<TideEvent> events;
  for (const TideEvent& e : p->extremes) {
    if (q.only == "high" && e.kind != TideEventKind::high) continue;
    if (q.only == "low" && e.kind != TideEventKind::low) continue;
    if (q.below && !(rounded(e.height) < *q.below)) continue;
    if (q.above && !(rounded(e.height) > *q.above)) continue;
    if (q.coefficientAbove && !(e.coefficient && *e.coefficient >= *q.coefficientAbove)) continue;
    events.push_back(e);
  }
  // The sky (sky_events.h): --daylight keeps the highs and lows, crossings and stretches in the
  // light; --sun and --moon add their events.
  const SkyOfRange sky = skyOfRange(q.sky, s.latitude, s.longitude, q.from, q.to);
  std::vector<LevelStretch> windows = stretches(p->crossings);
  std::erase_if(events, [&](const TideEvent& e) { return !inDaylight(sky, e.time); });
  std::erase_if(windows, [&](const LevelStretch& w) { return !overlapsDaylight(sky, w.start, w.end); });
  std::erase_if(p->crossings, [&](const TideEvent& e) { return !inDaylight(sky, e.time); });
  const auto markTime = [](const SkyMark& m) { return static_cast<double>(m.utcMinutes) * 60.0; };
  const std::vector<LevelStretch> spans = std::move(windows);
  // The offsets of every time the answer shows, from one pass over the zone, list after list.
  std::vector<double> instants;
  instants.reserve(events.size() + p->crossings.size() + p->steps.size() + sky.marks.size() + 2 * spans.size() + 1);
  for (const TideEvent& e : events) instants.push_back(e.time);
  for (const TideEvent& e : p->crossings) instants.push_back(e.time);
  for (const auto& step : p->steps) instants.push_back(step.first);
  for (const SkyMark& m : sky.marks) instants.push_back(markTime(m));
  for (const LevelStretch& span : spans) instants.push_back(span.start);
  for (const LevelStretch& span : spans) instants.push_back(span.end);
  instants.push_back(q.from);
  const std::vector<int> offsets = shownOffsets(s, q.time, instants);
  const int standard = offsets.back();
  auto taken = offsets.begin();
  const auto take = [&](std::size_t count) {
    const std::vector<int> part(taken, taken + static_cast<std::ptrdiff_t>(count));
    taken += static_cast<std::ptrdiff_t>(count);
    return part;
  };
  const std::vector<int> eventOffsets = take(events.size());
  const std::vector<int> crossingOffsets = take(p->crossings.size());
  const std::vector<int> stepOffsets = take(p->steps.size());
  const std::vector<int> markOffsets = take(sky.marks.size());
  const std::vector<int> startOffsets = take(spans.size());
  const std::vector<int> endOffsets = take(spans.size());
  TideAnswer answer;
  answer.frame = std::move(p->frame);
  answer.events = std::move(events);
  answer.crossings = std::move(p->crossings);
  answer.steps = std::move(p->steps);
  answer.marks = sky.marks;
  answer.spans = spans;
  answer.eventOffsets = eventOffsets;
  answer.crossingOffsets = crossingOffsets;
  answer.stepOffsets = stepOffsets;
  answer.markOffsets = markOffsets;
  answer.startOffsets = startOffsets;
  answer.endOffsets = endOffsets;
  answer.standard = standard;
  return answer;
}

TideNowAnswer tideNowAnswer(const ModelStation& s, double time, const std::string& datum, model::Units units,
                            ModelTime timeMode) {
  model::TideQueryError error;
  std::optional<model::TideNow> now = model::tideAt(s.tide, time, datum, units, error);
  if (!now) throw Failure(error.message);
  TideNowAnswer answer;
  answer.time = time;
  answer.offset = shownOffsets(s, timeMode, {time})[0];
  const auto offsetOf = [&](const std::optional<TideEvent>& e) { return e ? shownOffsets(s, timeMode, {e->time})[0] : 0; };
  answer.previousLowOffset = offsetOf(now->previousLow);
  answer.previousHighOffset = offsetOf(now->previousHigh);
  answer.nextLowOffset = offsetOf(now->nextLow);
  answer.nextHighOffset = offsetOf(now->nextHigh);
  // The sky: the light now and the next sunrise or sunset (sky_events.h).
  answer.sky = skyNow({s.latitude, s.longitude, 0.0}, static_cast<long long>(std::floor(time)));
  if (answer.sky.next) answer.skyNextOffset = shownOffsets(s, timeMode, {answer.sky.next->utcSeconds})[0];
  answer.now = std::move(*now);
  return answer;
}

}  // namespace zorval::tides
