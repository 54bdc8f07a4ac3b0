// Subordinate-station corrections: a reference station's high or low water turned into the
// subordinate station's by its time difference, height ratio and height offset.
#pragma once

#include "engine/corrections.h"

namespace zorval {

enum class ExtremeKind { low, high };

// One corrected extreme.
struct CorrectedExtreme {
  float time = 0.0f;           // minutes from the epoch
  bool timeMissing = false;    // the time difference is not available: time is the raw time
  float height = 0.0f;         // feet
  bool heightMissing = false;  // the height offset is not available: height is kNotAvailable
};

// Applies the corrections of the extreme's kind: time + difference (or the raw time with the
// missing mark when the difference is 1111); ratio x height / 100 + offset / 10 in 32-bit
// arithmetic (or 1111 when the offset is 1111). The ratio is used as it stands.
CorrectedExtreme correctExtreme(ExtremeKind kind, float rawTime, float rawHeight,
                                const StationCorrections& corrections);

}  // namespace zorval
