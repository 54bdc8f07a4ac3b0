// Calendar tables and the leap-year rule of the civil (Gregorian) calendar.
//
// The month tables are indexed 1 to 12; entry 0 exists and is never used.
// February (entry 2 of MonthLengths) holds 28 until a leap year sets it to 29;
// nothing sets it back during a run, the restart rebuilds the table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorval {

// Names of the months, entries 1 to 12.
using MonthNameTable = std::array<std::string_view, 13>;
// Lengths of the months in days, entries 1 to 12.
using MonthLengthTable = std::array<std::int16_t, 13>;

// The names as shown in headings: "January" ... "December".
MonthNameTable makeMonthNames();
// The lengths of a common year: 31, 28, 31, ... 31.
MonthLengthTable makeMonthLengths();

// True when the year is divisible by 4 and not by 100, or divisible by 400.
bool isLeapYear(std::int16_t year);

// The length of a month (1 to 12) of a year: its MonthLengths entry, February 29 days in a
// leap year. The presentation numbers the days of the years it shows with it.
int monthLength(int month, std::int16_t year);

}  // namespace zorval
