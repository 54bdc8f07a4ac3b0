#include "console/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorval {
namespace {

// Blanks written as "_" so that expected outputs show every position.
std::string shown(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

struct FormatCase {
  std::string format;
  std::vector<FormatItem> items;
  std::string expected;  // "_" for a blank
};

void expectFormats(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    EXPECT_EQ(shown(formatUsing(c.format, c.items)), c.expected) << "format \"" << c.format << "\"";
  }
}

TEST(FormatUsing, EveryFormatOfTheProgramPrintsItsExamples) {
  expectFormats({
      {"##", {7}, "_7"},
      {"##", {31}, "31"},
      {"###", {7}, "__7"},
      {"+##.#", {1.25f}, "_+1.3"},
      {"+##.#", {-0.4f}, "_-0.4"},
      {"+##.#", {12.34f}, "+12.3"},
      {"+##.#", {-12.3f}, "-12.3"},
      {"\\\\:\\\\", {std::string("09"), std::string("05")}, "09:05"},
      {"&&&&", {std::string("ab"), std::string("c"), std::string(""), std::string("de")}, "abcde"},
      {"  &&&&", {std::string("N"), std::string("E"), std::string("W"), std::string("S")}, "__NEWS"},
      {"+## Deg ### min   +### Deg ### min", {47, 36, -122, 20}, "+47_Deg__36_min___-122_Deg__20_min"},
      {"Latitude:     +## Deg ## min", {5, 7}, "Latitude:______+5_Deg__7_min"},
      {"Longitude:   +### Deg ## min", {-70, 15}, "Longitude:____-70_Deg_15_min"},
      {"Time diff. hi water:  +# Hrs +## min", {1, -5}, "Time_diff._hi_water:__+1_Hrs__-5_min"},
      {"Time diff. lo water:  +# Hrs +## min", {1, -5}, "Time_diff._lo_water:__+1_Hrs__-5_min"},
      {"Difference hi water:  *#.##  +##.# ", {0.95f, 0.3f}, "Difference_hi_water:__*0.95___+0.3_"},
      {"Difference lo water:  *#.##  +##.# ", {0.95f, 0.3f}, "Difference_lo_water:__*0.95___+0.3_"},
      {"Tabulated Times    :  UTC +##.# Hours", {-5.0f}, "Tabulated_Times____:__UTC__-5.0_Hours"},
      {"Latitude:   && deg & min", {std::string("+"), std::string("47"), std::string("36")},
       "Latitude:___+47_deg_36_min"},
      {"Long:    && deg & min", {std::string("-"), std::string("122"), std::string("5")}, "Long:____-122_deg_5_min"},
      {"Times are UTC+## hours", {5}, "Times_are_UTC_+5_hours"},
  });
}

TEST(FormatUsing, EdgesOfNumericFields) {
  expectFormats({
      // Rounding to the field's decimals, a half away from zero, on the value as stored.
      {"+##.#", {0.04f}, "_+0.0"},
      {"+##.#", {-0.04f}, "_-0.0"},  // the sign is that of the value, not of its rounding
      {"+##.#", {-0.05}, "_-0.1"},
      {"+##.#", {0.25}, "_+0.3"},
      {"#.##", {0.125}, "0.13"},
      {"##", {2.5}, "_3"},
      {"##", {-2.5}, "-3"},
      {"##.#", {9.96}, "10.0"},
      {"+##.#", {99.96}, "%+100.0"},  // rounding carries into a new digit
      // Too wide: the "%" mark and the whole result; far too wide, the exponent form.
      {"+##.#", {123.4f}, "%+123.4"},
      {"##", {123}, "%123"},
      {"##", {-15}, "%-15"},
      {"##", {1234567}, "%1.2E+06"},
      // A minus sign without "+" takes a digit position.
      {"###", {-5}, "_-5"},
      {"##", {-5}, "-5"},
      {"##", {0}, "_0"},
      {".##", {0.5}, ".50"},
      {"+.#", {0.5f}, "+.5"},
      // A point no "#" follows, and a "+" before no field, are literals.
      {"##.", {3}, "_3."},
      {"a+b ##", {3}, "a+b__3"},
      {"* #.#", {0.5}, "*_0.5"},
  });
}

TEST(FormatUsing, TextFieldsAndRunningOutOfItems) {
  expectFormats({
      {"\\\\:\\\\", {std::string("12345"), std::string("7")}, "12:7_"},
      {"\\   \\|", {std::string("ab")}, "ab___|"},
      {"\\x", {}, "\\x"},
      // Literals up to the next field are printed when the items run out.
      {"A ## B ## C", {1}, "A__1_B_"},
      {"Hello", {}, "Hello"},
      // More items than fields: the format starts again.
      {"## ", {1, 2}, "_1__2_"},
  });
}

struct LineCase {
  std::string line;
  std::vector<ItemType> types;
  LineParse status;
  std::vector<InputItem> items;
};

TEST(ParseInputLine, ItemsRefusalsAndOverflow) {
  using T = ItemType;
  const std::vector<LineCase> cases = {
      {"1,15,1995", {T::integer, T::integer, T::integer}, LineParse::ok,
       {std::int16_t{1}, std::int16_t{15}, std::int16_t{1995}}},
      {"1,15", {T::integer, T::integer, T::integer}, LineParse::redo, {}},
      {"1,15,1995,7", {T::integer, T::integer, T::integer}, LineParse::redo, {}},
      {"1,15", {T::integer}, LineParse::redo, {}},
      {"7.5", {T::integer}, LineParse::ok, {std::int16_t{8}}},
      {"6.5", {T::integer}, LineParse::ok, {std::int16_t{6}}},
      {" -2.5 ", {T::integer}, LineParse::ok, {std::int16_t{-2}}},
      {"32767.4", {T::integer}, LineParse::ok, {std::int16_t{32767}}},
      {"-32768", {T::integer}, LineParse::ok, {std::int16_t{-32768}}},
      {"32768", {T::integer}, LineParse::overflow, {}},
      {"-40000", {T::integer}, LineParse::overflow, {}},
      {"1e9", {T::integer}, LineParse::overflow, {}},
      {"abc", {T::integer}, LineParse::redo, {}},
      {"12x", {T::single}, LineParse::redo, {}},
      {"1 5", {T::integer}, LineParse::redo, {}},
      {"\"5\"", {T::integer}, LineParse::redo, {}},
      {"", {T::integer}, LineParse::ok, {std::int16_t{0}}},
      {"", {T::single}, LineParse::ok, {0.0f}},
      {"", {T::text}, LineParse::ok, {std::string()}},
      {"", {T::integer, T::integer}, LineParse::redo, {}},
      {"2.5", {T::single}, LineParse::ok, {2.5f}},
      {"1D2", {T::single}, LineParse::ok, {100.0f}},
      {"1e39", {T::single}, LineParse::overflow, {}},
      {"  Boston Harbor  ", {T::text}, LineParse::ok, {std::string("Boston Harbor")}},
      {"\" a, b \" junk,x", {T::text, T::text}, LineParse::ok, {std::string(" a, b "), std::string("x")}},
      {"AB, 3", {T::text, T::integer}, LineParse::ok, {std::string("AB"), std::int16_t{3}}},
  };
  for (const LineCase& c : cases) {
    const ParsedLine parsed = parseInputLine(c.line, c.types);
    EXPECT_EQ(parsed.status, c.status) << '"' << c.line << '"';
    EXPECT_EQ(parsed.items, c.items) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace zorval
