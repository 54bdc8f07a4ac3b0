// Prints the tables the program keeps and the catalogue generator keeps too, as JSON, for the
// cross-check of the two: the constituent slots (number, speed in degrees per hour, name) and
// the subregion menu lines (10 x region + subregion, text); with zorval-tides, how its name
// matching folds each code page 437 character (the name index's keys are folded alike).
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/constituents.h"
#include "stations/selection.h"
#include "stations/subregions.h"
#ifdef ZORVAL_TABLES_FOLDING
#include "catalogue/text.h"
#endif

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
  std::printf("\n]");
#ifdef ZORVAL_TABLES_FOLDING
  // Each character between two letters: a word break shows as "a b", a dropped one as "ab".
  std::printf(", \"folds\": [");
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const std::string folded = tides::foldForMatching("a" + tides::cp437ToUtf8(std::string(1, static_cast<char>(byte))) + "b");
    std::printf("%s\n  [%d, %s]", byte == 0x20 ? "" : ",", byte, quoted(folded).c_str());
  }
  std::printf("\n]");
#endif
  std::printf("}\n");
  return 0;
}
