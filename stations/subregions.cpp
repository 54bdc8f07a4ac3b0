#include "stations/subregions.h"

#include <cmath>
#include <utility>

#include "console/format.h"
#include "stations/selection.h"

namespace zorval {
namespace {

// The menu line of every subregion, by index 10 x region + subregion. The spelling is the
// one users know from the menus and must stay as it is.
struct SubregionLine {
  int index;
  std::string_view text;
};
constexpr SubregionLine kSubregionLines[] = {
    // Region 1: Europe and West Africa (7 subregions)
    {11, "(1) Africa, West Coast"},
    {12, "(2) Mediterranean Sea"},
    {13, "(3) Spain (West Coast), France"},
    {14, "(4) United Kingdom"},
    {15, "(5) Ireland, Atlantic Islands"},
    {16, "(6) Belgium to Norway"},
    {17, "(7) USSR (Barents Sea)"},
    // Region 2: East Coast, North America (9 subregions)
    {21, "(1) Greenland - Newfoundland"},
    {22, "(2) Canada"},
    {23, "(3) Maine - New Hampshire"},
    {24, "(4) Massachussets-Connecticut"},
    {25, "(5) New York"},
    {26, "(6) New Jersey-Delaware"},
    {27, "(7) Chesapeake Bay"},
    {28, "(8) North Carolina"},
    {29, "(9) South Carolina-Georgia"},
    // Region 3: Florida, Caribbean, South America East (5 subregions)
    {31, "(1) Florida"},
    {32, "(2) Gulf Coast (Alabama - Texas)"},
    {33, "(3) Mexico to Venezuela"},
    {34, "(4) Caribbean Islands"},
    {35, "(5) East Coast, South America"},
    // Region 4: West Coast of the Americas and Hawaii (9 subregions)
    {41, "(1) Chile"},
    {42, "(2) Peru to Mexico"},
    {43, "(3) California Coast incl Coastal Islands"},
    {44, "(4) San Francisco Bay"},
    {45, "(5) Oregon & Washington"},
    {46, "(6) British Columbia"},
    {47, "(7) Alaska north to P W Sound"},
    {48, "(8) Alaska from P W Sound"},
    {49, "(9) Hawaii"},
    // Region 5: Pacific and Indian Ocean (9 subregions)
    {51, "(1) Siberia to Japan"},
    {52, "(2) Japan (Inland Sea) "},
    {53, "(3) Korea - China, West Coast"},
    {54, "(4) China, South Coast - Timor"},
    {55, "(5) Molukka Islands - Borneo"},
    {56, "(6) Philippine Islands"},
    {57, "(7) North/South Pacific Groups"},
    {58, "(8) New Zealand - Australia; Bay Of Bengal Islands"},
    {59, "(9) Burma-South Africa; Indian Ocean Islands"},
};
static_assert(std::size(kSubregionLines) == 7 + 9 + 5 + 9 + 9, "subregions of the five regions");

SubregionNameTable gSubregionNames{};

}  // namespace

void setUpSubregionNames() {
  gSubregionNames = {};
  for (const auto& line : kSubregionLines) gSubregionNames[line.index] = line.text;
}

const SubregionNameTable& subregionNames() { return gSubregionNames; }

std::string_view subregionNameAt(int index) {
  if (index < 0 || index >= kSubregionNameEntries) return {};
  return gSubregionNames[index];
}

std::string_view subregionName(std::int16_t regionNumber, std::string_view subregionAnswer) {
  const double subregion = roundHalfEven(numericValue(subregionAnswer));
  const double index = 10.0 * regionNumber + subregion;
  if (!(index >= 0.0 && index < kSubregionNameEntries)) return {};
  return subregionNameAt(static_cast<int>(index));
}

}  // namespace zorval
