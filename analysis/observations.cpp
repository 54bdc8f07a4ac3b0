// The observation readers.
//
// Formats
// - plain CSV: a header row naming the columns (or none), a time column of ISO 8601 times and a
//   height column; "," ";" or a tab between fields. A column named flag, flags, qc or quality
//   marks a row flagged where it holds anything but "", "0", "good" or "ok".
// - NOAA CSV (CO-OPS data download): "Date Time, Water Level, Sigma, ..., F, R, L, Quality"
//   (or "Date Time, Prediction"); times in the zone the download asked for (GMT unless --zone),
//   heights in its units (metres unless --units). A 1 in F (flat), R (rate of change) or L
//   (limit) flags a row.
// - UHSLC hourly CSV (fast or research delivery): "year,month,day,hour,height" in millimetres,
//   GMT, -32767 for a missing hour.
// - UTide's .asc: two columns, time as days since 1700-01-01 00:00 UTC (or a MATLAB datenum,
//   days since year 0, where it is above 500,000) and height (millimetres unless --units);
//   times rounded to the second (the file keeps seven decimals of a day, 9 ms).
#include "analysis/observations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <date/date.h>
#include <date/tz.h>
#include <exception>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string_view>

#include "datafile/errors.h"
#include "datafile/hostfile.h"

namespace zorval::analysis {
namespace {

// Seconds from 1970-01-01 back to 1700-01-01 (113,225 days before 2010-01-01 = 1,262,304,000 s),
// the origin of UTide's .asc times; and the MATLAB datenum of 1970-01-01.
constexpr double kUnixSecondsAt1700 = 1262304000.0 - 113225.0 * 86400.0;
constexpr double kDatenumAtUnixEpoch = 719529.0;
// A first column above this is a MATLAB datenum rather than days since 1700 (year 1369 in
// datenums; year 3069 in days since 1700).
constexpr double kDatenumThreshold = 500000.0;

// std::tolower is undefined for a negative value, and a plain char holding a byte above 127 may be
// one, hence the cast to unsigned char.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so that text must outlive it. Blanks go first and
// then one pair of quotes. Blanks inside the quotes stay until a second trim, which number and
// isMissing give to fields that split has already trimmed.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // The size test keeps a lone quote mark, which is both front and back, from being cut as a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// A decimal number, the whole field; nullopt otherwise.
std::optional<double> number(std::string_view field) {
  field = trim(field);
  // std::from_chars takes a minus sign but no plus, so "+0.52" would fail without this.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // Trailing text, as in "1.2m", and a value out of a double's range give nullopt. from_chars does
  // accept "nan" and "inf", so a returned value need not be finite.
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

// The markers of a missing value: empty, not-a-number words and the sentinels gauges write.
bool isMissing(std::string_view field) {
  field = trim(field);
  if (field.empty()) return true;
  const std::string word = lower(field);
  for (const char* marker : {"nan", "na", "n/a", "null", "none", "-", "missing"}) {
    if (word == marker) return true;
  }
  const std::optional<double> value = number(field);
  // Other text is not missing: heightOf then reports it as an error instead of dropping the row.
  if (!value) return false;
  if (!std::isfinite(*value)) return true;
  // The comparison is on the value, so "-9999" and "-9999.00" both match. It has to happen in the
  // file's own units, before parseObservations scales the heights: -32767 mm would become -32.767
  // m and pass as a height.
  for (double sentinel : {-99999.0, -9999.0, -32767.0, -32768.0, 99999.0}) {
    if (*value == sentinel) return true;
  }
  return false;
}

// The fields are views into `line`. A space stands for a run of blanks of any length, tabs
// included, and gives no empty fields. Another delimiter keeps empty fields so that column
// positions hold: "a,,b" gives three fields and "a," gives two.
std::vector<std::string_view> split(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  if (delimiter == ' ') {
    std::size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
      const std::size_t start = k;
      while (k < line.size() && !std::isspace(static_cast<unsigned char>(line[k]))) ++k;
      if (k > start) fields.push_back(line.substr(start, k - start));
    }
    return fields;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(delimiter, start);
    fields.push_back(trim(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return fields;
}

// ---------------------------------------------------------------------------------------
// Times
// ---------------------------------------------------------------------------------------

// The zone of times that carry none: a fixed offset or an IANA zone.
class Zone {
 public:
  // Tries the names of UTC, then an offset, then the time zone database. An early return leaves
  // zone_ null, and toUtc then works from offsetSeconds_, which stays 0 for UTC.
  explicit Zone(const std::string& name) : name_(name) {
    const std::string word = lower(trim(name));
    if (word.empty() || word == "utc" || word == "z" || word == "gmt") return;
    if (auto offset = parseOffset(word)) {
      offsetSeconds_ = *offset;
      return;
    }
    try {
      // The lookup gets the name in its own case, since IANA names are case-sensitive; the lowered
      // word serves the tests above.
      zone_ = date::locate_zone(std::string(trim(name)));
    } catch (const std::exception&) {
      throw ObservationError("unknown time zone \"" + name + "\" (give UTC, an offset such as +10:00, or an IANA name)");
    }
  }

  // UTC seconds of a wall-clock time in this zone; `ambiguous` set where the time came twice.
  double toUtc(std::int64_t wallSeconds, double fraction, bool& ambiguous) const {
    ambiguous = false;
    // Offsets count seconds east of UTC, so they are subtracted: noon at +10:00 is 43200 - 36000 =
    // 7200, or 02:00 UTC.
    if (!zone_) return static_cast<double>(wallSeconds - offsetSeconds_) + fraction;
    const date::local_seconds local{std::chrono::seconds(wallSeconds)};
    const date::local_info info = zone_->get_info(local);
    // A time skipped by the clocks has no instant, so it is refused rather than moved. The message
    // starts with a verb because isoTime puts the quoted time in front of it.
    if (info.result == date::local_info::nonexistent) {
      throw ObservationError("does not exist in " + name_ + " (the clocks went forward)");
    }
    ambiguous = info.result == date::local_info::ambiguous;
    // For a repeated hour `first` is the offset in force before the clocks go back, which gives
    // the earlier instant: 01:30 on 2010-11-07 in America/New_York uses -14400 s and becomes 05:30
    // UTC, not 06:30. For a unique time it is the one offset that applies.
    return static_cast<double>(wallSeconds - info.first.offset.count()) + fraction;
  }

  // "+10:00", "-0330", "utc+10", "+5": seconds east of UTC.
  static std::optional<std::int64_t> parseOffset(std::string_view text) {
    // Matches lower case, so callers lower the text first.
    if (text.starts_with("utc") || text.starts_with("gmt")) text.remove_prefix(3);
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    std::string digits;
    for (char c : text) {
      if (c == ':') continue;
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      digits += c;
    }
    int hours = 0, minutes = 0;
    // One or two digits are hours, four are hhmm, and other lengths are refused: "+5" gives 18000
    // and "-0330" gives -(3 * 3600 + 30 * 60) = -12600. No more than four digits reach std::stoi,
    // so it cannot overflow.
    if (digits.size() == 1 || digits.size() == 2) {
      hours = std::stoi(digits);
    } else if (digits.size() == 4) {
      hours = std::stoi(digits.substr(0, 2));
      minutes = std::stoi(digits.substr(2));
    } else {
      return std::nullopt;
    }
    if (hours > 18 || minutes > 59) return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
  }

 private:
  std::string name_;
  std::int64_t offsetSeconds_ = 0;
  const date::time_zone* zone_ = nullptr;
};

// Digits at `at` (exactly `count` of them); advances `at`.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, std::size_t count) {
  // A failed call leaves `at` where it was, since it moves after the last digit has passed.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const char c = text[at + k];
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

// An ISO 8601 time; the ambiguity flag as Zone::toUtc.
double isoTime(std::string_view text, const Zone& zone, bool& ambiguous) {
  text = trim(text);
  const std::string shown(text);
  // Builds the error without throwing it, so that `throw` stands at the point of use and control
  // plainly ends there, before an empty optional could be dereferenced.
  auto bad = [&shown](const std::string& why) { return ObservationError("\"" + shown + "\" " + why); };
  std::size_t at = 0;
  const auto year = digitsAt(text, at, 4);
  if (!year || at >= text.size() || (text[at] != '-' && text[at] != '/')) throw bad("is not an ISO 8601 time (2010-01-01T00:00)");
  // Either separator will do, but the second must match the first: 2010/01/02 passes and
  // 2010-01/02 does not.
  const char dateSeparator = text[at++];
  const auto month = digitsAt(text, at, 2);
  if (!month || at >= text.size() || text[at] != dateSeparator) throw bad("is not an ISO 8601 time (2010-01-01T00:00)");
  ++at;
  const auto day = digitsAt(text, at, 2);
  if (!day) throw bad("is not an ISO 8601 time (2010-01-01T00:00)");
  const date::year_month_day ymd{date::year{*year}, date::month{static_cast<unsigned>(*month)},
                                 date::day{static_cast<unsigned>(*day)}};
  if (!ymd.ok()) throw bad("is not a date");
  int hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  // The time of day is optional: a date alone means 00:00, and a zone may follow it directly, as
  // in "2010-01-01+10:00".
  if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
    ++at;
    const auto h = digitsAt(text, at, 2);
    if (!h || at >= text.size() || text[at] != ':') throw bad("has no time of day as hh:mm");
    ++at;
    const auto m = digitsAt(text, at, 2);
    if (!m) throw bad("has no time of day as hh:mm");
    hour = *h;
    minute = *m;
    if (at < text.size() && text[at] == ':') {
      ++at;
      const auto s = digitsAt(text, at, 2);
      if (!s) throw bad("has no seconds after its second colon");
      second = *s;
      if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        const std::size_t start = at++;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        // The added zeros make a number even where no digit follows the point: "12." gives "0.0"
        // and "12.25" gives "0.250".
        fraction = std::stod("0." + std::string(text.substr(start + 1, at - start - 1)) + "0");
      }
    }
    // These bounds also refuse 24:00 and a leap second written as :60.
    if (hour > 23 || minute > 59 || second > 59) throw bad("is not a time of day");
  }
  const std::string_view rest = trim(text.substr(at));
  // Seconds as if the clock showed UTC; the zone is taken off below. For 2010-01-01T12:00+10:00
  // this is 1262347200, and the result is 1262347200 - 36000 = 1262311200.
  const std::int64_t wall = std::chrono::duration_cast<std::chrono::seconds>(date::sys_days{ymd}.time_since_epoch()).count() +
                            hour * 3600 + minute * 60 + second;
  ambiguous = false;
  if (rest.empty()) {
    try {
      return zone.toUtc(wall, fraction, ambiguous);
    } catch (const ObservationError& e) {
      // Zone sees seconds and not the text, so its error is thrown again with the quoted time in
      // front.
      throw bad(e.what());
    }
  }
  if (rest == "Z" || rest == "z") return static_cast<double>(wall) + fraction;
  const auto offset = Zone::parseOffset(lower(rest));
  if (!offset) throw bad("has an unknown zone \"" + std::string(rest) + "\"");
  return static_cast<double>(wall - *offset) + fraction;
}

// ---------------------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------------------

struct Line {
  std::size_t number = 0;  // from 1
  std::string_view text;
};

// The lines are views into `text`, which must outlive them. Blank lines and # lines are dropped
// but still counted, so the numbers in messages match the file.
std::vector<Line> dataLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0, number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Left in place, the mark would become part of the first field and spoil both the match of its
    // header name and the digit test by which readPlain tells data from a header.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte-order mark
    if (!trim(line).empty() && !trim(line).starts_with('#')) lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

// A comma wins over a semicolon, and a semicolon over a tab; a space is the answer where none of
// them occurs. readPlain asks about the first kept line and holds to the answer for the whole
// file.
char delimiterOf(std::string_view line) {
  for (char c : {',', ';', '\t'}) {
    if (line.find(c) != std::string_view::npos) return c;
  }
  return ' ';
}

// The extension decides before the content, then NOAA's header, then the shape of the first line;
// what matches none of these is plain. The result is a definite format, never automatic.
FileFormat detect(const std::vector<Line>& lines, const std::string& name) {
  if (lower(std::filesystem::path(name).extension().string()) == ".asc") return FileFormat::utide;
  if (lines.empty()) return FileFormat::plain;
  const std::string head = lower(trim(lines[0].text));
  if (head.starts_with("date time") && (head.find("water level") != std::string::npos || head.find("prediction") != std::string::npos)) {
    return FileFormat::noaa;
  }
  const char delimiter = delimiterOf(lines[0].text);
  const auto fields = split(lines[0].text, delimiter);
  if (delimiter == ' ' && fields.size() == 2 && number(fields[0]) && number(fields[1])) return FileFormat::utide;
  // A first line such as 1990,1,1,0,1234 qualifies. With a height of 1234.5, or with column names,
  // the file goes to plain instead.
  if (delimiter == ',' && fields.size() == 5) {
    bool integers = true;
    for (auto f : fields) {
      const auto v = number(f);
      integers = integers && v && *v == std::floor(*v);
    }
    if (integers) return FileFormat::uhslc;
  }
  return FileFormat::plain;
}

// A row: its line, instant and height in the file's units.
struct Row {
  // Kept so that a duplicate found after sorting can still be reported by its place in the file.
  std::size_t line = 0;
  double time = 0.0;
  double height = 0.0;
};

struct Reading {
  ObservationFile file;
  std::vector<Row> rows;
  // Counts rows that are kept; a repeated hour on a row left out adds nothing.
  std::size_t ambiguous = 0;
};

// Being noreturn, it lets callers use an optional straight after the check that ends here.
[[noreturn]] void failAt(const std::string& name, std::size_t line, const std::string& what) {
  throw ObservationError(name + ":" + std::to_string(line) + ": " + what);
}

// The height of a row, or a missing value (nullopt); a text that is neither is an error.
std::optional<double> heightOf(std::string_view field, const std::string& name, std::size_t line) {
  // This test has to come first, because number reads "nan" and the sentinels as values.
  if (isMissing(field)) return std::nullopt;
  const auto value = number(field);
  if (!value) failAt(name, line, "height \"" + std::string(trim(field)) + "\" is not a number");
  return *value;
}

// A column named by the user (header name or number from 1), else the first header that any
// of `names` is part of, else `fallback`.
std::size_t column(const std::string& asked, const std::vector<std::string>& header, std::initializer_list<const char*> names,
                   std::size_t fallback, const std::string& what) {
  if (!asked.empty()) {
    if (std::all_of(asked.begin(), asked.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      // The limit of six digits keeps std::stoul in range. The index is not compared with the
      // header; readPlain deals with rows too short for it.
      if (asked.size() > 6) throw ObservationError(what + " column " + asked + ": there are not that many");
      const std::size_t k = std::stoul(asked);
      if (k == 0) throw ObservationError(what + " column 0: columns count from 1");
      return k - 1;
    }
    for (std::size_t k = 0; k < header.size(); ++k) {
      // An asked name must equal the whole header name, ignoring case, as readPlain has lowered
      // the header. The guesses below need to match just a part.
      if (header[k] == lower(asked)) return k;
    }
    throw ObservationError("no " + what + " column \"" + asked + "\" in the header");
  }
  // The order of `names` outranks the order of the columns: with the headers "level" and "height",
  // "height" is taken though it stands second.
  for (const char* n : names) {
    for (std::size_t k = 0; k < header.size(); ++k) {
      if (header[k].find(n) != std::string::npos) return k;
    }
  }
  return fallback;
}

void readPlain(const std::vector<Line>& lines, const std::string& name, const ReadOptions& options, const Zone& zone,
               Reading& r) {
  r.file.format = "plain CSV";
  const char delimiter = lines.empty() ? ',' : delimiterOf(lines[0].text);
  std::vector<std::string> header;
  std::size_t first = 0;
  if (!lines.empty()) {
    const auto fields = split(lines[0].text, delimiter);
    const std::string_view lead = fields.empty() ? std::string_view() : trim(fields[0]);
    // Data lines are expected to open with a digit, as a year does, so a first field that is blank
    // or opens otherwise makes this line the header.
    if (lead.empty() || !std::isdigit(static_cast<unsigned char>(lead[0]))) {
      for (auto f : fields) header.push_back(lower(trim(f)));
      first = 1;
    }
  }
  // Without a header there is nothing to look a name up in, so this refuses the file before column
  // would complain of a missing name.
  if (header.empty() && ((!options.timeColumn.empty() && !std::isdigit(static_cast<unsigned char>(options.timeColumn[0]))) ||
                         (!options.heightColumn.empty() && !std::isdigit(static_cast<unsigned char>(options.heightColumn[0]))))) {
    throw ObservationError(name + ": the file has no header row; name its columns by number");
  }
  const std::size_t timeAt = column(options.timeColumn, header, {"time", "date"}, 0, "time");
  // The fallback is the first column that is not the time's: with no header and the time in column
  // 2, the height is read from column 1.
  const std::size_t heightAt = column(options.heightColumn, header,
                                      {"height", "water level", "water_level", "sea level", "sea_level", "level", "value"},
                                      timeAt == 0 ? 1 : 0, "height");
  std::optional<std::size_t> flagAt;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] == "flag" || header[k] == "flags" || header[k] == "qc" || header[k] == "quality") flagAt = k;
  }
  for (std::size_t k = first; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const auto fields = split(line.text, delimiter);
    ++r.file.rows;
    if (timeAt >= fields.size() || isMissing(fields[timeAt])) {
      // A row too short for both columns refuses the file; one that lacks just its time counts as
      // missing.
      if (timeAt >= fields.size() && heightAt >= fields.size()) failAt(name, line.number, "has too few fields");
      ++r.file.missing;
      continue;
    }
    // The flag is tested before height and time are read, so bad text in a flagged row does not
    // refuse the file.
    if (flagAt && *flagAt < fields.size()) {
      const std::string flag = lower(trim(fields[*flagAt]));
      if (!flag.empty() && flag != "0" && flag != "good" && flag != "ok") {
        ++r.file.flagged;
        continue;
      }
    }
    const std::optional<double> height = heightAt < fields.size() ? heightOf(fields[heightAt], name, line.number) : std::nullopt;
    bool ambiguous = false;
    double time = 0.0;
    // The time is parsed even where the height is missing, so an impossible date refuses the file
    // either way.
    try {
      time = isoTime(fields[timeAt], zone, ambiguous);
    } catch (const ObservationError& e) {
      failAt(name, line.number, e.what());
    }
    if (!height) {
      ++r.file.missing;
      continue;
    }
    r.ambiguous += ambiguous;
    r.rows.push_back({line.number, time, *height});
  }
}

void readNoaa(const std::vector<Line>& lines, const std::string& name, const Zone& zone, Reading& r) {
  r.file.format = "NOAA CSV";
  std::vector<std::string> header;
  // The first line is taken as the header without a check, so `lines` must not be empty;
  // parseObservations sees to that.
  for (auto f : split(lines[0].text, ',')) header.push_back(lower(trim(f)));
  std::size_t heightAt = 1;
  std::vector<std::size_t> flags;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] == "water level" || header[k] == "prediction") heightAt = k;
    if (header[k] == "f" || header[k] == "r" || header[k] == "l") flags.push_back(k);
  }
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const auto fields = split(line.text, ',');
    ++r.file.rows;
    if (fields.size() <= heightAt) failAt(name, line.number, "has too few fields for NOAA's columns");
    bool flagged = false;
    // A flag column past the end of a short row counts as not flagged.
    for (std::size_t f : flags) flagged = flagged || (f < fields.size() && trim(fields[f]) == "1");
    bool ambiguous = false;
    double time = 0.0;
    try {
      time = isoTime(fields[0], zone, ambiguous);
    } catch (const ObservationError& e) {
      failAt(name, line.number, e.what());
    }
    const std::optional<double> height = heightOf(fields[heightAt], name, line.number);
    // Unlike in readPlain, time and height have been read by now, so bad text refuses the file
    // even in a flagged row, and a row both missing and flagged counts as missing.
    if (!height) {
      ++r.file.missing;
    } else if (flagged) {
      ++r.file.flagged;
    } else {
      r.ambiguous += ambiguous;
      r.rows.push_back({line.number, time, *height});
    }
  }
}

void readUhslc(const std::vector<Line>& lines, const std::string& name, Reading& r) {
  r.file.format = "UHSLC hourly CSV";
  for (const Line& line : lines) {
    const auto fields = split(line.text, ',');
    ++r.file.rows;
    if (fields.size() != 5) failAt(name, line.number, "is not year,month,day,hour,height");
    int parts[4] = {};
    for (int k = 0; k < 4; ++k) {
      const auto v = number(fields[static_cast<std::size_t>(k)]);
      // Comparing with floor refuses 1.5 and also NaN, which equals nothing. Infinity passes here
      // and falls to the range test below, which must come before the cast to int.
      if (!v || *v != std::floor(*v)) failAt(name, line.number, "is not year,month,day,hour,height");
      // Years 1 to 9999 as the other formats; months, days and hours small (checked below).
      if (*v < (k == 0 ? 1.0 : 0.0) || *v > (k == 0 ? 9999.0 : 99.0)) {
        failAt(name, line.number, "\"" + std::string(trim(fields[static_cast<std::size_t>(k)])) + "\" is not a " +
                                      (k == 0 ? "year from 1 to 9999" : k == 1 ? "month" : k == 2 ? "day" : "hour"));
      }
      parts[k] = static_cast<int>(*v);
    }
    const date::year_month_day ymd{date::year{parts[0]}, date::month{static_cast<unsigned>(parts[1])},
                                   date::day{static_cast<unsigned>(parts[2])}};
    if (!ymd.ok() || parts[3] < 0 || parts[3] > 23) {
      failAt(name, line.number, std::to_string(parts[0]) + "-" + std::to_string(parts[1]) + "-" + std::to_string(parts[2]) +
                                    " hour " + std::to_string(parts[3]) + " is not a date and hour");
    }
    const std::optional<double> height = heightOf(fields[4], name, line.number);
    if (!height) {
      ++r.file.missing;
      continue;
    }
    const double days = static_cast<double>(date::sys_days{ymd}.time_since_epoch().count());
    // `days` counts from 1970-01-01, so 2010-01-01 hour 6 is 14610 * 86400 + 21600 = 1262325600.
    r.rows.push_back({line.number, days * 86400.0 + parts[3] * 3600.0, *height});
  }
}

void readUtide(const std::vector<Line>& lines, const std::string& name, Reading& r) {
  r.file.format = "UTide .asc";
  for (const Line& line : lines) {
    const auto fields = split(line.text, ' ');
    ++r.file.rows;
    if (fields.size() != 2) failAt(name, line.number, "is not two columns, time (days since 1700) and height");
    const auto days = number(fields[0]);
    // number lets "nan" and "inf" through, so finiteness is tested separately.
    if (!days || !std::isfinite(*days)) failAt(name, line.number, "time \"" + std::string(fields[0]) + "\" is not a number");
    const std::optional<double> height = heightOf(fields[1], name, line.number);
    if (!height) {
      ++r.file.missing;
      continue;
    }
    // Both origins lead to the same instant: 113225 days since 1700 and datenum 734139 (734139 -
    // 719529 = 14610 days) each give 1262304000, which is 2010-01-01.
    const double seconds = *days > kDatenumThreshold ? (*days - kDatenumAtUnixEpoch) * 86400.0
                                                     : kUnixSecondsAt1700 + *days * 86400.0;
    // Within the years 1 to 9999, the range of the other formats.
    if (seconds < -62135596800.0 || seconds > 253402300799.0) failAt(name, line.number, "time is outside the years 1 to 9999");
    // 01:00 written as 113225.0416667 comes out 0.003 s late, and rounding restores the hour. Rows
    // that round to the same second are refused later as duplicates.
    r.rows.push_back({line.number, std::nearbyint(seconds), *height});
  }
}

}  // namespace

// The text is lowered but not trimmed, and an empty one throws; parseObservations passes its own
// default where the option is empty.
double metresPerUnit(const std::string& units) {
  const std::string u = lower(units);
  if (u == "m" || u == "metres" || u == "meters") return 1.0;
  if (u == "cm") return 0.01;
  if (u == "mm") return 0.001;
  if (u == "ft" || u == "feet") return 0.3048;
  throw ObservationError("unknown units \"" + units + "\" (m, cm, mm or ft)");
}

// The ambiguity is dropped here: a time in a repeated hour gives the earlier instant, and the
// caller is not told.
double parseIsoTime(const std::string& text, const std::string& zone) {
  bool ambiguous = false;
  return isoTime(text, Zone(zone), ambiguous);
}

ObservationFile parseObservations(const std::string& text, const std::string& name, const ReadOptions& options) {
  const std::vector<Line> lines = dataLines(text);
  if (lines.empty()) throw ObservationError(name + ": no observations (the file is empty)");
  // Built before the format is chosen, so an unknown zone is refused even for formats whose
  // readers take no zone.
  const Zone zone(options.zone);
  const FileFormat format = options.format == FileFormat::automatic ? detect(lines, name) : options.format;
  Reading r;
  std::string units = "m";
  switch (format) {
    case FileFormat::automatic:
    case FileFormat::plain: readPlain(lines, name, options, zone, r); break;
    case FileFormat::noaa: readNoaa(lines, name, zone, r); break;
    case FileFormat::uhslc:
      readUhslc(lines, name, r);
      units = "mm";
      break;
    case FileFormat::utide:
      readUtide(lines, name, r);
      units = "mm";
      r.file.notes.push_back("times of UTide's .asc read as days since 1700-01-01 UTC, rounded to the second");
      break;
  }
  // The option replaces the format's own units, the millimetres of UHSLC and UTide included.
  if (!options.units.empty()) {
    units = options.units;
  } else if (format == FileFormat::utide || format == FileFormat::noaa) {
    r.file.notes.push_back("heights read as " + units + " (the file does not say; --units to change)");
  }
  const double scale = metresPerUnit(units);
  r.file.units = units;

  if (r.rows.empty()) {
    throw ObservationError(name + ": no observations: all " + std::to_string(r.file.rows) + " rows are missing or flagged");
  }
  // Time order: sorted where the file is not (stable, so a duplicate keeps its file order).
  std::size_t outOfOrder = 0;
  // Counts steps down between neighbours, not rows moved: times 1, 2, 5, 3, 4 give 1.
  for (std::size_t k = 1; k < r.rows.size(); ++k) outOfOrder += r.rows[k].time < r.rows[k - 1].time;
  if (outOfOrder > 0) {
    std::stable_sort(r.rows.begin(), r.rows.end(), [](const Row& a, const Row& b) { return a.time < b.time; });
    r.file.notes.push_back(std::to_string(outOfOrder) + " rows were before the row above them; sorted by time");
  }
  // Equal times now stand side by side in file order, so the error is placed at the later line and
  // names the earlier. Rows left out are not in the list and cannot clash.
  for (std::size_t k = 1; k < r.rows.size(); ++k) {
    if (r.rows[k].time == r.rows[k - 1].time) {
      failAt(name, r.rows[k].line, "the same time as line " + std::to_string(r.rows[k - 1].line) + "; times must differ");
    }
  }
  if (r.ambiguous > 0) {
    r.file.notes.push_back(std::to_string(r.ambiguous) + " times fell in the hour the clocks repeat; read as the earlier (summer) one");
  }
  r.file.observations.times.reserve(r.rows.size());
  r.file.observations.heights.reserve(r.rows.size());
  for (const Row& row : r.rows) {
    r.file.observations.times.push_back(row.time);
    r.file.observations.heights.push_back(row.height * scale);
  }
  return r.file;
}

ObservationFile readObservations(const std::string& path, const ReadOptions& options) {
  std::string text;
  try {
    text = readRegularFile(path, kLargestObservationFile);
  } catch (const NumberedError& e) {
    // Read errors are turned into ObservationError, the type the header promises to callers.
    throw ObservationError(path + ": " + std::string(errorText(e.number())));
  }
  // The path serves as the name, which is how detect gets to see the .asc extension.
  return parseObservations(text, path, options);
}

}  // namespace zorval::analysis
