// The listing browser: the stations of the table in pages of 18, PgUp/PgDn, S and X.
#include <cctype>
#include <cstdlib>
#include <string>

#include "console/format.h"
#include "stations/screens.h"

namespace zorval {
namespace {

constexpr int kWindowTop = 5;      // first row of the scrolling table
constexpr int kWindowBottom = 23;  // last row of the scrolling table
constexpr std::string_view kEndOfList = "********* End of list *********";
constexpr std::string_view kSelectionPrompt = "Enter the ID # of your selection: ";
constexpr int kSelectionRow = 25;
constexpr int kSelectionColumn = 12;

// Sign, degrees padded with blanks to `width`, ":", two-digit minutes; blanks for 0, 0.
std::string pieces(std::int16_t degrees, std::int16_t minutes, std::size_t width) {
  if (degrees == 0 && minutes == 0) return std::string(width + 4, ' ');
  std::string text = (degrees < 0 || minutes < 0) ? "-" : "+";
  const std::string degreeDigits = std::to_string(std::abs(static_cast<int>(degrees)));
  if (degreeDigits.size() < width) text.append(width - degreeDigits.size(), ' ');
  text += degreeDigits;
  text += ':';
  const std::string minuteDigits = std::to_string(std::abs(static_cast<int>(minutes)));
  if (minuteDigits.size() < 2) text += '0';
  text += minuteDigits;
  return text;
}

// Draws page `page` into the window from its top row; returns whether the end of the list
// is on it.
bool drawPage(Console& console, const SubstationTable& table, int page) {
  for (int r = 1; r <= kListingPageRows; ++r) {
    const int p = kListingPageRows * page + r;
    if (p >= kSubstationPositions || table[p].name.empty()) {
      console.endLine();
      console.tab(22);
      // No line end: on the window's last row it would scroll the page.
      console.print(kEndOfList);
      return true;
    }
    const SubstationEntry& entry = table[p];
    console.tab(3);
    console.printUsing("###", {FormatItem{std::int32_t{p}}});
    console.tab(10);
    console.print(entry.name);
    console.tab(49);
    console.print(entry.referenceName);
    console.tab(60);
    console.print(latitudePieces(entry.latitudeDegrees, entry.latitudeMinutes));
    console.print("  ");
    console.print(longitudePieces(entry.longitudeDegrees, entry.longitudeMinutes));
    console.endLine();
  }
  return false;
}

void redraw(Console& console, const SubstationTable& table, int page, bool& endMark) {
  console.clearWindow();
  endMark = drawPage(console, table, page);
}

// Whether any position of the list names a station.
bool hasStation(const SubstationTable& table) {
  for (int position = 1; position < kSubstationPositions; ++position) {
    if (!table[position].name.empty()) return true;
  }
  return false;
}

// S: asks at row 25 until the answer names a station. An empty answer, or one that names
// no station, is cleared and asked for again at the same place.
std::int16_t askSelection(Console& console, const SubstationTable& table) {
  for (;;) {
    console.moveCursor(kSelectionRow, kSelectionColumn);
    const auto items = console.inputLine(kSelectionPrompt, PromptForm::plain, {ItemType::text});
    const std::string& answer = std::get<std::string>(items.at(0));
    if (!answer.empty()) {
      if (const auto position = stationAt(table, numericValue(answer))) return *position;
    }
    console.moveCursor(kSelectionRow, kSelectionColumn);
    console.spaces(kTextColumns - kSelectionColumn);
  }
}

}  // namespace

std::string latitudePieces(std::int16_t degrees, std::int16_t minutes) { return pieces(degrees, minutes, 2); }
std::string longitudePieces(std::int16_t degrees, std::int16_t minutes) { return pieces(degrees, minutes, 3); }

std::optional<std::int16_t> browseListing(Console& console, const SubstationTable& table) {
  // Title, column heads and key help around the window.
  console.setWindow();
  console.clearScreen();
  console.moveCursor(1, 28);
  console.print("Table of Substations");
  console.moveCursor(3, 3);
  console.print("ID #");
  console.moveCursor(3, 14);
  console.print("Substation");
  console.moveCursor(3, 41);
  console.print("Reference Station");
  console.moveCursor(3, 61);
  console.print("Lat.");
  console.moveCursor(3, 70);
  console.print("Long.");
  console.moveCursor(4, 1);
  console.print(std::string(79, '_'));
  console.moveCursor(24, 10);
  console.print("Use PgUp/PgDn keys to scroll, press <S> to select,<X> to exit.");

  // Page 0 in the window of rows 5 to 23.
  console.setWindow(kWindowTop, kWindowBottom);
  int page = 0;
  bool endMark = drawPage(console, table, page);
  for (;;) {
    const std::string key = console.waitKey();
    if (key.size() == 2 && key[0] == '\0') {
      if (key[1] == keycode::pageUp && page > 0) {
        --page;
        redraw(console, table, page, endMark);
      } else if (key[1] == keycode::pageDown && !endMark) {
        ++page;
        redraw(console, table, page, endMark);
      }
      continue;
    }
    if (key.size() != 1) continue;
    const char upper = upperKey(key);
    // In a list without any station no answer could be accepted, so S would keep the user
    // at its prompt for good; there it does nothing and X stays the way out.
    if (upper == 'S' && hasStation(table)) {
      const std::int16_t position = askSelection(console, table);
      console.setWindow();
      return position;
    }
    if (upper == 'X') {
      console.setWindow();
      return std::nullopt;
    }
  }
}

}  // namespace zorval
