// The marks of the moon phases in the table and the printed report.
#pragma once

#include <array>
#include <string>

#include "engine/moon_phases.h"

namespace zorval {

// The two-character mark of each phase (1..4), code page 437 shade blocks.
using MoonMarks = std::array<std::string, kPhases + 1>;

// The four marks, built at start-up.
MoonMarks makeMoonMarks();

}  // namespace zorval
