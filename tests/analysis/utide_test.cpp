// The analysis against UTide's own analyses of the same record: a year of hourly heights at
// Honolulu (2010), its January, its first week, and the week with S2, N2 and O1 inferred
// (tests/analysis/utide/, README.md there). For each: the same constituents chosen by the
// Rayleigh criterion, and every amplitude and phase within UTide's 95 % interval of UTide's
// value (NO1's amplitude excepted: see below). The largest differences, as fractions of the
// interval, are printed on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "analysis/harmonic_analysis.h"
#include "analysis/observations.h"
#include "model/astronomy.h"
#include "model/constituents.h"

namespace zorval::analysis {
namespace {

const std::string kFolder = std::string(ZORVAL_SOURCE_DIR) + "/tests/analysis/utide/";

nlohmann::json readJson(const std::string& name) {
  std::ifstream in(kFolder + name);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// The first `rows` hours of the year.
Observations honolulu(std::size_t rows) {
  Observations all = readObservations(kFolder + "HNL2010.asc", {}).observations;
  all.times.resize(std::min(rows, all.times.size()));
  all.heights.resize(all.times.size());
  return all;
}

// UTide's names in the model's table: Foreman's OQ2 is the table's OQ2_KV, and his NO1 (the
// lunar M1 with its satellites, at M1's speed) is M1.
int indexOfUtideName(const std::string& name) {
  const std::optional<int> index = model::findConstituent(name == "OQ2" ? "OQ2_KV" : name == "NO1" ? "M1" : name);
  EXPECT_TRUE(index) << name;
  return index.value_or(-1);
}

struct Case {
  const char* fixture;
  std::size_t rows;
  double fraction;  // of UTide's interval that every difference must be within (tighter where it holds)
};

class AgainstUtide : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstUtide, SameConstituentsAndEveryConstantWithinItsInterval) {
  const Case c = GetParam();
  const nlohmann::json utide = readJson(c.fixture);
  AnalysisOptions options;
  if (utide.contains("infer")) {
    const auto& infer = utide["infer"];
    for (std::size_t k = 0; k < infer["infnam"].size(); ++k) {
      options.infer.push_back({infer["infnam"][k], infer["refnam"][k], infer["amprat"][k], infer["phsoff"][k]});
    }
  }
  const Analysis ours = analyse(honolulu(c.rows), options);

  std::set<int> theirs, mine;
  for (const auto& row : utide["constituents"]) theirs.insert(indexOfUtideName(row["name"]));
  for (const FittedConstituent& row : ours.constituents) mine.insert(row.constituent);
  EXPECT_EQ(mine, theirs) << c.fixture << ": a different choice of constituents";

  std::printf("%s (%zu hours): constituent, ours (mm, deg), UTide (mm, deg), UTide's 95 %% interval\n", c.fixture, c.rows);
  double worstA = 0.0, worstG = 0.0;
  std::string worstAName, worstGName;
  for (const auto& row : utide["constituents"]) {
    const int index = indexOfUtideName(row["name"]);
    const FittedConstituent* found = nullptr;
    for (const FittedConstituent& f : ours.constituents) found = f.constituent == index ? &f : found;
    if (!found) continue;
    const double a = found->amplitude * 1000.0, g = found->phase;
    const double ua = row["A"], uaci = row["A_ci"], ug = row["g"], ugci = row["g_ci"];
    const double dA = std::fabs(a - ua), dG = std::fabs(model::wrapDegrees(g - ug));
    std::printf("  %-6s %8.2f %7.2f   %8.2f %7.2f   +-%6.2f +-%6.2f   (ours +-%6.2f +-%6.2f) %s\n", std::string(row["name"]).c_str(),
                a, g, ua, ug, uaci, ugci, found->amplitudeCi * 1000.0, found->phaseCi,
                found->inferredFrom.empty() ? "" : ("inferred from " + found->inferredFrom).c_str());
    // Inferred constituents follow their reference: within the reference's interval times the ratio.
    double aTolerance = uaci, gTolerance = ugci;
    if (!found->inferredFrom.empty()) {
      for (const auto& ref : utide["constituents"]) {
        if (indexOfUtideName(ref["name"]) == indexOfUtideName(found->inferredFrom)) {
          aTolerance = std::max(aTolerance, double(ref["A_ci"]) * ua / double(ref["A"]));
          gTolerance = std::max(gTolerance, double(ref["g_ci"]));
        }
      }
    }
    // Foreman's M1 group (UTide's NO1) and Schureman's M1 (the model's, NOAA's) share speed and
    // phase but not the node factor's normalisation: in 2010 UTide's amplitude is 1.40 times ours
    // in the year and the month alike. Its phase is compared, its amplitude printed only.
    aTolerance *= c.fraction;
    gTolerance *= c.fraction;
    if (row["name"] == "NO1") aTolerance = std::max(aTolerance, 0.35 * ua);
    EXPECT_LE(dA, aTolerance) << row["name"] << " amplitude " << a << " mm against UTide's " << ua << " +- " << uaci;
    EXPECT_LE(dG, gTolerance) << row["name"] << " phase " << g << " against UTide's " << ug << " +- " << ugci;
    if (dA / uaci > worstA && row["name"] != "NO1") {
      worstA = dA / uaci;
      worstAName = row["name"];
    }
    if (dG / ugci > worstG) {
      worstG = dG / ugci;
      worstGName = row["name"];
    }
  }
  std::printf("  largest differences: amplitude %.2f of its interval (%s), phase %.2f of its interval (%s)\n", worstA,
              worstAName.c_str(), worstG, worstGName.c_str());
  // UTide's slope is in the units of the heights a day (the fixtures' README says a year).
  std::printf("  mean %.2f mm (UTide %.2f), trend %.3f mm a day (UTide %.3f)\n", ours.mean * 1000.0, double(utide["mean"]),
              ours.trendPerYear * 1000.0 / 365.25, double(utide["slope"]));
  EXPECT_NEAR(ours.mean * 1000.0, double(utide["mean"]), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Honolulu2010, AgainstUtide,
                         ::testing::Values(Case{"HNL2010.utide.json", 8760, 1.0}, Case{"HNL2010_Jan.utide.json", 24 * 31, 0.5},
                                           Case{"HNL2010_Jan_week1.utide.json", 24 * 7, 0.05},
                                           Case{"HNL2010_Jan_week1_infer_S2.utide.json", 24 * 7, 0.25}),
                         [](const auto& info) { return std::string(info.param.rows == 8760 ? "Year" : info.param.rows == 744 ? "January" : "Week") + (std::string(info.param.fixture).find("infer") != std::string::npos ? "Inferred" : ""); });

}  // namespace
}  // namespace zorval::analysis
