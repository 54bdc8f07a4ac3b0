// The yearly node-factor convention against NOAA's own numbers, read from Debian's xtide-data
// (NOAA's constants and yearly tables, as XTide's harmonics file holds them) through libtcd:
// - every constituent both tables name: the model's yearly V0 + u and f against the file's, for
//   every year 1900-2100;
// - NOAA's published 2017 table for Seattle (tests/model/fixtures/noaa) predicted from the
//   file's Seattle constants in both conventions, and from the catalogue's own (newer) constants.
// The test is built where libtcd-dev is installed and skips where the xtide-data file is missing.
#include <gtest/gtest.h>
#include <tcd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/constituents.h"
#include "model/events.h"
#include "model/query.h"
#include "model/tide_sum.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

constexpr double kMetresPerFoot = 0.3048;

// The xtide-data harmonics file, if installed.
std::optional<std::string> harmonicsFile() {
  const std::filesystem::path dir = "/usr/share/xtide";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("harmonics-", 0) == 0 && entry.path().extension() == ".tcd") found.push_back(entry.path().string());
  }
  if (found.empty()) return std::nullopt;
  std::sort(found.begin(), found.end());
  return found.back();
}

// The file open for the whole test program (libtcd keeps one database open at a time).
class NoaaTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::optional<std::string> file = harmonicsFile();
    if (!file) return;
    std::string path = *file;
    opened_ = open_tide_db(path.data());
    if (opened_) path_ = path;
  }
  static void TearDownTestSuite() {
    if (opened_) close_tide_db();
    opened_ = false;
  }
  void SetUp() override {
    if (!opened_) GTEST_SKIP() << "xtide-data is not installed (no /usr/share/xtide/harmonics-*.tcd): skipped";
  }
  static inline bool opened_ = false;
  static inline std::string path_;
};

// Constituents the two tables define differently: the same name for another argument or node
// rule. Compared and printed, not held to the tolerance.
//   M1: NOAA's M1 takes its own u (XTide's "M1" of NOAA's tables), 20 degrees from Schureman's
//       formula 206 with Q of 203 that the model uses (the same f);
//   OQ2, KJ2, 3KM5, MP1, tau1, phi1: other compounds or satellites under the same name or speed;
//   ALP1, BET1, SO1, H1 (alpha2), H2 (M(KS)2), eta2: the IHO's node rules where XTide takes a
//   compound's or another satellite's; UPS1: OO1's factor (Foreman's set) where XTide takes
//   another.
const char* const kOtherDefinitions[] = {"M1",  "OQ2", "KJ2", "3KM5", "MP1", "TAU1", "PHI1",
                                         "ALP1", "BET1", "SO1", "H1",  "H2",  "ETA2", "UPS1"};

bool otherDefinition(const std::string& name) {
  return std::any_of(std::begin(kOtherDefinitions), std::end(kOtherDefinitions),
                     [&](const char* n) { return name == n; });
}

// Tolerances: V0 + u within 0.5 degrees and f within 0.005 over 1900-2100. The file's
// astronomical arguments drift from Schureman's Table 1 polynomials by about 0.035 degrees of the
// Moon's mean longitude s by 2100 (M2 0.07 degrees, a tenth-diurnal compound 0.4); f by up to
// 0.0047 (OO1 near 2100, where its f is near 1.8), 0.0025 for Mf, 0.001 for O1. In 2017 M2 differs by 0.04
// degrees, 5 seconds of time.
constexpr double kArgumentTolerance = 0.5;
constexpr double kFactorTolerance = 0.005;

TEST_F(NoaaTables, YearlyArgumentsAndFactorsMatchXtideData1900To2100) {
  const DB_HEADER_PUBLIC header = get_tide_db_header();
  struct Worst {
    double value = 0.0;
    std::string name;
    int year = 0;
  };
  Worst argument, factor, otherArgument, otherFactor;
  int shared = 0, unknown = 0;
  for (NV_U_INT32 c = 0; c < header.constituents; ++c) {
    const std::string name = get_constituent(static_cast<NV_INT32>(c));
    const std::optional<int> index = findConstituent(name);
    if (!index) {
      ++unknown;
      continue;
    }
    ++shared;
    const bool other = otherDefinition(name);
    for (int year = 1900; year <= 2100; ++year) {
      const YearlyArgument model = yearlyArgument(*index, year);
      const double v = get_equilibrium(static_cast<NV_INT32>(c), year - header.start_year);
      const double f = get_node_factor(static_cast<NV_INT32>(c), year - header.start_year);
      const double dv = std::fabs(wrapDegrees(model.argument - v));
      const double df = std::fabs(model.f - f);
      Worst& wa = other ? otherArgument : argument;
      Worst& wf = other ? otherFactor : factor;
      if (dv > wa.value) wa = {dv, name, year};
      if (df > wf.value) wf = {df, name, year};
      if (!other) {
        EXPECT_LT(dv, kArgumentTolerance) << name << " " << year << ": V0+u " << model.argument << " against " << v;
        EXPECT_LT(df, kFactorTolerance) << name << " " << year << ": f " << model.f << " against " << f;
      }
    }
  }
  std::printf("%s: %d constituents shared, %d the model does not define\n", path_.c_str(), shared, unknown);
  std::printf("largest V0+u difference %.4f deg (%s, %d), tolerance %.1f\n", argument.value, argument.name.c_str(),
              argument.year, kArgumentTolerance);
  std::printf("largest f difference %.5f (%s, %d), tolerance %.3f\n", factor.value, factor.name.c_str(), factor.year,
              kFactorTolerance);
  std::printf("defined otherwise (not held to it): largest V0+u %.2f deg (%s, %d), f %.3f (%s, %d)\n",
              otherArgument.value, otherArgument.name.c_str(), otherArgument.year, otherFactor.value,
              otherFactor.name.c_str(), otherFactor.year);
  EXPECT_GT(shared, 100);
}

// ---------------------------------------------------------------------------------------------
// Seattle 2017

struct TableEvent {
  double time = 0.0;  // UTC
  double feet = 0.0;
  bool high = false;
};

// UTC of a Pacific local time in 2017: PDT (UTC-7) from 12 March 02:00 PST to 5 November 02:00
// PDT, PST (UTC-8) otherwise (the US rule). In the repeated hour of 5 November both readings are
// returned.
std::vector<double> pacific2017(int month, int day, int hour, int minute) {
  const double wall = utc(2017, month, day, hour, minute);
  const double dstStart = utc(2017, 3, 12, 10);  // 02:00 PST
  const double dstEnd = utc(2017, 11, 5, 9);     // 02:00 PDT
  auto summer = [&](double t) { return t >= dstStart && t < dstEnd; };
  std::vector<double> readings;
  if (summer(wall + 7 * 3600.0)) readings.push_back(wall + 7 * 3600.0);
  if (!summer(wall + 8 * 3600.0)) readings.push_back(wall + 8 * 3600.0);
  return readings;
}

// The table's events; in the repeated hour the reading nearer the model's event is chosen later,
// so each event keeps every reading.
struct TableRow {
  std::vector<double> readings;
  double feet = 0.0;
  bool high = false;
};

std::vector<TableRow> readTable() {
  std::ifstream in(fixturePath("noaa/noaa_9447130_2017_annual.txt"));
  std::vector<TableRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    int y, mo, d, h, mi;
    char day[8], ampm[4], kind;
    double feet, cm;
    if (std::sscanf(line.c_str(), "%d/%d/%d %7s %d:%d %3s %lf %lf %c", &y, &mo, &d, day, &h, &mi, ampm, &feet, &cm,
                    &kind) != 10) {
      continue;
    }
    if (h == 12) h = 0;
    if (ampm[0] == 'P') h += 12;
    rows.push_back({pacific2017(mo, d, h, mi), feet, kind == 'H'});
  }
  return rows;
}

// Seattle's constants as the file holds them, in metres, about MLLW.
std::optional<Harmonics> xtideSeattle() {
  TIDE_STATION_HEADER partial;
  NV_INT32 number = -1;
  get_partial_tide_record(0, &partial);  // rewinds
  for (NV_INT32 k = 0; (k = get_next_partial_tide_record(&partial)) >= 0;) {
    if (std::string(partial.name).find("Seattle") == std::string::npos) continue;
    TIDE_RECORD record;
    if (read_tide_record(k, &record) < 0) continue;
    if (std::string(record.station_id) == "9447130" && record.header.record_type == REFERENCE_STATION) {
      number = k;
      break;
    }
  }
  if (number < 0) return std::nullopt;
  TIDE_RECORD record;
  read_tide_record(number, &record);
  const std::string units = get_level_units(record.level_units);
  const double scale = units == "feet" ? kMetresPerFoot : 1.0;
  Harmonics h;
  h.meanLevel = record.datum_offset * scale;  // mean sea level above MLLW
  const DB_HEADER_PUBLIC header = get_tide_db_header();
  for (NV_U_INT32 c = 0; c < header.constituents; ++c) {
    if (record.amplitude[c] == 0.0f) continue;
    const std::optional<int> index = findConstituent(get_constituent(static_cast<NV_INT32>(c)));
    if (!index) {
      ADD_FAILURE() << "Seattle's constituent " << get_constituent(static_cast<NV_INT32>(c)) << " is not in the table";
      continue;
    }
    h.terms.push_back({*index, record.amplitude[c] * scale, record.epoch[c]});
  }
  return h;
}

struct Agreement {
  std::size_t table = 0, matched = 0, predicted = 0;
  double median = 0.0, p95 = 0.0, max = 0.0;  // minutes
  double maxFeet = 0.0;
};

// Each table event against the model's event of the same kind nearest to it (times rounded to the
// minute as the table gives them); the predicted count is the model's events in the table's year.
Agreement compare(const Harmonics& harmonics, const std::vector<TableRow>& table) {
  const double from = utc(2017, 1, 1, 8), to = utc(2018, 1, 1, 8);  // the local year
  const std::vector<Extreme> model = findExtremes(harmonics, from - 86400.0, to + 86400.0);
  Agreement a;
  a.table = table.size();
  for (const Extreme& e : model) a.predicted += e.time >= from && e.time < to;
  std::vector<double> minutes;
  for (const TableRow& row : table) {
    double best = 1e9;
    const Extreme* nearest = nullptr;
    for (double reading : row.readings) {
      for (const Extreme& e : model) {
        if (e.high != row.high) continue;
        const double d = std::fabs(std::round(e.time / 60.0) * 60.0 - reading);
        if (d < best) {
          best = d;
          nearest = &e;
        }
      }
    }
    if (nearest == nullptr || best > 3 * 3600.0) continue;
    ++a.matched;
    minutes.push_back(best / 60.0);
    a.maxFeet = std::max(a.maxFeet, std::fabs(nearest->height / kMetresPerFoot - row.feet));
  }
  std::sort(minutes.begin(), minutes.end());
  if (!minutes.empty()) {
    a.median = minutes[minutes.size() / 2];
    a.p95 = minutes[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(minutes.size()))) - 1];
    a.max = minutes.back();
  }
  return a;
}

void print(const char* what, const Agreement& a) {
  std::printf("%-44s %zu of %zu table events matched, %zu predicted; minutes median %.0f p95 %.0f max %.0f; "
              "heights within %.2f ft\n",
              what, a.matched, a.table, a.predicted, a.median, a.p95, a.max, a.maxFeet);
}

TEST_F(NoaaTables, SeattleTableOf2017FromXtideDataConstants) {
  const std::vector<TableRow> table = readTable();
  ASSERT_EQ(table.size(), 1411u);
  std::optional<Harmonics> seattle = xtideSeattle();
  ASSERT_TRUE(seattle.has_value()) << "no Seattle (9447130) in " << path_;
  seattle->nodal = NodalConvention::year;
  const Agreement year = compare(*seattle, table);
  seattle->nodal = NodalConvention::continuous;
  const Agreement continuous = compare(*seattle, table);
  print("xtide-data constants, yearly node factors:", year);
  print("xtide-data constants, continuous:", continuous);
  EXPECT_EQ(year.matched, table.size());
  EXPECT_EQ(year.predicted, table.size());
  EXPECT_EQ(year.median, 0.0);
  EXPECT_LE(year.p95, 1.0);
  EXPECT_LE(year.max, 3.0);
  EXPECT_LE(year.maxFeet, 0.1);

  // The catalogue's own constants (newer than the table's): reported, not held to it.
  StationRead read = readStationFile(std::string(ZORVAL_SOURCE_DIR) + "/data/stations/noaa/9447130.json");
  ASSERT_TRUE(read.station.has_value()) << read.error;
  const StationFile& station = *read.station;
  EXPECT_EQ(station.harmonics.nodal, NodalConvention::year);
  Harmonics catalogue = station.harmonics;
  const std::optional<double> msl = meanSeaLevelAbove(station, "MLLW");
  ASSERT_TRUE(msl.has_value());
  catalogue.meanLevel = *msl;
  print("catalogue constants, yearly (not checked):", compare(catalogue, table));
  catalogue.nodal = NodalConvention::continuous;
  print("catalogue constants, continuous (not checked):", compare(catalogue, table));
}

}  // namespace
}  // namespace zorval::model
