// A reference station's harmonic constants (REFSTA\<name>.xhc) and the list of active
// constituents that the height evaluation sums.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/constituents.h"

namespace zorval {

// One reference station's constants, slots 1 to 110 (element 0 is not used).
struct HarmonicConstants {
  std::int16_t meanLevel = 0;          // thousandths of a foot
  std::int16_t secondHeaderValue = 0;  // read, not used
  std::array<std::int16_t, kConstituentSlots + 1> amplitude{};  // thousandths of a foot; 0 = no part
  std::array<std::int16_t, kConstituentSlots + 1> epoch{};      // phase lag, tenths of a degree
};

// One constituent that takes part in the sum.
struct ActiveConstituent {
  float scaledAmplitude = 0.0f;  // amplitude x node factor, feet
  float startPhase = 0.0f;       // phase at the epoch, angle units (may exceed one turn)
  double hourStep = 0.0;         // angle units per hour
  double tenthStep = 0.0;        // angle units per 6 minutes
  double minuteStep = 0.0;       // angle units per minute
};

// Entries 1 to count in slot order (element 0 is not used).
struct ActiveConstituentList {
  std::array<ActiveConstituent, kConstituentSlots + 1> entries{};
  std::int16_t count = 0;
};

// The data file name of a reference station: "REFSTA\" + name + ".xhc".
std::string referenceFileName(std::string_view referenceName);

// The first constituent item that could not be read, for a reader that wants to know.
struct ConstantsReadFailure {
  int slot = 0;            // 0: every item of the 110 pairs was read
  bool epoch = false;      // the pair's second item, else its first
  bool overflow = false;   // a value beyond 16 bits, else the end of the text
};

// Reads constants from a file's text. Returns nothing when the two header items cannot be
// read. A constituent item that cannot be read (end of the text, a value beyond 16 bits)
// ends its pair; reading goes on with the next pair, and slots not read keep 0. The first
// such item is told in *failure when it is given.
std::optional<HarmonicConstants> parseHarmonicConstants(std::string content, ConstantsReadFailure* failure = nullptr);

// Reads REFSTA\<referenceName>.xhc under the reference-file trap (opening and header) and
// the constituents trap (the pairs). Returns nothing when the file cannot be opened or its
// header cannot be read; a name holding a path separator, "..", or a control character is
// such a file. Shows nothing.
std::optional<HarmonicConstants> readHarmonicConstants(std::string_view referenceName);

// The active constituents: every slot with a non-zero amplitude, in slot order, with the
// node factors, arguments and speeds of the table.
ActiveConstituentList buildActiveList(const HarmonicConstants& constants, const ConstituentTable& table);

}  // namespace zorval
