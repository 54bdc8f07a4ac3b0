// The substation list file SUBSTA\SUBREG.<region><answer>: its name, its reader, and the
// values formed from a station's degree/minute and hour/minute pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/problem.h"
#include "engine/corrections.h"
#include "engine/not_available.h"
#include "catalogue/substation.h"

namespace zorval {

// The suffix of a list file's name: the region number in digits, then the answer as typed.
std::string listFileSuffix(std::int16_t regionNumber, std::string_view subregionAnswer);
// The list file's DOS name: "SUBSTA\SUBREG." followed by the suffix.
std::string listFileName(std::int16_t regionNumber, std::string_view subregionAnswer);
// False when the answer could make the file name point elsewhere: a path separator, "..",
// or a control character. Such an answer names no list file.
bool isSafeSubregionAnswer(std::string_view subregionAnswer);

// Why a list could not be read to its end.
enum class ListProblem {
  none,              // read to its end (with or without a closing entry)
  notANumber,        // an integer item does not hold a number
  outOfRange,        // an integer item lies outside the 16-bit range
  endInsideStation,  // the file ends inside a station
};

// The outcome of reading a list. On a problem the table holds the stations before
// `position` and what was read of that one.
struct ListReading {
  SubstationTable table{};          // positions 1 to 299 in file order, then the closing entry
  int stationCount = 0;             // complete stations read (the closing entry not counted)
  ListProblem problem = ListProblem::none;
  int position = 0;                 // position of the station being read when a problem arose
  int item = 0;                     // its item (1 to 17) that failed
  std::optional<FileProblem> failure;  // the file could not be read, or its problem as above
};

// Reads the text of a list file. Stations fill positions 1 to 299 in order; reading stops
// at a closing entry (group 1 followed only by blanks or line ends), after a complete
// station that only blanks follow, or after the 299th station. Never throws.
ListReading parseSubstationList(std::string_view content);

// A short text for a list problem, naming the station's position: "Station 14: ...".
std::string describeListProblem(const ListReading& reading);

// Reads the list file of a region and subregion from the current directory. When it cannot
// be opened (or the answer is unsafe) the reading's failure says why and its problem stays
// none; when it cannot be read to its end, both are set. Shows nothing.
ListReading readSubstationList(std::int16_t regionNumber, std::string_view subregionAnswer);

// Degrees of a latitude or longitude pair: (|D| + M / 60) x sign(D), or M / 60 when D is 0.
float pairDegrees(std::int16_t degrees, std::int16_t minutes);

// Minutes of a time difference: (|H| x 60 + M) x sign(H), or M when H is 0; 1111 when M is
// 1111 (not available) or when the result does not fit a 16-bit integer.
std::int16_t timeDifferenceMinutes(std::int16_t hours, std::int16_t minutes);

// The corrections of a station as the engine and the printed report take them.
StationCorrections formCorrections(const SubstationEntry& entry);

}  // namespace zorval
