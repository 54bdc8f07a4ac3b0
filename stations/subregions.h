// The region menu lines and the subregion names the menus show.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorval {

inline constexpr int kRegions = 5;                // regions 1 to 5
inline constexpr int kSubregionNameEntries = 61;  // entries 0 to 60: 10 x region + subregion

// Entry 10 x region + subregion holds that subregion's menu line; every other entry is empty.
using SubregionNameTable = std::array<std::string_view, kSubregionNameEntries>;

// The region menu lines, regions 1 to 5 (entry 0 unused).
inline constexpr std::array<std::string_view, kRegions + 1> kRegionLines = {
    "",
    "(1) Europe and West Cost of Africa (incl Mediterranean)",
    "(2) East Coast, North America (Exc. Florida)",
    "(3) Florida, Caribbean, East Coast of South America",
    "(4) West Coast, North and South America (incl coastal Isl. and Hawaii)",
    "(5) Central and Western Pacific and Indian Ocean",
};

// The table as filled by setUpSubregionNames() (all empty before that).
const SubregionNameTable& subregionNames();

// The entry at an index, or an empty text when the index lies outside 0 to 60.
std::string_view subregionNameAt(int index);

// The entry of a region and a subregion answer: index 10 x region + the answer's numeric
// value rounded half to even; empty when that lies outside the table.
std::string_view subregionName(std::int16_t regionNumber, std::string_view subregionAnswer);

}  // namespace zorval
