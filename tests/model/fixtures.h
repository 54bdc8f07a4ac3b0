// The station fixtures of the model's tests (written by tools/catalogue/model-fixtures.mjs from
// the tide database).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/station_file.h"

namespace zorval::model {

inline std::string fixturePath(const std::string& name) {
  return std::string(ZORVAL_SOURCE_DIR) + "/tests/model/fixtures/" + name;
}

// A fixture station; fails the test when it cannot be read.
inline StationFile fixtureStation(const std::string& name) {
  StationRead read = readStationFile(fixturePath(name));
  EXPECT_TRUE(read.station.has_value()) << read.error;
  return read.station.value_or(StationFile{});
}

// Seconds since 1970 of a UTC date and time.
inline double utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // Days from civil (H. Hinnant's algorithm).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

}  // namespace zorval::model
