// The check of HISTORY.DAT after a storm run.
#pragma once
#include <string>

namespace zorval::storm {

// Empty when HISTORY.DAT in the current directory reads as a record that names a region 1
// to 5, a list file that exists and the station at its position in that list; otherwise
// what is wrong.
std::string historyProblem();

}  // namespace zorval::storm
