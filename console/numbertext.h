// Whether an item of a data file is a number in the form the item writer writes.
#pragma once
#include <string_view>

namespace zorval {

// True when the whole text is a number: an optional sign, digits with an optional point (at
// least one digit), and an optional exponent E or D with an optional sign and its digits.
// Readers that must refuse a non-number where a number is expected test the item with it.
bool isNumberText(std::string_view text);

}  // namespace zorval
