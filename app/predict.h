// The computation as the program runs it: the engine's tables kept for the whole run, and
// one prediction with the progress box on the screen.
#pragma once
#include <string_view>
#include "console/console.h"
#include "engine/corrections.h"
#include "engine/events.h"
#include "app/request.h"

namespace zorval {

// Builds the cosine table and the constituent speeds; part of the start-up steps.
void setUpEngineTables();

// Computes the high and low waters of the request for a subordinate station of the
// reference station referenceName, showing the progress box. Sets request.baseJulianDay.
// A constants file that cannot be opened shows its dialog and throws EndProgram.
EventList predictTides(Console& console, PredictionRequest& request,
                       std::string_view referenceName, const StationCorrections& corrections);

}  // namespace zorval
