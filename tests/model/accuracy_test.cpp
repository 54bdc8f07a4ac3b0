// The model against a second, deliberately plain computation: the same sum evaluated sample by
// sample with the node factors and arguments computed afresh at every sample (no days, no
// interpolation, no Newton), extremes taken as the highest and lowest samples. Every high and
// low of a year at 50 stations must agree within a minute and 1 mm.
//
// To keep the run short the plain side scans every 6 minutes, then every minute within 6 minutes
// of each sampled extreme, then every 10 seconds within a minute of that; node factors are computed
// at every one of those samples. A stand where the rate touches zero twice within two coarse steps
// and the height moves less than 1 mm (a high and a low of the same height minutes apart) is
// below what that scan can see: such pairs of the model are counted and reported, not failed.
// Built with sanitizers the test takes 5 stations and one month.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"
#include "model/events.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStations = 5;
constexpr double kSpanDays = 31.0;
#else
constexpr std::size_t kStations = 50;
constexpr double kSpanDays = 365.0;
#endif
constexpr double kTimeTolerance = 60.0;     // seconds
constexpr double kHeightTolerance = 0.001;  // metres

std::vector<StationFile> sampleStations() {
  std::ifstream in(fixturePath("sample50.json"));
  std::stringstream content;
  content << in.rdbuf();
  const nlohmann::json all = nlohmann::json::parse(content.str());
  std::vector<StationFile> stations;
  for (const nlohmann::json& s : all) {
    StationRead r = parseStation(s.dump(), "sample50.json");
    EXPECT_TRUE(r.station.has_value()) << r.error;
    // The plain sum computes f and u at every sample: the continuous convention.
    if (r.station) r.station->harmonics.nodal = NodalConvention::continuous;
    if (r.station) stations.push_back(*r.station);
  }
  return stations;
}

// The plain sum at one instant, node factors from the instant's own arguments.
double plainHeight(const Harmonics& h, const Astronomy& a, const RuleValues& r) {
  double height = h.meanLevel;
  for (const HarmonicTerm& term : h.terms) {
    const NodeCorrection n = nodeCorrection(term.constituent, r);
    const double angle = equilibriumArgument(term.constituent, a) + n.u - term.phaseDegrees;
    height += n.f * term.amplitude * std::cos(reduceDegrees(angle) * std::numbers::pi / 180.0);
  }
  return height;
}
double plainHeight(const Harmonics& h, double t) {
  const Astronomy a = astronomyAt(t);
  return plainHeight(h, a, ruleValues(a));
}

// The best sample within `half` seconds of `centre` at `step` seconds: the highest or lowest.
Extreme bestSample(const Harmonics& h, double centre, double half, double step, bool high) {
  Extreme best{centre, plainHeight(h, centre), high};
  for (double t = centre - half; t <= centre + half + 1e-9; t += step) {
    const double height = plainHeight(h, t);
    if (high ? height > best.height : height < best.height) best = {t, height, high};
  }
  return best;
}

TEST(Accuracy, ModelAgreesWithAPlainSampledSum) {
  const std::vector<StationFile> stations = sampleStations();
  ASSERT_EQ(stations.size(), 50u);
  const double from = utc(2027, 1, 1), to = from + kSpanDays * 86400.0;
  constexpr double kCoarse = 360.0;  // seconds

  // The coarse scan, all stations at each sample (the arguments computed once a sample).
  std::vector<std::vector<Extreme>> plain(kStations);
  std::vector<std::array<double, 2>> previous(kStations);
  for (std::int64_t j = -2;; ++j) {
    const double t = from + static_cast<double>(j) * kCoarse;
    if (t > to + kCoarse) break;
    const Astronomy a = astronomyAt(t);
    const RuleValues r = ruleValues(a);
    for (std::size_t k = 0; k < kStations; ++k) {
      const double h = plainHeight(stations[k].harmonics, a, r);
      const double h1 = previous[k][1], h0 = previous[k][0];
      if (j >= 0) {
        const double tMiddle = t - kCoarse;
        if ((h1 > h0 && h1 >= h) || (h1 < h0 && h1 <= h)) {
          const bool high = h1 > h0;
          Extreme e = bestSample(stations[k].harmonics, tMiddle, kCoarse, 60.0, high);
          e = bestSample(stations[k].harmonics, e.time, 60.0, 10.0, high);
          if (e.time >= from && e.time < to) plain[k].push_back(e);
        }
      }
      previous[k] = {h1, h};
    }
  }

  double worstTime = 0.0, worstHeight = 0.0;
  std::size_t events = 0, stands = 0;
  for (std::size_t k = 0; k < kStations; ++k) {
    SCOPED_TRACE(stations[k].id);
    const std::vector<Extreme> model = findExtremes(stations[k].harmonics, from, to);
    // Events near the ends may fall either side of them in one computation and not the other.
    auto inside = [&](const Extreme& e) { return e.time >= from + 600.0 && e.time < to - 600.0; };
    std::size_t matched = 0, modelInside = 0;
    // Pairs of the model too close and too flat for the coarse scan.
    std::vector<bool> stand(model.size(), false);
    for (std::size_t m = 0; m + 1 < model.size(); ++m) {
      if (model[m + 1].time - model[m].time < 2 * kCoarse &&
          std::fabs(model[m + 1].height - model[m].height) < kHeightTolerance) {
        stand[m] = stand[m + 1] = true;
      }
    }
    for (std::size_t m = 0; m < model.size(); ++m) {
      if (!inside(model[m])) continue;
      bool seen = false;
      for (const Extreme& p : plain[k]) seen = seen || std::fabs(p.time - model[m].time) <= kTimeTolerance;
      if (seen || !stand[m]) {
        ++modelInside;
      } else {
        ++stands;
      }
    }
    for (const Extreme& p : plain[k]) {
      if (!inside(p)) continue;
      auto nearest = std::min_element(model.begin(), model.end(), [&](const Extreme& a, const Extreme& b) {
        return std::fabs(a.time - p.time) < std::fabs(b.time - p.time);
      });
      ASSERT_NE(nearest, model.end());
      EXPECT_EQ(nearest->high, p.high);
      EXPECT_LE(std::fabs(nearest->time - p.time), kTimeTolerance) << p.time;
      EXPECT_LE(std::fabs(nearest->height - p.height), kHeightTolerance) << p.time;
      worstTime = std::max(worstTime, std::fabs(nearest->time - p.time));
      worstHeight = std::max(worstHeight, std::fabs(nearest->height - p.height));
      ++matched;
    }
    EXPECT_EQ(matched, modelInside) << "the plain scan and the model find different numbers of extremes";
    if (matched != modelInside) {
      for (const Extreme& m : model) {
        bool seen = false;
        for (const Extreme& p : plain[k]) seen = seen || std::fabs(p.time - m.time) <= kTimeTolerance;
        if (!seen && inside(m)) ADD_FAILURE() << "only the model has " << (m.high ? "high " : "low ") << m.time << " " << m.height;
      }
    }
    events += matched;
  }
  std::printf("%zu extremes at %zu stations over %.0f days: largest differences %.1f s, %.2e m; "
              "%zu extremes in stands below the plain scan's step\n",
              events, kStations, kSpanDays, worstTime, worstHeight, stands);
}

}  // namespace
}  // namespace zorval::model
