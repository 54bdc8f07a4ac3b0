#include "app/app.h"

#include <cctype>
#include <exception>
#include <stdexcept>

#include "calendar/calendar.h"
#include "console/format.h"
#include "app/predict.h"
#include "app/stored_files.h"
#include "engine/moon_phases.h"
#include "presentation/moon_marks.h"
#include "presentation/run.h"
#include "presentation/table.h"
#include "stations/selection.h"
#include "stations/subregions.h"
#include "traps/control.h"
#include "traps/dialogs.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

void printAt(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column);
  console.print(text);
}

// The seven-line notice of the title screen: 75 characters a line, framed by asterisks at
// columns 5 and 75.
constexpr const char* kNotice[] = {
    "    ***********************************************************************",
    "    *  Tidal data from public sources: NOAA (public domain), TICON-4 and  *",
    "    *  Kartverket (CC BY 4.0), converted for this program by its authors; *",
    "    *  see data/README.md for the full attributions and licences.         *",
    "    *  The predictions are estimates. They are NOT FOR NAVIGATION, and    *",
    "    *  they come with no warranty of any kind.                            *",
    "    ***********************************************************************",
};

// Station selection, computation and the end of a prediction. Returns when the table is
// left with X, or when the selection is left with X.
void predictAndShow(Console& console, PredictionRequest& request, HistoryRecord& history,
                    const MoonMarks& moonMarks) {
  console.clearScreen();
  flow::StationFileDialogs problems(console);
  std::optional<StationChoice> choice = selectStation(console, request.unit, request.stationName, history, problems);
  if (!choice) return;

  PredictionRun run;
  const EventList events = predictTides(console, request, choice->station.referenceName, choice->corrections);
  run.prediction = flow::storedPrediction(request, events);
  run.moonMarks = moonMarks;
  run.subregionText = choice->subregionText;
  run.station = choice->station;
  run.corrections = choice->corrections;

  if (request.outputChoice == 1) flow::writePredictionFile(console, request, run.prediction.events);
  computeMoonPhases(run.prediction.baseJulianDay, run.corrections.timeZoneHours, run.moonPhases);
  console.beep();
  showPredictionTable(console, run);
}

// The stored-file path. Returns false when the file could not be read (back to the main
// menu), true when its table was left with X.
bool showStoredFile(Console& console, const PredictionRequest& request, const HistoryRecord& history,
                    const MoonMarks& moonMarks) {
  console.clearScreen();
  PredictionRequest stored = request;
  EventList events;
  if (!flow::readPredictionFile(console, stored, events)) return false;
  PredictionRun run;
  run.prediction = flow::storedPrediction(stored, events);
  run.fromStoredFile = true;
  // No station was chosen: the report names the subregion of the last choice, and the
  // station's position, reference and time zone stay empty.
  run.subregionText = subregionName(history.regionNumber, history.subregionAnswer);
  run.moonMarks = moonMarks;
  computeMoonPhases(run.prediction.baseJulianDay, 0.0f, run.moonPhases);
  console.beep();
  showPredictionTable(console, run);
  return true;
}

// One run from the start-up steps to the question that ends it.
[[noreturn]] void runOnce(Console& console) {
  console.setTextMode();
  console.setColour(15, 0);
  setUpSubregionNames();
  flow::showTitleScreen(console);
  setUpEngineTables();
  HistoryRecord history = flow::readHistory(console);
  const MoonMarks moonMarks = makeMoonMarks();
  flow::waitToContinue(console);

  for (;;) {
    PredictionRequest request;
    request.stationName = history.stationName;
    flow::runMainMenu(console, request);
    if (request.outputChoice == 2) {
      if (!showStoredFile(console, request, history, moonMarks)) continue;
    } else {
      flow::askRequest(console, request);
      predictAndShow(console, request, history, moonMarks);
    }
    flow::askAnotherPrediction(console);
  }
}

// The standard text of an error that no trap handles.
std::string unhandledErrorText(const std::exception& error) {
  if (const auto* basic = dynamic_cast<const NumberedError*>(&error)) return std::string(errorText(basic->number()));
  if (dynamic_cast<const std::out_of_range*>(&error)) return std::string(errorText(ErrorNumber::subscriptOutOfRange));
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
  return "Internal error";
}

}  // namespace

namespace flow {

void showTitleScreen(Console& console) {
  console.setWindow();
  console.clearScreen();
  printAt(console, 3, 24, "ZORVAL");
  printAt(console, 5, 29, "Version: " ZORVAL_SCREEN_VERSION);
  printAt(console, 7, 34, "Written by");
  printAt(console, 9, 30, "the ZORVAL authors");
  int row = 14;
  for (const char* line : kNotice) printAt(console, row++, 1, line);
  printAt(console, 24, 29, "Initializing...");
  console.present();
}

void waitToContinue(Console& console) {
  console.beep();
  console.moveCursor(24, 25);
  console.printLine("Press <ENTER> to continue...... ");
  while (console.waitKey() != "\r") {
  }
}

void runMainMenu(Console& console, PredictionRequest& request) {
  console.clearScreen();
  request.outputChoice = 0;
  printAt(console, 4, 10, "Do you want to:    (1) Put predictions on a diskfile");
  printAt(console, 5, 26, "or (2) Display a diskfile");
  printAt(console, 7, 15, "Enter your choice,");
  printAt(console, 8, 15, "press <ENTER> to continue,");
  printAt(console, 9, 15, "or press <X> to exit:     ");
  console.endLine();
  for (;;) {
    const std::string key = console.waitKey();
    if (key.size() == 1 && key != "\r") {
      const double value = numericValue(key);
      if (value == 1.0) { request.outputChoice = 1; break; }
      if (value == 2.0) { request.outputChoice = 2; break; }
    }
    if (key == "\r") return;
    if (upperKey(key) == 'X') askAnotherPrediction(console);
  }
  console.endLine();
  printAt(console, 11, 10, "Please enter a filename");
  console.moveCursor(12, 15);
  const auto items = console.inputLine("(including path & extension): ", PromptForm::plain, {ItemType::text});
  request.fileName = std::get<std::string>(items.at(0));
}

namespace {

constexpr std::int16_t kLastYear = 32767;  // the last year a 16-bit year can number

// Whether the requested days, from the start date on and counted as the table and the
// report count them (a day of month past the month's last day begins the next month), run
// into a year after the last one.
bool runsPastTheLastYear(std::int16_t month, std::int16_t day, std::int16_t year, int dayCount) {
  int dayOfMonth = day;
  int currentMonth = month;
  for (int d = 2; d <= dayCount; ++d) {
    if (++dayOfMonth <= monthLength(currentMonth, year)) continue;
    dayOfMonth = 1;
    if (currentMonth < 12) {
      ++currentMonth;
    } else {
      if (year == kLastYear) return true;
      currentMonth = 1;
      ++year;
    }
  }
  return false;
}

void refuseDate(Console& console) {
  printAt(console, 8, 56, std::string(12, ' '));
  printAt(console, 10, 18, "       PLEASE REENTER THE DATE!                     ");
}

}  // namespace

void askRequest(Console& console, PredictionRequest& request) {
  console.clearScreen();
  for (;;) {
    printAt(console, 7, 16, "Enter the start date for");
    console.moveCursor(8, 26);
    const auto items = console.inputLine("the prediction  (mm,dd,yyyy): ", PromptForm::plain,
                                         {ItemType::integer, ItemType::integer, ItemType::text});
    const std::int16_t month = std::get<std::int16_t>(items.at(0));
    const std::int16_t day = std::get<std::int16_t>(items.at(1));
    const std::string& yearText = std::get<std::string>(items.at(2));
    if (yearText.size() < 4) {
      printAt(console, 8, 56, std::string(12, ' '));
      printAt(console, 10, 18, "PLEASE ENTER THE FOUR-DIGIT YEAR!");
      continue;
    }
    // A year outside 1 to 32767 has no calendar meaning here; it is refused like a bad date.
    const double year = roundHalfEven(numericValue(yearText));
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1.0 || year > kLastYear) {
      refuseDate(console);
      continue;
    }
    request.startMonth = month;
    request.startDay = day;
    request.startYearText = yearText;
    request.startYear = static_cast<std::int16_t>(year);

    for (;;) {
      console.moveCursor(10, 16);
      console.print("For how many days   ");
      const auto answer = console.inputLine("(Not more than 31)? ", PromptForm::plain, {ItemType::text});
      const double days = numericValue(std::get<std::string>(answer.at(0)));
      if (days < 1.0 || days > 31.0) {
        printAt(console, 10, 55, std::string(14, ' '));
        continue;
      }
      request.dayCount = static_cast<std::int16_t>(roundHalfEven(days));
      break;
    }
    // Days that would run into a year after the last: the date is asked again, and the days.
    if (!runsPastTheLastYear(month, day, request.startYear, request.dayCount)) break;
    printAt(console, 10, 1, std::string(80, ' '));
    refuseDate(console);
  }

  console.endLine();
  printAt(console, 12, 16, "Do you want the display in feet (press <f>)");
  printAt(console, 13, 35, "or in meters (press <m>)? ");
  for (;;) {
    const char key = upperKey(console.waitKey());
    if (key == 'F') {
      request.unit = HeightUnit::feet;
      request.unitText = unitLabel(request.unit);
      break;
    }
    if (key == 'M') {
      request.unit = HeightUnit::metres;
      request.unitText = unitLabel(request.unit);
      break;
    }
  }
  console.clearScreen();
}

void askAnotherPrediction(Console& console) {
  console.setTextMode();
  console.setColour(15, 0);
  console.setWindow();
  console.clearScreen();
  printAt(console, 10, 18, "Do you want to do another prediction (y/n)?");
  for (;;) {
    const char key = upperKey(console.waitKey());
    if (key == 'Y') throw RestartProgram{};
    if (key == 'N') {
      console.clearScreen();
      console.present();
      throw EndProgram{0};
    }
  }
}

}  // namespace flow

int runProgram(Console& console) {
  for (;;) {
    try {
      runOnce(console);
    } catch (const RestartProgram&) {
      continue;
    } catch (const EndProgram& end) {
      return end.status;
    } catch (const std::exception& error) {
      showFatalErrorDialog(console, unhandledErrorText(error));
      console.setTextMode();
      console.clearScreen();
      console.present();
      return 1;
    }
  }
}

}  // namespace zorval
