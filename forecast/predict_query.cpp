/*
 * Builds the record of one table-method prediction in a fixed order. The station is found, its
 * constants text is checked line by line before a Predictor is made from it, the range is
 * predicted, the filters drop tides, and applySky then works on what is left. The shown offsets
 * come after that, because they pair with the events by index. A request that cannot be answered
 * ends in a Failure whose text is meant for the user.
 */
#include "forecast/predict_query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "forecast/local_time.h"

namespace zorval::tides {
namespace {

const char* unitText(bool metres) { return metres ? "m" : "ft"; }

std::string numberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// True when the item (blanks around it allowed) is one finite number.
bool isNumber(std::string_view item) {
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  // std::from_chars takes a minus sign but not a plus.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  // The number must fill the whole item, so "1.5x" fails; std::from_chars also reads "inf" and
  // "nan", which the last test refuses.
  return !item.empty() && error == std::errc() && stop == item.data() + item.size() && std::isfinite(value);
}

// The shown UTC offset of each event, for the time mode.
std::vector<int> shownOffsets(const PredictionOutput& prediction) {
  if (prediction.time == ModelTime::utc) return std::vector<int>(prediction.events.size(), 0);
  if (prediction.time == ModelTime::station) {
    return std::vector<int>(prediction.events.size(), prediction.standardMinutesEast);
  }
  // Only local time needs the named zone; the two modes above work without it.
  if (prediction.station->zone.empty()) {
    throw Failure("the catalogue gives no time zone for " + prediction.station->name +
                  "; use --time station or --time utc");
  }
  std::vector<long long> instants;
  instants.reserve(prediction.events.size());
  for (const Event& e : prediction.events) instants.push_back(e.utcMinutes);
  return zoneOffsets(prediction.station->zone, instants);
}

}  // namespace

std::string constantsLineProblem(const std::string& text) {
  std::size_t at = 0;
  int line = 0;
  std::size_t blankAfter = 0;  // the first of the blank lines seen since the last line of numbers
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view content(text.data() + at, end - at);
    // One CR before the line feed is a CRLF ending and is dropped; a CR still there afterwards is
    // refused.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    ++line;
    at = end + 1;
    if (content.find('\r') != std::string_view::npos) return "line " + std::to_string(line) + " ends in CR alone";
    if (content.find_first_not_of(' ') == std::string_view::npos) {
      if (blankAfter == 0) blankAfter = static_cast<std::size_t>(line);
      continue;
    }
    if (blankAfter != 0) return "line " + std::to_string(blankAfter) + " is blank";
    const std::size_t comma = content.find(',');
    // Exactly one comma, with a finite number on each side.
    const bool two = comma != std::string_view::npos && content.find(',', comma + 1) == std::string_view::npos &&
                     isNumber(content.substr(0, comma)) && isNumber(content.substr(comma + 1));
    if (!two) {
      return "line " + std::to_string(line) + " (\"" + std::string(content.substr(0, 40)) + "\") is not two numbers" +
             (line == 1 ? " (the mean level and the second value)" : " (an amplitude and a phase)");
    }
  }
  if (line == 0) return "it is empty";
  if (blankAfter == 1) return "line 1 is blank";  // blank lines only: no mean level
  return {};
}

PredictionOutput predictTides(Catalogue& catalogue, const PredictQuery& query) {
  // Equal limits are refused too, since both comparisons in the filter are strict.
  if (query.below && query.above && *query.below <= *query.above) {
    throw Failure("--below " + numberText(*query.below) + " and --above " + numberText(*query.above) +
                  " keep nothing: no height is below the one and above the other");
  }
  const Station* station = nullptr;
  if (!query.sourceId.empty()) {
    station = catalogue.byId(query.sourceId);
  } else {
    std::vector<const Station*> ambiguous;
    try {
      station = catalogue.resolve(query.station, ambiguous);
    } catch (const Failure& failure) {
      // Without candidates the failure is not about ambiguity and passes on unchanged.
      if (ambiguous.empty()) throw;
      throw AmbiguousStation(failure.what(), ambiguous);
    }
  }

  PredictionOutput prediction;
  prediction.station = station;
  prediction.reference = catalogue.reference(*station);
  prediction.details = catalogue.details(*station);
  // The catalogue's zone counts west as positive and the record counts east: 500 hundredths are
  // 300 minutes west, stored as -300.
  prediction.standardMinutesEast = -zoneMinutesWest(prediction.details.timeZoneHundredths);
  prediction.firstDay = query.firstDay;
  prediction.dayCount = query.dayCount;
  prediction.metres = query.metres;
  prediction.time = query.time;

  const std::string text = catalogue.constantsText(*station);
  std::string problem = constantsLineProblem(text);
  std::unique_ptr<Predictor> predictor;
  // The parser sees only text that passed the line check, and its own complaint lands in the same
  // string for the message below.
  if (problem.empty()) predictor = Predictor::fromConstantsText(text, &problem);
  if (!predictor) {
    throw Failure(catalogue.constantsPath(*station).string() + ": " +
                  (problem.empty() ? std::string("its constants cannot be read") : problem));
  }

  RangeRequest request;
  request.firstDay = query.firstDay;
  request.dayCount = query.dayCount;
  request.metres = query.metres;
  request.moon = query.moon;
  request.timeZoneHundredths = prediction.details.timeZoneHundredths;
  request.corrections = prediction.details.corrections;
  std::vector<Event> events = predictRange(*predictor, request);

  const bool heightFilter = query.below || query.above;
  const auto keep = [&](const Event& e) {
    // Moon phases are not tides and stay whatever the filters say.
    if (!isTide(e.type)) return true;
    if (query.only == Only::high && e.type != EventType::high) return false;
    if (query.only == Only::low && e.type != EventType::low) return false;
    // A missing height cannot be compared, so such a tide goes as soon as either limit is set.
    if (heightFilter && e.heightMissing) return false;
    // A tide exactly at the limit is dropped: 35 tenths are 3.5, which is not below 3.5.
    if (query.below && !(e.heightTenths / 10.0 < *query.below)) return false;
    if (query.above && !(e.heightTenths / 10.0 > *query.above)) return false;
    return true;
  };
  events.erase(std::remove_if(events.begin(), events.end(), [&](const Event& e) { return !keep(e); }), events.end());
  applySky(query.sky, station->latitude.value_or(prediction.details.latitude),
           station->longitude.value_or(prediction.details.longitude), query.firstDay, query.dayCount,
           prediction.standardMinutesEast, events);
  prediction.events = std::move(events);
  // Reads the events stored just above, so it must follow every step that adds or removes one.
  prediction.offsets = shownOffsets(prediction);
  prediction.stampUtcSeconds = static_cast<long long>(std::time(nullptr));
  if (query.only != Only::both || heightFilter) {
    prediction.filters = query.only == Only::both ? "high and low waters"
                         : query.only == Only::high ? "high waters"
                                                    : "low waters";
    const std::string unit = unitText(query.metres);
    if (query.below) prediction.filters += " below " + numberText(*query.below) + " " + unit;
    if (query.above) prediction.filters += std::string(query.below ? " and" : "") + " above " + numberText(*query.above) + " " + unit;
  }
  if (query.sky.daylight) {
    prediction.filters = (prediction.filters.empty() ? std::string("high and low waters") : prediction.filters) + " " +
                         daylightText(query.sky);
  }
  return prediction;
}

}  // namespace zorval::tides
