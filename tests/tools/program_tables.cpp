// Prints the tables the program keeps and the catalogue generator keeps too, as JSON, for the
// cross-check of the two: the constituent slots (number, speed in degrees per hour, name) and
// the subregion menu lines (10 x region + subregion, text).
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/constituents.h"
#include "stations/selection.h"
#include "stations/subregions.h"

namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main() {
  using namespace zorval;
  setUpSubregionNames();
  std::printf("{\"slots\": [");
  for (int k = 1; k <= kConstituentSlots; ++k) {
    std::printf("%s\n  [%d, %.17g, %s]", k == 1 ? "" : ",", k, listedSpeedDegreesPerHour(k), quoted(slotName(k)).c_str());
  }
  std::printf("\n], \"subregions\": [");
  bool first = true;
  for (int index = 0; index < kSubregionNameEntries; ++index) {
    const std::string_view text = subregionNameAt(index);
    if (text.empty()) continue;
    std::printf("%s\n  [%d, %s]", first ? "" : ",", index, quoted(text).c_str());
    first = false;
  }
  std::printf("\n]}\n");
  return 0;
}
