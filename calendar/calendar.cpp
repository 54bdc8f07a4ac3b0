#include "calendar/calendar.h"

namespace zorval {

MonthNameTable makeMonthNames() {
  return {"",     "January", "February",  "March",   "April",    "May",     "June",
          "July", "August",  "September", "October", "November", "December"};
}

MonthLengthTable makeMonthLengths() {
  return {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

bool isLeapYear(std::int16_t year) {
  // Remainders in integer arithmetic on the year itself.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int month, std::int16_t year) {
  static const MonthLengthTable lengths = makeMonthLengths();
  if (month < 1 || month > 12) return 31;
  return month == 2 && isLeapYear(year) ? 29 : lengths[static_cast<std::size_t>(month)];
}

}  // namespace zorval
