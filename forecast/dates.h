// Dates of zorval-tides' ranges: civil dates as days since 1970-01-01, and back, and the
// dates people give.
#pragma once

#include <cstdint>
#include <string>

#include "model/civil_date.h"

namespace zorval::tides {

inline constexpr int kFirstYear = 1000, kLastYear = 3999;  // the years the engine is made for

// Days since 1970-01-01 of a date, and the date of days: the model's (model/civil_date.h).
using model::civilFromDays;
using model::daysFromCivil;

// "2026-01-31" from days since 1970-01-01.
void appendDate(std::string& out, std::int64_t days);
// The same ten characters written at `at`; returns their end.
char* writeDate(char* at, std::int64_t days);

// Two digits of 0 to 99, zero-padded, written at `at`; returns their end. (Outputs write
// hundreds of thousands of times: a table of the hundred pairs, inline.)
inline char* writeTwo(char* at, int value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const char* pair = kPairs + 2 * (static_cast<unsigned>(value) % 100);  // in the table whatever the value
  at[0] = pair[0];
  at[1] = pair[1];
  return at + 2;
}

// "+05:30", "-03:30", "+00:00" of minutes east of UTC (less than 100 hours), written at `at`;
// returns the end.
inline char* writeOffset(char* at, int minutesEast) {
  *at++ = minutesEast < 0 ? '-' : '+';
  const int magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
  at = writeTwo(at, magnitude / 60);
  *at++ = ':';
  return writeTwo(at, magnitude % 60);
}

// YYYY-MM-DD, a real date of the years kFirstYear to kLastYear, as days since 1970-01-01.
// Throws Failure naming `option`.
std::int64_t parseDate(const std::string& text, const std::string& option);

// Today in the local time of this computer.
std::int64_t today();

}  // namespace zorval::tides
