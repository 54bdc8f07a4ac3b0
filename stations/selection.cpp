// The region, subregion and method menus, and the flow from them to the details screen.
#include "stations/selection.h"

#include <cmath>
#include <string>

#include "console/format.h"
#include "stations/screens.h"
#include "stations/subregions.h"
#include "catalogue/substation_list.h"

namespace zorval {
namespace {

// What the menus have fixed so far, and the station method 1 offers.
struct Selection {
  std::int16_t regionNumber = 0;
  std::string subregionAnswer;
  std::string stationName;
  std::int16_t selectedPosition = 0;
};

// Asks for a region number until it is 1 to 5; another answer is refused and the same
// prompt asked again.
std::int16_t askRegion(Console& console) {
  for (;;) {
    const auto items = console.inputLine("               Your Choice", PromptForm::questionMark, {ItemType::integer});
    const std::int16_t region = std::get<std::int16_t>(items.at(0));
    if (region >= 1 && region <= kRegions) return region;
  }
}

// The subregion screen of a region; the answer is taken as typed.
void subregionScreen(Console& console, Selection& selection) {
  console.clearScreen();
  console.moveCursor(3, 8);
  console.printLine("These are the various subregions:");
  console.printLine();
  for (int subregion = 0; subregion <= 9; ++subregion) {
    console.tab(12);
    console.printLine(subregionNameAt(10 * selection.regionNumber + subregion));
  }
  console.printLine();
  const auto items = console.inputLine("     Your Choice? ", PromptForm::plain, {ItemType::text});
  selection.subregionAnswer = std::get<std::string>(items.at(0));
}

// The region screen with the stored region and subregion offered for reuse. Leaves the
// cursor where the method menu continues.
void regionScreen(Console& console, Selection& selection) {
  console.setWindow();
  console.clearScreen();
  console.moveCursor(2, 10);
  console.printLine("You have five major regions to choose from:");
  console.printLine();
  for (int region = 1; region <= kRegions; ++region) {
    console.tab(8);
    console.printLine(kRegionLines[region]);
  }
  console.printLine();
  console.tab(10);
  console.print("The last prediction was in Region (");
  console.printNumber(std::int32_t{selection.regionNumber});
  console.printLine(").");
  console.tab(10);
  console.printLine("Is this the one to use? (y/n)");
  if (waitYesNo(console) == 'N') {
    console.printLine();
    selection.regionNumber = askRegion(console);
    subregionScreen(console, selection);
    return;
  }
  console.printLine();
  console.tab(10);
  console.print("Specifically, ");
  console.printLine(subregionName(selection.regionNumber, selection.subregionAnswer));
  console.tab(10);
  console.printLine("Is this still valid? (y/n)");
  console.discardWaitingKeys();  // the answer is a key typed after the question
  if (waitYesNo(console) == 'N') subregionScreen(console, selection);
}

// The method menu below the current row; returns 1, 2 or 3.
int methodMenu(Console& console, const Selection& selection) {
  console.printLine();
  console.printLine("  How do you want to select the station?");
  console.printLine();
  console.tab(8);
  console.print("(1) The station last used: ");
  console.printLine(selection.stationName);
  console.tab(8);
  console.printLine("(2) From a listing");
  console.tab(8);
  console.printLine("(3) Find a station in the vicinity");
  console.printLine();
  console.tab(10);
  console.printLine("Your choice? ");
  for (;;) {
    const std::string key = console.waitKey();
    if (key.size() != 1) continue;
    const double value = roundHalfEven(numericValue(key));
    if (value == 1.0 || value == 2.0 || value == 3.0) return static_cast<int>(value);
  }
}

// The position of the last-used station in the list just read: its stored position when
// that still holds its name (the list may be another subregion's, or changed), else the
// first position with that name.
std::optional<std::int16_t> lastUsedPosition(const SubstationTable& table, const Selection& selection) {
  const std::int16_t stored = selection.selectedPosition;
  if (const auto position = stationAt(table, stored); position && table[*position].name == selection.stationName)
    return position;
  return findStationByName(table, selection.stationName);
}

}  // namespace

std::optional<std::int16_t> stationAt(const SubstationTable& table, double answer) {
  const double position = roundHalfEven(answer);
  if (!(position >= 1.0 && position < kSubstationPositions)) return std::nullopt;
  const auto index = static_cast<std::int16_t>(position);
  if (table[index].name.empty()) return std::nullopt;
  return index;
}

std::optional<std::int16_t> findStationByName(const SubstationTable& table, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (int p = 1; p < kSubstationPositions; ++p)
    if (table[p].name == name) return static_cast<std::int16_t>(p);
  return std::nullopt;
}

std::optional<StationChoice> selectStation(Console& console, HeightUnit unit, std::string& stationName,
                                           HistoryRecord& history, SelectionFileProblems& problems) {
  Selection selection{history.regionNumber, history.subregionAnswer, stationName, history.stationPosition};
  regionScreen(console, selection);
  for (;;) {
    const int method = methodMenu(console, selection);
    console.clearScreen();
    console.moveCursor(10, 34);
    console.print("PLEASE WAIT");
    console.present();
    ListReading list = readSubstationList(selection.regionNumber, selection.subregionAnswer);
    if (list.failure) {
      problems.listUnreadable(selection.regionNumber, selection.subregionAnswer, list);
      return std::nullopt;
    }
    const SubstationTable table = std::move(list.table);

    // The station: the last used one, or a new choice from the listing or the search.
    std::optional<std::int16_t> position;
    bool newChoice = true;
    if (method == 1) {
      position = lastUsedPosition(table, selection);
      newChoice = !position;
      if (!position) position = browseListing(console, table);
    } else if (method == 2) {
      position = browseListing(console, table);
    } else {
      position = searchVicinity(console, table);
    }
    if (!position) return std::nullopt;
    selection.selectedPosition = *position;
    const SubstationEntry& entry = table[*position];

    // A new choice is remembered before its details are shown.
    if (newChoice) {
      selection.stationName = entry.name;
      stationName = entry.name;
      history = HistoryRecord{selection.regionNumber, selection.subregionAnswer, selection.stationName,
                              selection.selectedPosition};
      if (const std::optional<FileProblem> problem = writeHistory(history)) problems.historyNotWritten(*problem);
    }

    StationCorrections corrections;
    switch (showDetails(console, entry, selection.stationName, selection.regionNumber, unit, problems, corrections)) {
      case DetailsAnswer::confirmed:
        return StationChoice{selection.regionNumber,
                             selection.subregionAnswer,
                             std::string(subregionName(selection.regionNumber, selection.subregionAnswer)),
                             selection.selectedPosition,
                             entry,
                             corrections};
      case DetailsAnswer::exit:
        return std::nullopt;
      case DetailsAnswer::declined:
        console.setWindow();
        console.clearScreen();
        break;
    }
  }
}

}  // namespace zorval
