// What zorval-tides serve answers, through the command line's own queries (searchStations,
// predictTides) and output forms: station lists, a station, a prediction, and the graph of a
// prediction. Each call stands alone (nothing is kept from one request to the next but the
// catalogue, read once, with its names prepared for search once, and again on a reload); each
// thread reads it through a reader of its own, as a reader keeps the rows it parsed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "forecast/formats/output.h"
#include "forecast/current_query.h"
#include "forecast/model_tides.h"
#include "forecast/predict_query.h"

namespace zorval::tides {

// The graph of a prediction: the days of `prediction` (its first day and count, clock and
// units), on the continuous model above `datum` (empty: the chart datum).
struct GraphQuery {
  PredictQuery prediction;
  std::string datum;
  bool stationUnits = true;  // the station's own units (else prediction.metres says)
  SpeedUnit speed = SpeedUnit::knots;  // a current station's
  int widthPx = 800, heightPx = 400;
  long long nowUtcSeconds = 0;  // where the now-mark goes
};

class Service {
 public:
  // The catalogue in dir, opened once here to check it. Throws Failure.
  explicit Service(std::filesystem::path dir);
  // The catalogue's names prepared for search now rather than at the first search (a server
  // does it at start, so that no request waits for it).
  void prepareSearch();
  // The catalogue read again (STATIONS.CSV, its names prepared for search): the requests that
  // begin after it read the new one, those in flight keep the one they began with. Throws
  // Failure, and the catalogue read before stays, when the folder cannot be read. The rows.
  std::size_t reload();
  // A request begins on this thread: the catalogue it reads, to its end, is the one read last.
  void beginRequest();
  // The rows of the catalogue read last.
  std::size_t rows() const;

  // JSON as `search --format json` writes it: the stations whose name holds every word of
  // text, the best first, at most count. Throws Refusal (404) when none matches.
  std::string search(const std::string& text, std::size_t count);
  // JSON as `search --near` writes it.
  std::string nearest(double latitude, double longitude, int count);
  // JSON of one station, as `predict --format json` describes it. Throws Refusal (404).
  std::string station(const std::string& id);
  // The prediction of a station given by its source id, in a format. Throws Refusal (404) for
  // an unknown id, Failure otherwise.
  std::string prediction(const PredictQuery& query, Format format, long long stampUtcSeconds);
  // The graph of the prediction's days as SVG or PNG, on the model: a tide station's heights,
  // a current station's velocity along its flood axis (flood positive, the zero line its
  // slacks, in query.speed). Throws Refusal (404, or 400 for what the station cannot answer: a
  // datum it does not give).
  std::string graph(const GraphQuery& query, bool asPng);

  // The continuous model's station of a source id, as predict and at load it. Throws Refusal
  // (404 for an unknown id; 400 for a station the model cannot predict, a current say; 500 for
  // a station file that cannot be read, named relative to the catalogue).
  ModelStation modelStation(const std::string& id);
  // The current station of a source id, as predict reads it; nothing for a tide station.
  // Throws Refusal (404; 400 for a current station without a model file; 500 for a station
  // file that cannot be read).
  std::optional<CurrentSource> currentSource(const std::string& id);
  // predict on the model in a format, as the command line answers it. Throws Refusal (400).
  std::string modelPredict(const ModelStation& station, const ModelPredictQuery& query, Format format,
                           long long stampUtcSeconds);
  // A message with the catalogue folder's path left out of the paths it names (a path
  // relative to the catalogue), for a client of the server.
  std::string inCatalogue(const std::string& message) const;
  // at on the model. Throws Refusal (400).
  std::string modelAtInstant(const ModelStation& station, double time, const std::string& datum, model::Units units,
                             ModelTime clock, Format format);

 private:
  Catalogue& catalogue();
  PredictionOutput predict(const PredictQuery& query);  // predictTides, an unknown id a 404
  std::string currentGraph(const CurrentSource& source, const GraphQuery& query, bool asPng);
  std::shared_ptr<const StationTable> current() const;
  std::filesystem::path dir_;
  mutable std::mutex mutex_;  // guards table_, which a reload replaces
  std::shared_ptr<const StationTable> table_;  // STATIONS.CSV, read at start and at each reload
};

}  // namespace zorval::tides
