// The observation readers of the harmonic analysis (zorval-tides analyse and residual): any bytes
// give observations in time order, instants distinct, heights finite, every row counted once, or
// one error naming the file; a record read is analysed without a fault (M2 and K1, or a refusal
// that says why).
#include <cmath>
#include <string>

#include "analysis/harmonic_analysis.h"
#include "analysis/observations.h"
#include "tests/fuzz/checks.h"

namespace zorval::fuzz {

void checkObservations(std::string_view data) {
  constexpr const char* kFile = "fuzzed.csv";
  analysis::ObservationFile file;
  try {
    file = analysis::parseObservations(std::string(data), kFile, {});
  } catch (const analysis::ObservationError& e) {
    const std::string what = e.what();
    ZORVAL_REQUIRE(what.starts_with(std::string(kFile) + ":"), "the refusal does not name the file");
    ZORVAL_REQUIRE(what.find('\n') == std::string::npos, "the refusal is more than one line");
    return;
  }
  const analysis::Observations& obs = file.observations;
  ZORVAL_REQUIRE(!obs.times.empty() && obs.times.size() == obs.heights.size(), "no observations, or times and heights apart");
  ZORVAL_REQUIRE(obs.times.size() + file.missing + file.flagged == file.rows, "a row counted twice or not at all");
  for (std::size_t i = 0; i < obs.times.size(); ++i) {
    ZORVAL_REQUIRE(std::isfinite(obs.times[i]) && std::isfinite(obs.heights[i]), "a time or height that is not finite");
    ZORVAL_REQUIRE(i == 0 || obs.times[i - 1] < obs.times[i], "times out of order or repeated");
  }
  analysis::AnalysisOptions options;
  options.constituents = {"M2", "K1"};
  try {
    const analysis::Analysis a = analysis::analyse(obs, options);
    for (const analysis::FittedConstituent& c : a.constituents) {
      ZORVAL_REQUIRE(std::isfinite(c.amplitude) && c.amplitude >= 0.0 && std::isfinite(c.phase), "a constant that is not finite");
    }
  } catch (const analysis::AnalysisError& e) {
    ZORVAL_REQUIRE(std::string(e.what()).find('\n') == std::string::npos, "the refusal is more than one line");
  }
}

}  // namespace zorval::fuzz
