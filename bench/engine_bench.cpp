// The cost of a prediction: the whole 31-day computation for a reference station with 37
// constituents whose constants are already in memory, and the epoch computation alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/prediction.h"

namespace {

using namespace zorval;

const HarmonicConstants& harbour() {
  static const HarmonicConstants constants = [] {
    std::ifstream in(std::string(ZORVAL_SOURCE_DIR) + "/tests/engine/fixtures/REFSTA/Harbour.xhc", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<HarmonicConstants> c = parseHarmonicConstants(text.str());
    if (!c) throw std::runtime_error("the harbour constants cannot be read");
    return *c;
  }();
  return constants;
}

int activeCount(const HarmonicConstants& c) {
  int n = 0;
  for (std::size_t k = 1; k <= kConstituentSlots; ++k) n += c.amplitude[k] != 0 ? 1 : 0;
  return n;
}

// Epoch, active list, hourly series, search and conversion of a 31-day prediction.
void wholeMonthPrediction(benchmark::State& state) {
  EngineTables tables = makeEngineTables();  // built once at start-up in the program
  const HarmonicConstants& constants = harbour();
  const MonthLengthTable months = monthLengthsForStartYear(2000);
  const PredictionSpan span{3, 1, 2000, 31, HeightUnit::feet};
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 12;
  corrections.lowWaterTimeDifference = -7;
  corrections.highWaterRatio = 92;
  corrections.lowWaterOffset = 1;
  NoProgress quiet;
  int events = 0;
  for (auto _ : state) {
    Prediction p = predict(tables, span, months, constants, corrections, quiet);
    events = p.events.eventCount;
    benchmark::DoNotOptimize(p);
  }
  state.counters["constituents"] = activeCount(constants);
  state.counters["events"] = events;
}
BENCHMARK(wholeMonthPrediction)->Unit(benchmark::kMicrosecond);

// Node factors and equilibrium arguments of all slots for one epoch.
void epochComputation(benchmark::State& state) {
  EngineTables tables = makeEngineTables();
  const MonthLengthTable months = monthLengthsForStartYear(2000);
  for (auto _ : state) {
    double jd = computeEpoch(3, 1, 2000, months, tables.constituents);
    benchmark::DoNotOptimize(jd);
    benchmark::DoNotOptimize(tables.constituents);
  }
}
BENCHMARK(epochComputation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
