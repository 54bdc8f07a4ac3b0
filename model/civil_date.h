// Civil (proleptic Gregorian) dates of UTC as whole days since 1970-01-01, and back: the one
// pair of date helpers the model, the forecasts and their front ends share.
#pragma once

#include <cstdint>

namespace zorval::model {

// Days since 1970-01-01 of a date (month 1 to 12; a day past the month's end counts on).
std::int64_t daysFromCivil(int year, int month, int day);
// The date of a day count from 1970-01-01.
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

}  // namespace zorval::model
