// The cost of zorval-tides' requests inside one process: a year for one station (the
// catalogue read, the station found by name, twelve windows joined, the CSV written), and a
// search of the catalogue by name. bench/tides-instructions counts whole processes.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/tides/catalogue.h"
#include "tools/tides/output.h"
#include "tools/tides/range.h"
#include "tools/tides/text.h"

namespace {

using namespace zorval::tides;

const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";

void yearForOneStation(benchmark::State& state) {
  std::size_t events = 0;
  for (auto _ : state) {
    Catalogue catalogue(kData);
    std::vector<const Station*> ambiguous;
    const Station* station = catalogue.resolve("Bar Harbor", ambiguous);
    PredictionOutput out;
    out.station = station;
    out.reference = catalogue.reference(*station);
    out.details = catalogue.details(*station);
    out.firstDay = daysFromCivil(2026, 1, 1);
    out.dayCount = 365;
    auto predictor = Predictor::fromConstantsText(catalogue.constantsText(*station));
    RangeRequest request;
    request.firstDay = out.firstDay;
    request.dayCount = out.dayCount;
    request.timeZoneHundredths = out.details.timeZoneHundredths;
    request.corrections = out.details.corrections;
    out.events = predictRange(*predictor, request);
    out.offsets = shownOffsets(out);
    const std::string csv = predictionText(out, Format::csv);
    events = out.events.size();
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
