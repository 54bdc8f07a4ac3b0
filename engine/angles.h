// Angles in degrees.
#pragma once

#include <cmath>

namespace zorval {

// Reduces an angle in degrees to [0, 360): x - 360 * trunc(x / 360), plus 360 when negative.
inline double reduceDegrees(double degrees) {
  double reduced = degrees - 360.0 * std::trunc(degrees / 360.0);
  if (reduced < 0.0) reduced += 360.0;
  return reduced;
}

}  // namespace zorval
