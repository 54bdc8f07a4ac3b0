// Number forms, the format language, the numeric value of a text and the line-input items.
// Pure functions on texts; the Console prints their results.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorval {

// A number as printed: a 16/32-bit integer, a single or a double.
using Number = std::variant<std::int32_t, float, double>;
// One item of a formatted print: a number or a text.
using FormatItem = std::variant<std::int32_t, float, double, std::string>;

// Plain number form: " 3 ", "-.25 ", " 2449717.5 " (sign or blank, digits, trailing blank).
std::string plainNumber(const Number& value);
// The same without the leading and trailing blanks, as data files hold numbers: "3", "-.25".
std::string plainNumberBare(const Number& value);

// Prints items through a format: "##", "+##.#", "\  \", "&", literals ("%" marks overflow).
std::string formatUsing(std::string_view format, std::span<const FormatItem> items);

// Numeric value of a text: blanks skipped, then the longest leading number
// (sign, digits, point, E or D exponent); 0 when there is none.
double numericValue(std::string_view text);

// Nearest integer, an exact half to the even neighbour.
double roundHalfEven(double value);

// Types of the items of a line input.
enum class ItemType {
  integer,  // 16-bit signed whole number, rounded half to even
  single,   // 32-bit float
  text,     // text without leading and trailing blanks, or as quoted
};
// One item read by a line input.
using InputItem = std::variant<std::int16_t, float, std::string>;

// Outcome of splitting a typed line into items.
enum class LineParse {
  ok,        // every item assigned
  redo,      // wrong item count or a non-number: "Redo from start"
  overflow,  // a whole number beyond 16 bits: "Overflow", then "Redo from start"
};
struct ParsedLine {
  LineParse status = LineParse::redo;
  std::vector<InputItem> items;  // filled only when status is ok
};
// Splits a typed line into items of the given types.
ParsedLine parseInputLine(std::string_view line, std::span<const ItemType> types);

}  // namespace zorval
