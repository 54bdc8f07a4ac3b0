// The fit on records made from known constants, the hold-out prediction of Honolulu's year
// against the catalogue's constants, the Rayleigh refusals and the station file of a fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "analysis/harmonic_analysis.h"
#include "analysis/observations.h"
#include "analysis/residual.h"
#include "analysis/station_output.h"
#include "model/astronomy.h"
#include "model/constituents.h"
#include "model/station_file.h"

namespace zorval::analysis {
namespace {

const std::string kSource = ZORVAL_SOURCE_DIR;
constexpr double k2010 = 1262304000.0;  // 2010-01-01T00:00Z

struct Known {
  const char* name;
  double amplitude;  // metres
  double phase;      // degrees
};
constexpr Known kKnown[] = {{"M2", 1.00, 100.0}, {"S2", 0.30, 130.0}, {"N2", 0.20, 80.0}, {"K1", 0.50, 200.0}, {"O1", 0.35, 180.0}};

model::Harmonics knownHarmonics() {
  model::Harmonics h;
  h.meanLevel = 2.0;
  for (const Known& k : kKnown) h.terms.push_back({*model::findConstituent(k.name), k.amplitude, k.phase});
  return h;
}

// A record of `days` at irregular instants (a mean step of an hour, each moved by up to half an
// hour, and a gap of two days), the known constants plus noise: white, or red (AR(1), rho 0.9).
Observations madeRecord(std::mt19937& random, double days, double noise, bool red) {
  std::uniform_real_distribution<double> jitter(-1800.0, 1800.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  Observations obs;
  for (double t = k2010; t < k2010 + days * 86400.0; t += 3600.0) {
    if (t > k2010 + 20 * 86400.0 && t < k2010 + 22 * 86400.0) continue;
    obs.times.push_back(t + jitter(random));
  }
  obs.heights = modelHeights(knownHarmonics(), obs.times);
  double previous = 0.0;
  for (double& h : obs.heights) {
    const double e = red ? 0.9 * previous + std::sqrt(1.0 - 0.81) * noise * normal(random) : noise * normal(random);
    previous = e;
    h += e;
  }
  return obs;
}

TEST(Fit, NoiselessRecordGivesTheConstantsBack) {
  std::mt19937 random(1);
  const Observations obs = madeRecord(random, 60.0, 0.0, false);
  AnalysisOptions options;
  options.constituents = {"M2", "S2", "N2", "K1", "O1"};
  const Analysis a = analyse(obs, options);
  for (const Known& k : kKnown) {
    const auto it = std::find_if(a.constituents.begin(), a.constituents.end(), [&](const FittedConstituent& c) { return c.name == k.name; });
    ASSERT_NE(it, a.constituents.end()) << k.name;
    EXPECT_NEAR(it->amplitude, k.amplitude, 1e-7) << k.name;
    EXPECT_NEAR(model::wrapDegrees(it->phase - k.phase), 0.0, 1e-5) << k.name;
  }
  EXPECT_NEAR(a.mean, 2.0, 1e-8);
  EXPECT_NEAR(a.trendPerYear, 0.0, 1e-7);
  EXPECT_EQ(a.warnings.size(), 1u);  // the two-day gap
  EXPECT_NE(a.warnings[0].find("1 gap longer than 1.0 days; the longest 2."), std::string::npos) << a.warnings[0];
}

// Over many records with noise, each constant falls within its 95 % interval about 95 % of the
// time: white noise, and red noise (the coloured intervals widen where the residual's spectrum
// is high; the white ones would not).
TEST(Fit, IntervalsCoverTheKnownConstants) {
  for (bool red : {false, true}) {
    std::mt19937 random(red ? 7 : 3);
    int inside = 0, total = 0, insideWhite = 0;
    for (int run = 0; run < 60; ++run) {
      const Observations obs = madeRecord(random, 60.0, 0.10, red);
      AnalysisOptions options;
      options.constituents = {"M2", "S2", "N2", "K1", "O1"};
      const Analysis a = analyse(obs, options);
      options.whiteNoise = true;
      const Analysis w = analyse(obs, options);
      for (const Known& k : kKnown) {
        for (const Analysis* fit : {&a, &w}) {
          for (const FittedConstituent& c : fit->constituents) {
            if (c.name != k.name) continue;
            const bool in = std::fabs(c.amplitude - k.amplitude) <= c.amplitudeCi &&
                            std::fabs(model::wrapDegrees(c.phase - k.phase)) <= c.phaseCi;
            if (fit == &a) {
              inside += in;
              ++total;
            } else {
              insideWhite += in;
            }
          }
        }
      }
    }
    const double coverage = 100.0 * inside / total, white = 100.0 * insideWhite / total;
    std::printf("%s noise: amplitude and phase both within the 95 %% intervals in %.1f %% of %d cases (white intervals %.1f %%)\n",
                red ? "red" : "white", coverage, total, white);
    // Both within: about 0.95^2 = 90 % where the two errors are independent.
    EXPECT_GE(coverage, 82.0);
    EXPECT_LE(coverage, 98.0);
  }
}

TEST(Fit, RobustFitSetsOutliersAside) {
  std::mt19937 random(11);
  Observations obs = madeRecord(random, 60.0, 0.03, false);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (double& h : obs.heights) {
    const double u = uniform(random);
    if (u < 0.06) h += u < 0.03 ? 3.0 : -3.0;  // 6 % spikes of 3 m at random
  }
  AnalysisOptions options;
  options.constituents = {"M2", "S2", "N2", "K1", "O1"};
  const Analysis ols = analyse(obs, options);
  options.method = FitMethod::irls;
  const Analysis irls = analyse(obs, options);
  EXPECT_NE(irls.method.find("IRLS"), std::string::npos);
  for (const Known& k : kKnown) {
    for (const FittedConstituent& c : irls.constituents) {
      if (c.name != k.name) continue;
      // One record: within one and a half of its interval (a 95 % interval misses one time in 20).
      EXPECT_LE(std::fabs(c.amplitude - k.amplitude), 1.5 * c.amplitudeCi) << k.name;
      EXPECT_LE(std::fabs(c.amplitude - k.amplitude), 0.005) << k.name;
    }
  }
  EXPECT_GT(ols.residualRms, 0.5);  // the spikes dominate the OLS residual
}

TEST(Fit, AWeekRefusesSaAndSsaByTheCriterion) {
  Observations week = readObservations(kSource + "/tests/analysis/utide/HNL2010.asc", {}).observations;
  week.times.resize(24 * 7);
  week.heights.resize(24 * 7);
  AnalysisOptions options;
  options.constituents = {"M2", "K1", "SA", "SSA"};
  const Analysis a = analyse(week, options);
  ASSERT_EQ(a.constituents.size(), 2u);
  ASSERT_EQ(a.warnings.size(), 2u);
  EXPECT_EQ(a.warnings[0], "Sa left out by the Rayleigh criterion (R = 1.00): it needs 365 days to be told from the mean; the record is 7.0 days");
  EXPECT_EQ(a.warnings[1], "Ssa left out by the Rayleigh criterion (R = 1.00): it needs 183 days to be told from the mean; the record is 7.0 days");
  // Named alone, nothing is left to fit.
  options.constituents = {"SA", "SSA"};
  EXPECT_THROW(analyse(week, options), AnalysisError);
  // The automatic choice of a week has neither (UTide's choice, utide_test.cpp).
  for (int index : rayleighChoice(7.0 * 24.0 - 1.0, 1.0)) {
    EXPECT_NE(std::string(model::constituent(index).name), "Sa");
    EXPECT_NE(std::string(model::constituent(index).name), "Ssa");
  }
}

// The spread of a residual about its running mean over `window` samples (the stretch where the
// window is whole): what is left of it at periods under about the window.
double spreadAboutRunningMean(const std::vector<double>& r, std::size_t window) {
  double sum = 0.0, sum2 = 0.0;
  std::size_t count = 0;
  double running = 0.0;
  for (std::size_t i = 0; i < window; ++i) running += r[i];
  for (std::size_t i = window / 2; i + window / 2 + 1 < r.size(); ++i) {
    const double d = r[i] - running / static_cast<double>(window);
    sum += d;
    sum2 += d * d;
    ++count;
    running += r[i + window / 2 + 1] - r[i - window / 2];
  }
  const double mean = sum / static_cast<double>(count);
  return std::sqrt(sum2 / static_cast<double>(count) - mean * mean);
}

// The first half of Honolulu's 2010 fitted, the second half predicted from the fit's station
// constants, against the catalogue's constants (noaa/1612340, NOAA's, from 19 years) on the same
// half: the spread of each residual about its own mean (the two constant sets refer to different
// zeros), whole and at periods under 30 days (about a 30-day running mean: the seasonal cycle,
// which half a year cannot resolve and NOAA's Sa of 48 mm carries, set aside for both).
// Half of 2010 is 4,380 hours, just short of the 4,383 that tell P1 and K2 from K1 and S2 (182.6
// days): fitted alone it lacks them (42 and 17 mm at Honolulu); with the two inferred by the
// equilibrium tide's ratios (P1/K1 0.331, K2/S2 0.272, no phase difference) it is within 15 %,
// whole and short.
TEST(Fit, HalfAYearPredictsTheOtherHalf) {
  const Observations year = readObservations(kSource + "/tests/analysis/utide/HNL2010.asc", {}).observations;
  const std::size_t half = year.times.size() / 2;
  Observations first, second;
  first.times.assign(year.times.begin(), year.times.begin() + static_cast<std::ptrdiff_t>(half));
  first.heights.assign(year.heights.begin(), year.heights.begin() + static_cast<std::ptrdiff_t>(half));
  second.times.assign(year.times.begin() + static_cast<std::ptrdiff_t>(half), year.times.end());
  second.heights.assign(year.heights.begin() + static_cast<std::ptrdiff_t>(half), year.heights.end());
  const model::StationRead noaa = model::readStationFile(kSource + "/data/stations/noaa/1612340.json");
  ASSERT_TRUE(noaa.station) << noaa.error;
  const Residual theirs = residualOf(second, noaa.station->harmonics);
  const double theirsShort = spreadAboutRunningMean(theirs.residual, 720);
  std::printf("hold-out 2010-07-02 to 12-31, residual spread (m), whole and at periods under 30 days: the catalogue's %zu "
              "constituents %.4f %.4f\n",
              noaa.station->harmonics.terms.size(), theirs.statistics.std, theirsShort);
  AnalysisOptions options;
  for (bool inferred : {false, true}) {
    if (inferred) options.infer = {parseInference("P1:K1:0.331:0"), parseInference("K2:S2:0.272:0")};
    const Analysis fit = analyse(first, options);
    const Residual ours = residualOf(second, harmonicsOf(fit));
    const double oursShort = spreadAboutRunningMean(ours.residual, 720);
    std::printf("  the first half's %zu constituents%s: %.4f %.4f (ratios %.3f %.3f)\n", fit.constituents.size(),
                inferred ? ", P1 and K2 inferred" : "", ours.statistics.std, oursShort, ours.statistics.std / theirs.statistics.std,
                oursShort / theirsShort);
    if (inferred) {
      EXPECT_LE(ours.statistics.std, 1.15 * theirs.statistics.std);
      EXPECT_LE(oursShort, 1.15 * theirsShort);
    }
  }
}

// The station file reads back through the model's reader, and predicts what the fit does; its
// datums agree with NOAA's published ones for Honolulu (1983-2001 epoch) to 1.5 cm about MSL.
TEST(Fit, StationFileReadsBackAndPredictsTheFit) {
  const ObservationFile file = readObservations(kSource + "/tests/analysis/utide/HNL2010.asc", {});
  AnalysisOptions options;
  options.trend = false;
  const Analysis a = analyse(file.observations, options);
  const Datums datums = datumsOf(a);
  StationIdentity identity{"local/honolulu", "Honolulu", 21.3067, -157.867, "Pacific/Honolulu"};
  const std::string text = stationJson(a, datums, identity, file, "HNL2010.asc");
  const model::StationRead back = model::parseStation(text, "honolulu.json");
  ASSERT_TRUE(back.station) << back.error;
  EXPECT_EQ(back.station->harmonics.terms.size(), a.constituents.size());
  EXPECT_EQ(nlohmann::json::parse(text)["nodal"], "continuous");
  model::Harmonics h = back.station->harmonics;
  h.meanLevel = *model::datumHeight(*back.station, "MSL");
  const std::vector<double> times = {k2010 + 1234.0, k2010 + 100 * 86400.0, k2010 + 3e7};
  const std::vector<double> fromFile = modelHeights(h, times), fromFit = predictAnalysis(a, times);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(fromFile[i], fromFit[i], 1e-9);
  // NOAA's Honolulu datums, metres: MHHW 1.741, MSL 1.412, MLLW 1.161, HAT 1.989, LAT 1.029.
  std::printf("datums about MSL (m): MHHW %+.4f (NOAA +0.329), MLLW %+.4f (NOAA -0.251), HAT %+.4f (NOAA +0.577), LAT %+.4f (NOAA -0.383)\n",
              datums.mhhw - datums.msl, datums.mllw - datums.msl, datums.hat - datums.msl, datums.lat - datums.msl);
  EXPECT_NEAR(datums.mhhw - datums.msl, 1.741 - 1.412, 0.015);
  EXPECT_NEAR(datums.mllw - datums.msl, 1.161 - 1.412, 0.015);
  EXPECT_LT(datums.lat, datums.mllw);
  EXPECT_GT(datums.hat, datums.mhhw);

  // Fitted in NOAA's yearly convention, the file says so and predicts in it, across a year's end.
  options.nodal = model::NodalConvention::year;
  const Analysis y = analyse(file.observations, options);
  const model::StationRead yearly = model::parseStation(stationJson(y, datumsOf(y), identity, file, "HNL2010.asc"), "y.json");
  ASSERT_TRUE(yearly.station) << yearly.error;
  EXPECT_EQ(yearly.station->harmonics.nodal, model::NodalConvention::year);
  model::Harmonics hy = yearly.station->harmonics;
  hy.meanLevel = *model::datumHeight(*yearly.station, "MSL");
  const std::vector<double> around = {k2010 - 3600.0, k2010 + 3600.0, k2010 + 200 * 86400.0};
  const std::vector<double> a1 = modelHeights(hy, around), a2 = predictAnalysis(y, around);
  for (std::size_t i = 0; i < around.size(); ++i) EXPECT_NEAR(a1[i], a2[i], 1e-9);
  EXPECT_GT(std::fabs(modelHeights(h, around)[0] - a1[0]), 1e-4);  // the two conventions differ
}

TEST(Fit, RefusalsSayWhy) {
  Observations one;
  one.times = {k2010};
  one.heights = {1.0};
  try {
    analyse(one, {});
    FAIL();
  } catch (const AnalysisError& e) {
    EXPECT_STREQ(e.what(), "1 observation: an analysis needs a record of many");
  }
  Observations day;
  for (int h = 0; h < 25; ++h) {
    day.times.push_back(k2010 + h * 3600.0);
    day.heights.push_back(std::sin(h));
  }
  AnalysisOptions options;
  options.constituents = {"M2", "S2", "K1", "O1", "N2", "M4", "MS4", "M6", "S4", "2N2", "Q1", "P1", "K2"};
  options.rayleigh = 0.0;
  try {
    analyse(day, options);
    FAIL();
  } catch (const AnalysisError& e) {
    EXPECT_STREQ(e.what(), "25 observations for 28 unknowns (13 constituents, the mean and the trend): a longer record is needed");
  }
  EXPECT_THROW(parseInference("S2:M2:0.4"), AnalysisError);
  EXPECT_THROW(parseInference("S2:M2:-1:0"), AnalysisError);
  EXPECT_THROW(parseInference("XX9:M2:0.4:0"), AnalysisError);
  const Inference i = parseInference("S2:M2:0.38:-19");
  EXPECT_EQ(i.reference, "M2");
  EXPECT_DOUBLE_EQ(i.phaseOffsetDegrees, -19.0);
}

}  // namespace
}  // namespace zorval::analysis
