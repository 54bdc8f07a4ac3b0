// The cost of zorval-tides' requests inside one process: a year for one station (the
// catalogue read, the station found by name, twelve windows joined, the CSV written), and a
// search of the catalogue by name. bench/tides-instructions counts whole processes.
#include <benchmark/benchmark.h>

#include <string>

#include "catalogue/catalogue.h"
#include "forecast/formats/output.h"
#include "forecast/dates.h"
#include "forecast/predict_query.h"

namespace {

using namespace zorval::tides;

const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";

void yearForOneStation(benchmark::State& state) {
  std::size_t events = 0;
  for (auto _ : state) {
    Catalogue catalogue(kData);
    PredictQuery query;
    query.station = "Bar Harbor";
    query.firstDay = daysFromCivil(2026, 1, 1);
    query.dayCount = 365;
    const PredictionOutput prediction = predictTides(catalogue, query);
    const std::string csv = predictionText(prediction, Format::csv);
    events = prediction.events.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(yearForOneStation)->Unit(benchmark::kMillisecond);

void searchByName(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    Catalogue catalogue(kData);
    found = catalogue.search("harbor").size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["stations"] = static_cast<double>(found);
}
BENCHMARK(searchByName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
