// Dates of zorval-tides' ranges: civil dates as days since 1970-01-01, and back, and the
// dates people give.
#pragma once

#include <cstdint>
#include <string>

namespace zorval::tides {

inline constexpr int kFirstYear = 1000, kLastYear = 3999;  // the years the engine is made for

std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

// "2026-01-31" from days since 1970-01-01.
void appendDate(std::string& out, std::int64_t days);

// YYYY-MM-DD, a real date of the years kFirstYear to kLastYear, as days since 1970-01-01.
// Throws Failure naming `option`.
std::int64_t parseDate(const std::string& text, const std::string& option);

// Today in the local time of this computer.
std::int64_t today();

}  // namespace zorval::tides
