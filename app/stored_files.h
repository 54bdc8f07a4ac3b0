// The files the flow itself reads and writes (HISTORY.DAT at start-up, the prediction files
// of the main menu's choices 1 and 2) and what a problem with each of the program's files
// leads to, the station selection's among them.
#pragma once

#include "console/console.h"
#include "engine/events.h"
#include "files/history.h"
#include "files/prediction_file.h"
#include "stations/file_problems.h"
#include "app/request.h"

namespace zorval::flow {

// Reads HISTORY.DAT. When it is missing or does not hold the four items, shows the history
// dialog, clears the screen and throws EndProgram{1}.
HistoryRecord readHistory(Console& console);

// What a prediction file of the request holds: its header from the request, and the events.
StoredPrediction storedPrediction(const PredictionRequest& request, const EventList& events);

// Writes request.fileName. When it cannot be written, shows a framed dialog naming the file
// and the error and returns false.
bool writePredictionFile(Console& console, const PredictionRequest& request, const EventList& events);

// Clears the screen and reads request.fileName into request and events. When it is missing
// or malformed, shows the prediction-file dialog, sets the output choice back to 0 and
// returns false (the caller goes back to the main menu); the request keeps what it held.
bool readPredictionFile(Console& console, PredictionRequest& request, EventList& events);

// The station selection's files: a list or notes file that cannot be read shows its dialog,
// clears the screen and ends the program (EndProgram{1}); a HISTORY.DAT that cannot be
// replaced shows a framed dialog naming the file and the error, and the selection goes on.
class StationFileDialogs : public SelectionFileProblems {
 public:
  explicit StationFileDialogs(Console& console) : console_(console) {}
  void listUnreadable(std::int16_t regionNumber, std::string_view subregionAnswer, const ListReading& reading) override;
  void notesUnreadable(std::int16_t regionNumber, const NotesReading& reading) override;
  void historyNotWritten(const FileProblem& problem) override;

 private:
  Console& console_;
};

}  // namespace zorval::flow
