// The one writer of shown times: "2027-02-09T00:01-08:00" (ISO 8601, as CSV, JSON and the
// API write them) or "2027-02-09 Tue 00:01" (text), of an instant to the nearest minute at an
// offset; and the minute and day rules every answer shares.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "forecast/dates.h"

namespace zorval::tides {

inline constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday

// Whole minutes of an instant, rounded to the nearest (30 s and over rounds up).
inline long long roundedMinutes(double seconds) { return static_cast<long long>(std::floor((seconds + 30.0) / 60.0)); }

// Days since 1970-01-01 of minutes since then, rounded down.
inline long long dayOfMinutes(long long minutes) { return minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440); }

constexpr std::size_t kTimeLength = 32;  // room for the longest shown time

// Writes shown times, "2027-02-09T00:01-08:00" (iso) or "2027-02-09 Tue 00:01" (text), into
// characters. The date's text is made once a day and the offset's once a change: a series of
// heights comes in time order, 240 a day at 6-minute steps, in one offset for months.
class TimeWriter {
 public:
  // `repeated`: UTC minutes [first, end) whose clock readings come twice (text times there show
  // their offset, which tells the two apart; ISO times always do).
  explicit TimeWriter(bool iso, std::vector<std::pair<long long, long long>> repeated = {})
      : iso_(iso), repeated_(std::move(repeated)) {}

  // The time of an instant (seconds since 1970) shown at offset minutes east of UTC, written
  // at `at` (room for kTimeLength characters); returns its end.
  char* write(char* at, double seconds, int offset) { return writeMinutes(at, roundedMinutes(seconds), offset); }
  // The same of an instant in whole minutes since 1970.
  char* writeMinutes(char* at, long long utcMinutes, int offset) {
    const long long minutes = utcMinutes + offset;
    const long long day = dayOfMinutes(minutes);
    const int ofDay = static_cast<int>(minutes - day * 1440);
    if (day != day_) {
      char* end = writeDate(date_, day);
      if (!iso_) {
        *end++ = ' ';
        end = std::copy_n(kWeekdays[((day % 7) + 7) % 7], 3, end);
      }
      *end++ = iso_ ? 'T' : ' ';
      dateLength_ = static_cast<std::size_t>(end - date_);
      day_ = day;
    }
    std::memcpy(at, date_, sizeof date_);  // all of it, the date's text and room after it
    at += dateLength_;
    at = writeTwo(at, ofDay / 60);
    *at++ = ':';
    at = writeTwo(at, ofDay % 60);
    if (!iso_ && !inRepeated(utcMinutes)) return at;
    if (offset != offset_) {
      writeOffset(offsetText_, offset);
      offset_ = offset;
    }
    std::memcpy(at, offsetText_, sizeof offsetText_);
    return at + sizeof offsetText_;
  }

  void append(std::string& out, double seconds, int offset) {
    char text[kTimeLength];
    out.append(text, static_cast<std::size_t>(write(text, seconds, offset) - text));
  }

 private:
  bool inRepeated(long long utcMinute) const {
    return std::any_of(repeated_.begin(), repeated_.end(),
                       [&](const auto& r) { return utcMinute >= r.first && utcMinute < r.second; });
  }

  bool iso_;
  std::vector<std::pair<long long, long long>> repeated_;
  long long day_ = std::numeric_limits<long long>::min();  // of the date's text
  char date_[16] = {};                                      // "2027-02-09T" or "2027-02-09 Tue "
  std::size_t dateLength_ = 0;
  int offset_ = std::numeric_limits<int>::min();  // of the offset's text
  char offsetText_[6] = {};                       // "-08:00"
};
static_assert(kTimeLength >= 16 + 5 + 6, "a shown time's room: the date's 16, the clock's 5, the offset's 6");

// The time of an instant at an offset in ISO form or as text.
inline std::string timeText(double seconds, int offset, bool iso) {
  std::string out;
  TimeWriter(iso).append(out, seconds, offset);
  return out;
}

// An offset east of UTC as the answers show it, "-08:00", "+12:45".
inline std::string offsetText(int minutesEast) {
  char text[8];
  return std::string(text, writeOffset(text, minutesEast));
}

// The ISO time of an instant appended to out.
inline void appendIsoTime(std::string& out, double utcSeconds, int offsetMinutesEast) {
  TimeWriter(true).append(out, utcSeconds, offsetMinutesEast);
}

}  // namespace zorval::tides
