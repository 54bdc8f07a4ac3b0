#include "app/stored_files.h"

#include <algorithm>

#include "traps/control.h"
#include "traps/dialogs.h"

namespace zorval::flow {

HistoryRecord readHistory(Console& console) {
  HistoryReading reading = zorval::readHistory();
  if (reading.problem) {
    showHistoryDialog(console);
    console.clearScreen();
    throw EndProgram{1};
  }
  return reading.record;
}

StoredPrediction storedPrediction(const PredictionRequest& request, const EventList& events) {
  // The request's header part, and the events.
  return StoredPrediction{request, events};
}

bool writePredictionFile(Console& console, const PredictionRequest& request, const EventList& events) {
  const std::optional<FileProblem> problem = zorval::writePredictionFile(request.fileName, storedPrediction(request, events));
  if (!problem) return true;
  showFileProblemDialog(console, "The prediction could not be written to", request.fileName, problem->text());
  return false;
}

bool readPredictionFile(Console& console, PredictionRequest& request, EventList& events) {
  console.clearScreen();
  PredictionFileReading reading = zorval::readPredictionFile(request.fileName);
  if (reading.problem) {
    showPredictionFileDialog(console);
    request.outputChoice = 0;
    return false;
  }
  const StoredPrediction& stored = reading.prediction;
  static_cast<PredictionHeader&>(request) = stored;
  request.unit = unitOfLabel(stored.unitText);
  events = stored.events;
  return true;
}

void StationFileDialogs::listUnreadable(std::int16_t regionNumber, std::string_view subregionAnswer,
                                        const ListReading& reading) {
  if (reading.problem == ListProblem::none) {
    showSubstationListDialog(console_, listFileSuffix(regionNumber, subregionAnswer));
  } else {
    showFileProblemDialog(console_, "The station list cannot be read:", reading.failure->file, reading.failure->text());
  }
  console_.clearScreen();
  throw EndProgram{1};
}

void StationFileDialogs::notesUnreadable(std::int16_t regionNumber, const NotesReading&) {
  showNotesDialog(console_, regionNumber);
  console_.clearScreen();
  throw EndProgram{1};
}

void StationFileDialogs::historyNotWritten(const FileProblem& problem) {
  showFileProblemDialog(console_, "The station could not be remembered in", problem.file, problem.text());
}

}  // namespace zorval::flow
