// The cost of the continuous model per predicted day: highs and lows, and heights at 6-minute
// steps, for Seattle (30 constituents of amplitude) and Anchorage (117), constants in memory.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "model/events.h"
#include "model/station_file.h"

namespace {

using namespace zorval::model;

const Harmonics& station(const char* file) {
  static std::string last;
  static Harmonics harmonics;
  if (last != file) {
    StationRead read = readStationFile(std::string(ZORVAL_SOURCE_DIR) + "/tests/model/fixtures/" + file);
    if (!read.station) throw std::runtime_error(read.error);
    harmonics = read.station->harmonics;
    last = file;
  }
  return harmonics;
}

constexpr double kStart = 1798761600.0;  // 2027-01-01 00:00 UTC

// state.range(0): days; items processed: days predicted.
void extremes(benchmark::State& state, const char* file) {
  const Harmonics& h = station(file);
  const double days = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(findExtremes(h, kStart, kStart + days * 86400.0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sixMinuteHeights(benchmark::State& state, const char* file) {
  const Harmonics& h = station(file);
  const double days = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(heightsAtSteps(h, kStart, kStart + days * 86400.0, 360.0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(extremes, seattle, "seattle.json")->Arg(1)->Arg(31)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extremes, anchorage, "anchorage.json")->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixMinuteHeights, seattle, "seattle.json")->Arg(365)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
