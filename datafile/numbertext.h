// Numbers as data files and typed answers hold them: the plain number form the program
// writes, the one grammar of a number's text, and the numeric value of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zorval {

// A number as printed: a 16/32-bit integer, a single or a double.
using Number = std::variant<std::int32_t, float, double>;

// Plain number form: " 3 ", "-.25 ", " 2449717.5 " (sign or blank, digits, trailing blank).
std::string plainNumber(const Number& value);
// The same without the leading and trailing blanks, as data files hold numbers: "3", "-.25".
std::string plainNumberBare(const Number& value);

// End of the longest number form starting at `start`: an optional sign, digits with an
// optional point (at least one digit), an optional exponent E or D with an optional sign
// and digits. Returns `start` when no number starts there.
std::size_t numberEnd(std::string_view text, std::size_t start);
// Converts a number form (as accepted by numberEnd) independently of the host's locale.
double convertNumber(std::string_view form);

// True when the whole text is one number form (see numberEnd). Readers that must refuse a
// non-number where a number is expected test the item with it.
bool isNumberText(std::string_view text);

// Numeric value of a text: leading blanks skipped, then the longest leading number
// (sign, digits, point, E or D exponent); 0 when there is none. A blank ends the number
// ("1 5" is 1). The host's locale plays no part.
double numericValue(std::string_view text);

// Nearest integer, an exact half to the even neighbour.
double roundHalfEven(double value);
// The same for |value| < 2^51, without a branch, for inner loops: adding and subtracting
// 1.5 x 2^52 leaves the value rounded by the hardware's round-to-nearest-even (the program
// never changes the floating-point environment, and the build keeps strict IEEE arithmetic,
// so the two operations are not folded away). A result of 0 is always +0.
inline double roundHalfEvenSmall(double value) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (value + kShift) - kShift;
}

// A decimal number 0.d1 d2 d3 ... x 10^exponent, held exactly as digits.
// `digits` has no leading and no trailing zeros; it is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The exact decimal expansion of a finite double.
Decimal exactDecimal(double value);
// Keeps the first `keep` significant digits, rounding a half away from zero.
void roundToDigits(Decimal& d, int keep);
// The digit of a decimal at a place: place 1 is the first digit before the point,
// place 0 the first after it, and so on; zero where the expansion holds none.
char digitAt(const Decimal& d, int place);
// Mantissa and exponent of a rounded decimal: "1.234568E+07", "1E-05".
std::string exponentForm(const Decimal& d, char letter);

}  // namespace zorval
