// The format language and the line-input items (the number forms are the data files').
// Pure functions on texts; the Console prints their results.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datafile/numbertext.h"

namespace zorval {

// One item of a formatted print: a number or a text.
using FormatItem = std::variant<std::int32_t, float, double, std::string>;

// Prints items through a format: "##", "+##.#", "\  \", "&", literals ("%" marks overflow).
// Numbers are rounded to the field's decimals a half away from zero on the value as stored.
// A result up to 4 characters too wide is printed whole after "%"; a wider one after "%" in
// exponent form with as many digits as the field has "#" ("##" with 1234567 gives %1.2E+06).
// When the items run out, the literals up to the next field are printed; when items remain
// at the end of the format, it is used again from its beginning. A text item in a numeric
// field is printed as its numeric value, a number in a text field in the bare plain form.
std::string formatUsing(std::string_view format, std::span<const FormatItem> items);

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
// Splits a typed line into items of the given types, at commas as data files are split. A
// number item must be a number and nothing else (no blanks inside it, not quoted); an
// empty number item is 0. A single item beyond the float range is an overflow too.
ParsedLine parseInputLine(std::string_view line, std::span<const ItemType> types);

}  // namespace zorval
