#include "engine/subordinate.h"

#include <cstdint>

#include "engine/events.h"

namespace zorval {

CorrectedExtreme correctExtreme(ExtremeKind kind, float rawTime, float rawHeight,
                                const StationCorrections& corrections) {
  const bool high = kind == ExtremeKind::high;
  const std::int16_t difference = high ? corrections.highWaterTimeDifference : corrections.lowWaterTimeDifference;
  const std::int16_t ratio = high ? corrections.highWaterRatio : corrections.lowWaterRatio;
  const std::int16_t offset = high ? corrections.highWaterOffset : corrections.lowWaterOffset;

  CorrectedExtreme out;
  if (difference == kNotAvailable) {
    out.time = rawTime;
    out.timeMissing = true;
  } else {
    out.time = rawTime + static_cast<float>(difference);
  }

  if (offset == kNotAvailable) {
    out.height = static_cast<float>(kNotAvailable);
    out.heightMissing = true;
  } else {
    // The ratio multiplies first; every step is a 32-bit float.
    float scaled = static_cast<float>(ratio) * rawHeight;
    scaled = scaled / 100.0f;
    out.height = scaled + static_cast<float>(offset) / 10.0f;
  }
  return out;
}

}  // namespace zorval
