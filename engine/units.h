// The unit of the heights: the engine computes in feet and converts the finished heights.
#pragma once

#include <string_view>

namespace zorval {

enum class HeightUnit { feet, metres };

// Metres per foot.
inline constexpr float kMetresPerFoot = 0.3048f;

// The factor from feet to the unit: 1 for feet, kMetresPerFoot for metres.
inline constexpr float metresFactor(HeightUnit unit) { return unit == HeightUnit::metres ? kMetresPerFoot : 1.0f; }

// The unit's label in the request, the table and the prediction files: "ft" or "mtr".
inline constexpr std::string_view unitLabel(HeightUnit unit) { return unit == HeightUnit::metres ? "mtr" : "ft"; }

// The unit of a label as a prediction file holds it: metres for "mtr", feet for any other.
inline constexpr HeightUnit unitOfLabel(std::string_view label) {
  return label == "mtr" ? HeightUnit::metres : HeightUnit::feet;
}

}  // namespace zorval
