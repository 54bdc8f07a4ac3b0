// Choosing a station: region, subregion and method, the list file, the listing browser or
// the vicinity search, and the details screen with its note.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "console/console.h"
#include "engine/corrections.h"
#include "files/history.h"
#include "engine/units.h"
#include "stations/file_problems.h"
#include "catalogue/substation.h"

namespace zorval {

// The station the user confirmed with y on the details screen.
struct StationChoice {
  std::int16_t regionNumber = 0;
  std::string subregionAnswer;
  std::string subregionText;       // the subregion's name, as the menus show it
  std::int16_t selectedPosition = 0;
  SubstationEntry station;         // its entry of the substation list
  StationCorrections corrections;  // as handed to the engine and the printed report
};

// Builds the subregion names; part of the start-up steps.
void setUpSubregionNames();

// Runs the selection screens; the details screen shows heights in `unit`. stationName (the
// station chosen last) and history follow a new choice (and HISTORY.DAT is rewritten).
// Returns the choice, or nothing when the user left with X (the caller then asks whether
// to do another prediction). A list, notes or history file that cannot be read or written
// goes to `problems`, which decides what follows.
std::optional<StationChoice> selectStation(Console& console, HeightUnit unit, std::string& stationName,
                                           HistoryRecord& history, SelectionFileProblems& problems);

}  // namespace zorval
