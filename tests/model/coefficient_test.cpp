// The tide coefficient against published coefficients (tests/model/fixtures/coefficients/README.md
// names the sources): Brest's delivered constants, the high waters of Les Sables-d'Olonne and
// Port Tudy as the tables give them, each matched to Brest by the station's own lag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/coefficient.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

StationFile catalogueStation(const std::string& file) {
  StationRead read = readStationFile(std::string(ZORVAL_SOURCE_DIR) + "/data/stations/ticon/" + file);
  EXPECT_TRUE(read.station.has_value()) << read.error;
  return read.station.value_or(StationFile{});
}

// "2022-06-13T04:23+02:00" as seconds since 1970 UTC.
double isoSeconds(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, offsetHours = 0, offsetMinutes = 0;
  char sign = '+';
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d%c%d:%d", &year, &month, &day, &hour, &minute, &sign, &offsetHours,
                        &offsetMinutes),
            8)
      << text;
  const double offset = (offsetHours * 3600.0 + offsetMinutes * 60.0) * (sign == '-' ? -1 : 1);
  return utc(year, month, day, hour, minute) - offset;
}

struct Published {
  std::string source;
  double time = 0.0;
  int coefficient = 0;
};

std::vector<Published> publishedCoefficients() {
  std::ifstream in(fixturePath("coefficients/published.csv"));
  std::vector<Published> rows;
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    const std::size_t a = line.find(','), b = line.rfind(',');
    rows.push_back({line.substr(0, a), isoSeconds(line.substr(a + 1, b - a - 1)), std::stoi(line.substr(b + 1))});
  }
  return rows;
}

TEST(Coefficient, PublishedTablesOverFourMonths) {
  const StationFile brest = catalogueStation("brest-822-fra-uhslc_fd.json");
  // The port each table is for (the news and almanac figures are Brest's own).
  const std::map<std::string, std::string> port = {{"sables-2022", "les_sables_d_olonne-62-fra-refmar.json"},
                                                   {"port-tudy-2026", "port_tudy-71-fra-refmar.json"}};
  const std::vector<Published> rows = publishedCoefficients();
  ASSERT_GE(rows.size(), 190u);
  int within1 = 0, worst = 0;
  double sum = 0.0;
  for (const Published& row : rows) {
    double lag = 0.0;
    if (port.count(row.source)) {
      const StationFile station = catalogueStation(port.at(row.source));
      ASSERT_TRUE(usesBrestCoefficient(station)) << station.name;
      lag = hoursAfterBrest(station.harmonics, brest.harmonics).value_or(99.0);
      ASSERT_LT(std::fabs(lag), 1.0) << station.name;  // both follow Brest by minutes
    }
    const std::optional<int> c = coefficientsOf({row.time}, lag, brest)[0];
    ASSERT_TRUE(c.has_value()) << row.source;
    const int difference = *c - row.coefficient;
    within1 += std::abs(difference) <= 1;
    worst = std::max(worst, std::abs(difference));
    sum += difference;
    EXPECT_LE(std::abs(difference), 3) << row.source << " at " << row.time << ": " << *c << ", published " << row.coefficient;
  }
  // Brest's constants here are TICON-4's, not the service's own: the coefficients come out a
  // point or two above the Météo-Consult and Port Tudy tables at most tides, on the 2015 and 2026
  // figures of the news and of the Gladys review.
  const double mean = sum / static_cast<double>(rows.size());
  std::printf("%zu published coefficients: %d within 1, worst %d, mean difference %+.2f\n", rows.size(), within1, worst, mean);
  EXPECT_GE(within1 * 2, static_cast<int>(rows.size()));
  EXPECT_GT(mean, -0.5);
  EXPECT_LT(mean, 1.8);
}

TEST(Coefficient, RangeAndOrderOfBrestsHighWaters) {
  const StationFile brest = catalogueStation("brest-822-fra-uhslc_fd.json");
  // A year: two high waters a lunar day, each between the extremes of the scale, varying little
  // from one to the next; the year's greatest at a spring tide near an equinox.
  const std::vector<CoefficientTide> year = brestCoefficients(brest, utc(2027, 1, 1), utc(2028, 1, 1));
  EXPECT_NEAR(static_cast<double>(year.size()), 365.0 * 24.0 / 12.42, 3.0);
  int smallest = 200, largest = 0;
  double at = 0.0;
  for (std::size_t k = 0; k < year.size(); ++k) {
    EXPECT_GE(year[k].coefficient, 20);
    EXPECT_LE(year[k].coefficient, 120);
    if (k > 0) {
      EXPECT_GT(year[k].time - year[k - 1].time, 11.0 * 3600.0);
      EXPECT_LE(std::abs(year[k].coefficient - year[k - 1].coefficient), 12);
    }
    smallest = std::min(smallest, year[k].coefficient);
    if (year[k].coefficient > largest) largest = year[k].coefficient, at = year[k].time;
  }
  EXPECT_LT(smallest, 35);
  EXPECT_GT(largest, 105);
  const double dayOfYear = (at - utc(2027, 1, 1)) / 86400.0;
  EXPECT_TRUE(std::fabs(dayOfYear - 79) < 25 || std::fabs(dayOfYear - 265) < 25) << dayOfYear;
}

TEST(Coefficient, WhichStationsAndTheirLag) {
  const StationFile brest = catalogueStation("brest-822-fra-uhslc_fd.json");
  EXPECT_TRUE(usesBrestCoefficient(brest));
  EXPECT_NEAR(hoursAfterBrest(brest.harmonics, brest.harmonics).value(), 0.0, 1e-9);
  // Up the Channel the tide comes hours later; Dunkerque's high waters take the coefficient of
  // the Brest high water about 8 hours before them.
  const StationFile dunkerque = catalogueStation("dunkerque-2-fra-refmar.json");
  EXPECT_TRUE(usesBrestCoefficient(dunkerque));
  const double lag = hoursAfterBrest(dunkerque.harmonics, brest.harmonics).value();
  EXPECT_GT(lag, 6.5);
  EXPECT_LT(lag, 9.0);
  const std::vector<CoefficientTide> tides = brestCoefficients(brest, utc(2027, 3, 1), utc(2027, 3, 3));
  ASSERT_GE(tides.size(), 3u);
  const std::vector<std::optional<int>> matched = coefficientsOf({tides[1].time + lag * 3600.0}, lag, brest);
  EXPECT_EQ(matched[0], tides[1].coefficient);
  // The Mediterranean, Corsica and the overseas stations do not use it.
  for (const char* file : {"marseille-524-fra-refmar.json", "ajaccio_aspretto-300-fra-refmar.json",
                           "fort_de_france-271-fra-uhslc_fd.json"}) {
    EXPECT_FALSE(usesBrestCoefficient(catalogueStation(file))) << file;
  }
  // Nor a station elsewhere, whatever its tide.
  EXPECT_FALSE(usesBrestCoefficient(catalogueStation("ilfracombe-ilf-gbr-bodc.json")));
}

}  // namespace
}  // namespace zorval::model
