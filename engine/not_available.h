// The mark of a figure that the data do not give.
#pragma once

#include <cstdint>

namespace zorval {

// 1111: what the station lists hold for a time or height difference they do not give, what
// the engine puts for a height it cannot correct, and what the prediction files store for
// it. One value for every such figure, whether it is held as a whole number or as a height.
inline constexpr std::int16_t kNotAvailable = 1111;

// True for a height that holds the mark.
constexpr bool isNotAvailable(float height) { return height == static_cast<float>(kNotAvailable); }

}  // namespace zorval
