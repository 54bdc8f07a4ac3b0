// Prediction files: the request and the event list of one prediction, stored by the user.
#pragma once
#include <string>
#include "console/console.h"
#include "engine/events.h"
#include "files/request.h"

namespace zorval {

// The file's text: a header line of eight items and one line of three items per event.
std::string predictionFileText(const PredictionRequest& request, const EventList& events);

// Writes request.fileName whole or not at all (temporary file and rename). When it cannot
// be written, shows a framed dialog naming the file and the error and returns false.
bool writePredictionFile(Console& console, const PredictionRequest& request, const EventList& events);

// Reads request.fileName under the prediction-file trap into request and events. When it is
// missing or malformed, shows the prediction-file dialog and returns false (the caller goes
// back to the main menu).
bool readPredictionFile(Console& console, PredictionRequest& request, EventList& events);

}  // namespace zorval
