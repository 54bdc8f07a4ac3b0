#include "app/predict.h"

#include <cassert>
#include <optional>

#include "engine/prediction.h"
#include "app/progress_box.h"
#include "traps/control.h"
#include "traps/dialogs.h"

namespace zorval {
namespace {

// The cosine table and the speeds live from start-up to the end of the run; the node factors
// and arguments are those of the last epoch computed.
EngineTables& engineTables() {
  static EngineTables tables;
  return tables;
}

}  // namespace

void setUpEngineTables() { engineTables() = makeEngineTables(); }

EventList predictTides(Console& console, PredictionRequest& request, std::string_view referenceName,
                       const StationCorrections& corrections) {
  showProgressBox(console);

  // The epoch, before the constants are read. February is as the request screen leaves it.
  EngineTables& tables = engineTables();
  assert(tables.cosine[1] == 1.0 && "setUpEngineTables() is one of the start-up steps");
  PredictionSpan span;
  span.startMonth = request.startMonth;
  span.startDay = request.startDay;
  span.startYear = request.startYear;
  span.dayCount = request.dayCount;
  span.unit = request.unit;
  request.baseJulianDay = computeEpoch(span.startMonth, span.startDay, span.startYear,
                                       monthLengthsForStartYear(span.startYear), tables.constituents);

  std::optional<HarmonicConstants> constants = readHarmonicConstants(referenceName);
  if (!constants) {
    showReferenceFileDialog(console, referenceName);
    console.clearScreen();
    throw EndProgram{1};
  }

  ProgressBar bar(console, span.dayCount);
  Prediction prediction;
  prediction.baseJulianDay = request.baseJulianDay;
  predictFromConstants(tables.cosine, tables.constituents, *constants, span, corrections, bar, prediction);
  return prediction.events;
}

}  // namespace zorval
