// One station of a substation list, and the table that one list fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorval {

inline constexpr int kMaxStations = 299;        // stations of one list
inline constexpr int kSubstationPositions = 301; // positions 0 to 300

// The 17 items of one station, in file order. Minutes of a pair carry the sign only when the
// larger unit is 0.
struct SubstationEntry {
  std::int16_t sourceNumber = 0;      // read and ignored
  std::string name;                   // as listed and shown
  std::string referenceName;          // constants in REFSTA\<referenceName>.xhc
  std::int16_t latitudeDegrees = 0;   // signed, north positive
  std::int16_t latitudeMinutes = 0;
  std::int16_t longitudeDegrees = 0;  // signed, east positive
  std::int16_t longitudeMinutes = 0;
  std::int16_t highWaterHours = 0;    // signed
  std::int16_t highWaterMinutes = 0;  // 1111 when not available
  std::int16_t lowWaterHours = 0;     // signed
  std::int16_t lowWaterMinutes = 0;   // 1111 when not available
  std::int16_t highWaterRatio = 0;    // hundredths
  std::int16_t highWaterOffset = 0;   // tenths of a foot; 1111 when not available
  std::int16_t lowWaterRatio = 0;     // hundredths
  std::int16_t lowWaterOffset = 0;    // tenths of a foot; 1111 when not available
  std::int16_t timeZone = 0;          // hundredths of an hour added to tabulated time to give UTC
  std::int16_t noteNumber = 0;        // 0 none, else 1 to 42
};

// Positions 0 to 300; a list fills them from 1; the position is the station's "ID #".
using SubstationTable = std::array<SubstationEntry, kSubstationPositions>;

}  // namespace zorval
