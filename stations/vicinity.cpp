// The vicinity search: the stations inside a box around an entered position.
#include <cmath>
#include <string>

#include "console/format.h"
#include "stations/screens.h"
#include "catalogue/substation_list.h"

namespace zorval {
namespace {

constexpr double kEntryScale = 10000.0;             // the entry is scaled and rounded to an integer
constexpr double kMinuteScale = 100.0;              // splits the fraction into minutes and seconds
constexpr double kDegreesToRadians = 0.0174532925199433;  // pi / 180
constexpr double kDateLine = 180.0;                 // longitude of the date line
constexpr double kFullCircle = 360.0;
constexpr double kNarrowHalfWidth = 0.5;            // degrees of latitude, about 30 miles
constexpr double kWideHalfWidth = 1.0;              // degrees of latitude, about 60 miles

constexpr std::string_view kLatitudePrompt = "                             Latitude    (+/-dd.mm): ";
constexpr std::string_view kLongitudePrompt = "                             Longitude  (+/-ddd.mm): ";
constexpr std::string_view kSelectionPrompt = "       Enter the ID # of your selection: ";

// Sign of a value, 0 for 0.
int signOf(double value) { return (value > 0.0) - (value < 0.0); }

// Lists every station of the table inside the box; returns whether any was listed.
bool listStationsInBox(Console& console, const SubstationTable& table, float userLatitude,
                       float userLongitude, double halfWidth) {
  bool found = false;
  for (int p = 1; p < kSubstationPositions; ++p) {
    const SubstationEntry& entry = table[p];
    // Unfilled positions hold no station, though their zero position may lie in the box.
    if (entry.name.empty()) continue;
    const float latitude = pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes);
    const float longitude = pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes);
    if (!inSearchBox(userLatitude, userLongitude, latitude, longitude, halfWidth)) continue;
    found = true;
    console.tab(4);
    console.printNumber(std::int32_t{p});
    console.tab(10);
    console.print(entry.name);
    console.tab(40);
    console.printUsing("+## Deg ### min   +### Deg ### min",
                       {FormatItem{std::int32_t{entry.latitudeDegrees}}, FormatItem{std::int32_t{entry.latitudeMinutes}},
                        FormatItem{std::int32_t{entry.longitudeDegrees}}, FormatItem{std::int32_t{entry.longitudeMinutes}}},
                       true);
  }
  return found;
}

// The selection: asked again until the answer names a station.
std::int16_t askSelection(Console& console, const SubstationTable& table) {
  for (;;) {
    const auto items = console.inputLine(kSelectionPrompt, PromptForm::plain, {ItemType::integer});
    if (const auto position = stationAt(table, std::get<std::int16_t>(items.at(0)))) return *position;
  }
}

}  // namespace

float entryDegrees(float entry) {
  const double n = roundHalfEven(static_cast<double>(entry) * kEntryScale);
  const double v = n / kEntryScale;
  const double whole = std::floor(std::fabs(v));
  const double minutes = std::floor((std::fabs(v) - whole) * kEntryScale + 0.5) / kMinuteScale;
  const double seconds = (minutes - std::floor(minutes)) * kMinuteScale;
  const double degrees = (whole + std::floor(minutes) / 60.0 + seconds / 3600.0) * signOf(v);
  return static_cast<float>(degrees);
}

bool inSearchBox(float userLatitude, float userLongitude, float stationLatitude,
                 float stationLongitude, double halfWidth) {
  const double c = std::cos(static_cast<double>(userLatitude) * kDegreesToRadians);
  const double longitudeHalfWidth = halfWidth / c;
  double longitude = stationLongitude;
  // Across the date line the station's longitude is taken on the user's side of it.
  if (signOf(userLongitude) != signOf(longitude) &&
      std::fabs(static_cast<double>(userLongitude)) >= kDateLine - longitudeHalfWidth) {
    if (longitude < 0.0) longitude += kFullCircle;
    if (userLongitude < 0.0f) longitude -= kFullCircle;
  }
  return userLongitude - longitudeHalfWidth < longitude && longitude < userLongitude + longitudeHalfWidth &&
         userLatitude - halfWidth < stationLatitude && stationLatitude < userLatitude + halfWidth;
}

std::optional<std::int16_t> searchVicinity(Console& console, const SubstationTable& table) {
  // The position questions.
  console.setWindow();
  console.clearScreen();
  console.moveCursor(3, 10);
  console.printLine("Observe the special input format for Latitude & Longitude.");
  console.printLine();
  console.tab(10);
  console.printLine("Enter your present position:");
  const float latitudeEntry = std::get<float>(console.inputLine(kLatitudePrompt, PromptForm::plain, {ItemType::single}).at(0));
  const float longitudeEntry = std::get<float>(console.inputLine(kLongitudePrompt, PromptForm::plain, {ItemType::single}).at(0));
  console.printLine();
  const float userLatitude = entryDegrees(latitudeEntry);
  const float userLongitude = entryDegrees(longitudeEntry);

  // The narrow box, then the wide one.
  if (listStationsInBox(console, table, userLatitude, userLongitude, kNarrowHalfWidth)) {
    console.printLine();
    console.printLine("  The stations listed are within appr. 30 miles.");
    console.printLine();
    return askSelection(console, table);
  }
  if (listStationsInBox(console, table, userLatitude, userLongitude, kWideHalfWidth)) {
    console.printLine();
    console.printLine("       The stations listed are within appr. 60 miles.");
    console.printLine();
    return askSelection(console, table);
  }

  // Nothing near: the full listing.
  console.tab(10);
  console.printLine("No stations found within appr. 60 miles. ");
  console.tab(10);
  console.inputLine("Press <ENTER> for a listing of possible stations", PromptForm::plain, {ItemType::text});
  return browseListing(console, table);
}

}  // namespace zorval
