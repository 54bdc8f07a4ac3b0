#include "forecast/dates.h"

#include <ctime>

#include "catalogue/failure.h"

namespace zorval::tides {

char* writeDate(char* at, std::int64_t days) {
  int year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  at = writeTwo(at, year / 100);
  at = writeTwo(at, year % 100);
  *at++ = '-';
  at = writeTwo(at, month);
  *at++ = '-';
  return writeTwo(at, day);
}

void appendDate(std::string& out, std::int64_t days) {
  char text[10];
  out.append(text, static_cast<std::size_t>(writeDate(text, days) - text));
}

std::int64_t parseDate(const std::string& text, const std::string& option) {
  const std::string bad = option + " must be a date YYYY-MM-DD, not \"" + text + "\"";
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw Failure(bad);
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') throw Failure(bad);
  }
  const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) throw Failure(bad);
  int y = 0, m = 0, d = 0;
  const std::int64_t days = daysFromCivil(year, month, day);
  civilFromDays(days, y, m, d);
  if (y != year || m != month || d != day) throw Failure(text + " is not a date (" + option + ")");
  if (year < kFirstYear || year > kLastYear) {
    throw Failure(option + ": years " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear) + " only, not " +
                  std::to_string(year));
  }
  return days;
}

std::int64_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace zorval::tides
