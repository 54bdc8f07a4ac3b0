// Typed answers and formatted output: the split of a typed line into items, the numeric
// value of a text, 16-bit overflow, and the fields of the format language, each compared
// with values worked out here in another way.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/format.h"
#include "tests/fuzz/checks.h"

namespace zorval::fuzz {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) {
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && isBlank(text[a])) ++a;
  while (b > a && isBlank(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

// The number form as a table of states: a sign, digits with a point (at least one digit),
// and an exponent letter E or D with an optional sign and at least one digit.
enum NumberState { start, sign, whole, point, pointFirst, fraction, letter, letterSign, exponent, none };
constexpr bool kAccepting[] = {false, false, true, true, false, true, false, false, true, false};

NumberState nextState(NumberState state, char c) {
  const bool digit = c >= '0' && c <= '9';
  const bool plusMinus = c == '+' || c == '-';
  const bool exponentLetter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  switch (state) {
    case start: return plusMinus ? sign : digit ? whole : c == '.' ? pointFirst : none;
    case sign: return digit ? whole : c == '.' ? pointFirst : none;
    case whole: return digit ? whole : c == '.' ? point : exponentLetter ? letter : none;
    case point: return digit ? fraction : exponentLetter ? letter : none;
    case pointFirst: return digit ? fraction : none;
    case fraction: return digit ? fraction : exponentLetter ? letter : none;
    case letter: return plusMinus ? letterSign : digit ? exponent : none;
    case letterSign: return digit ? exponent : none;
    case exponent: return digit ? exponent : none;
    case none: break;
  }
  return none;
}

// The length of the longest number form at the start of a text (0 when there is none).
std::size_t numberFormLength(std::string_view text) {
  NumberState state = start;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < text.size() && state != none; ++i) {
    state = nextState(state, text[i]);
    if (state != none && kAccepting[state]) longest = i + 1;
  }
  return longest;
}

// Whether a whole text is a number of the typed form.
bool isWholeNumber(std::string_view text) { return !text.empty() && numberFormLength(text) == text.size(); }

double valueOf(std::string text) {
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'E';
  return std::strtod(text.c_str(), nullptr);
}

// Nearest integer with an exact half to the even neighbour, by the host's rounding mode.
double nearestEven(double value) {
  std::fesetround(FE_TONEAREST);
  return std::nearbyint(value);
}

ItemType typeOf(char c) {
  switch (c) {
    case 'i': return ItemType::integer;
    case 's': return ItemType::single;
    case 't': return ItemType::text;
    default: return static_cast<ItemType>(static_cast<unsigned char>(c) % 3);
  }
}

// The outcome a line without quotes must have: its pieces between commas, taken in order.
LineParse expectedOutcome(const std::vector<std::string>& pieces, const std::vector<ItemType>& types,
                          std::vector<InputItem>& items) {
  if (pieces.size() != types.size()) return LineParse::redo;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (types[k] == ItemType::text) {
      items.emplace_back(pieces[k]);
      continue;
    }
    double value = 0.0;
    if (!pieces[k].empty()) {
      if (!isWholeNumber(pieces[k])) return LineParse::redo;
      value = valueOf(pieces[k]);
    }
    if (types[k] == ItemType::integer) {
      const double whole = nearestEven(value);
      if (whole < -32768.0 || whole > 32767.0) return LineParse::overflow;
      items.emplace_back(static_cast<std::int16_t>(whole));
    } else {
      if (std::fabs(value) > std::numeric_limits<float>::max()) return LineParse::overflow;
      items.emplace_back(static_cast<float>(value));
    }
  }
  return LineParse::ok;
}

// A line that types the items again: texts in quotes, numbers in the plain form.
std::optional<std::string> retyped(const std::vector<InputItem>& items) {
  std::string line;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) line += ',';
    if (const auto* text = std::get_if<std::string>(&items[k])) {
      if (text->find('"') != std::string::npos) return std::nullopt;
      line += '"' + *text + '"';
    } else if (const auto* i = std::get_if<std::int16_t>(&items[k])) {
      line += plainNumberBare(Number{std::int32_t{*i}});
    } else {
      line += plainNumberBare(Number{std::get<float>(items[k])});
    }
  }
  return line;
}

}  // namespace

void checkInputLine(std::string_view data) {
  // Input: the item types (i, s, t, one letter each, at most 8), a line end, the typed line.
  const std::size_t newline = data.find('\n');
  std::vector<ItemType> types;
  for (const char c : data.substr(0, std::min<std::size_t>(newline, 8))) types.push_back(typeOf(c));
  if (types.empty()) types.push_back(ItemType::integer);
  const std::string_view line = newline == std::string_view::npos ? std::string_view{} : data.substr(newline + 1);

  const ParsedLine parsed = parseInputLine(line, types);
  if (parsed.status == LineParse::ok) {
    ZORVAL_REQUIRE(parsed.items.size() == types.size(), "an answer gives another number of items than asked");
    for (std::size_t k = 0; k < types.size(); ++k)
      ZORVAL_REQUIRE(parsed.items[k].index() == static_cast<std::size_t>(types[k]), "an item has another type than asked");
  } else {
    ZORVAL_REQUIRE(parsed.items.empty(), "a refused answer assigns items");
  }

  if (line.find('"') == std::string_view::npos) {
    // Without quotes the line is its pieces between commas, blanks around them dropped.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      pieces.push_back(trimmed(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    std::vector<InputItem> items;
    const LineParse expected = expectedOutcome(pieces, types, items);
    ZORVAL_REQUIRE(parsed.status == expected, "an answer is taken or refused wrongly");
    if (expected == LineParse::ok) {
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (const auto* f = std::get_if<float>(&items[k])) {
          const float got = std::get<float>(parsed.items[k]);
          ZORVAL_REQUIRE(got == *f || (std::isnan(got) && std::isnan(*f)), "a single item has another value");
        } else {
          ZORVAL_REQUIRE(parsed.items[k] == items[k], "an item has another value");
        }
      }
    }
  }

  // What was taken, typed again, is taken again the same (numbers keep their digits).
  if (parsed.status == LineParse::ok) {
    if (const std::optional<std::string> again = retyped(parsed.items)) {
      const ParsedLine second = parseInputLine(*again, types);
      ZORVAL_REQUIRE(second.status == LineParse::ok, "an answer typed again is refused: " + *again);
      ZORVAL_REQUIRE(retyped(second.items) == again, "an answer typed again gives other items");
    }
  }

  // The numeric value of the line: blanks in front change nothing; never NaN.
  const double value = numericValue(line);
  ZORVAL_REQUIRE(!std::isnan(value), "a numeric value is NaN");
  const double shifted = numericValue(" \t " + std::string(line));
  ZORVAL_REQUIRE(shifted == value || (std::isnan(shifted) && std::isnan(value)), "leading blanks change a numeric value");

  // The 16-bit boundary: a whole number is taken in range, and refused with "Overflow" outside.
  ByteSource source(data);
  for (int round = 0; round < 4; ++round) {
    const auto number = static_cast<std::int32_t>(source.dword());
    const std::int32_t near = round % 2 == 0 ? number : static_cast<std::int32_t>(number % 65600);
    const std::string typed = std::to_string(near) + (round >= 2 ? ".5" : "");
    const double exact = static_cast<double>(near) + (round >= 2 ? (near < 0 ? -0.5 : 0.5) : 0.0);
    const double whole = nearestEven(exact);
    const ItemType integer[] = {ItemType::integer};
    const ParsedLine one = parseInputLine(typed, integer);
    if (whole >= -32768.0 && whole <= 32767.0) {
      ZORVAL_REQUIRE(one.status == LineParse::ok && std::get<std::int16_t>(one.items.at(0)) == whole,
                     "the whole number " + typed + " is not taken as it rounds");
    } else {
      ZORVAL_REQUIRE(one.status == LineParse::overflow, "the whole number " + typed + " does not overflow");
    }
    ZORVAL_REQUIRE(numericValue(typed + "x,9") == exact, "the numeric value of " + typed + " is wrong");
  }
}

namespace {

// One item of a format input line: i, f or d and a number, otherwise a text.
FormatItem formatItem(std::string_view line) {
  if (!line.empty()) {
    const std::string rest(line.substr(1));
    switch (line[0]) {
      case 'i': {
        const double v = numericValue(rest);
        return static_cast<std::int32_t>(std::fmax(-2147483648.0, std::fmin(2147483647.0, std::isnan(v) ? 0.0 : v)));
      }
      case 'f': return static_cast<float>(numericValue(rest));
      case 'd': return numericValue(rest);
      case 't': return rest;
      default: break;
    }
  }
  return std::string(line);
}

// The value of a text: the longest number form after leading blanks, 0 without one.
double leadingValue(std::string_view text) {
  const std::string_view rest = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
  const std::size_t length = numberFormLength(rest);
  return length == 0 ? 0.0 : valueOf(std::string(rest.substr(0, length)));
}

// What a numeric field prints of an item: a text as its leading number, a number as it is.
double itemNumber(const FormatItem& item) {
  return std::visit([](const auto& v) -> double {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      return leadingValue(v);
    } else {
      return static_cast<double>(v);
    }
  }, item);
}

// What a text field prints of an item: a text as it is, a number in the bare plain form.
std::string itemText(const FormatItem& item) {
  return std::visit([](const auto& v) -> std::string {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      return v;
    } else {
      return plainNumberBare(Number{v});
    }
  }, item);
}

// The first numeric field of a format as its own format: "+", "#"s, "." and "#"s.
struct Field {
  std::string text;
  bool plus = false;
  int before = 0;
  int after = 0;
  bool point = false;
};
std::optional<Field> firstNumericField(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    std::size_t j = i;
    Field field;
    if (format[j] == '+') field.plus = true, ++j;
    while (j < format.size() && format[j] == '#') ++field.before, ++j;
    if (j + 1 < format.size() && format[j] == '.' && format[j + 1] == '#') {
      field.point = true, ++j;
      while (j < format.size() && format[j] == '#') ++field.after, ++j;
    }
    if (field.before + field.after == 0) continue;
    field.text = std::string(format.substr(i, j - i));
    return field;
  }
  return std::nullopt;
}

// What a numeric field must print for a finite value: rounded a half away from zero at the
// field's decimals from the value's exact decimal expansion, right-aligned; "%" and the
// whole result when up to 4 characters too wide. Returns nothing for the exponent form.
std::optional<std::string> expectedField(const Field& field, double value) {
  static char buffer[1500];
  std::snprintf(buffer, sizeof buffer, "%.1100f", std::fabs(value));  // exact for every double
  const std::string exact(buffer);
  const std::size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(field.after));
  const bool up = exact[point + 1 + static_cast<std::size_t>(field.after)] >= '5';
  if (up) {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
  }
  std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(field.after));
  const std::string decimals = digits.substr(digits.size() - static_cast<std::size_t>(field.after));
  while (!integer.empty() && integer[0] == '0') integer.erase(0, 1);
  if (integer.empty() && field.before > 0) integer = "0";
  const bool negative = value < 0;
  std::string body = field.plus ? (negative ? "-" : "+") : (negative ? "-" : "");
  body += integer;
  if (field.point) body += "." + decimals;
  const std::size_t width = field.text.size();
  if (body.size() <= width) return std::string(width - body.size(), ' ') + body;
  if (body.size() - width <= 4) return "%" + body;
  return std::nullopt;
}

}  // namespace

void checkFormat(std::string_view data) {
  // Input: the format on the first line, then one item a line (at most 16).
  const std::size_t newline = data.find('\n');
  const std::string_view format = data.substr(0, std::min<std::size_t>(newline, 300));
  std::vector<FormatItem> items;
  std::size_t textSizes = 0;
  if (newline != std::string_view::npos) {
    std::string_view rest = data.substr(newline + 1);
    while (!rest.empty() && items.size() < 16) {
      const std::size_t end = rest.find('\n');
      items.push_back(formatItem(rest.substr(0, end)));
      textSizes += itemText(items.back()).size();
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
  }

  const std::string out = formatUsing(format, items);
  // Each pass over the format takes an item; a field prints its item's text, its width, or
  // "%", a sign, the digits of its width and an exponent.
  ZORVAL_REQUIRE(out.size() <= (items.size() + 1) * format.size() + items.size() * (format.size() + 12) + textSizes,
                 "formatted output grows beyond its format and items");
  if (items.empty()) ZORVAL_REQUIRE(std::string_view(format).starts_with(out), "without items the output is not the format's literal start");
  if (format.find_first_of("#&\\") == std::string_view::npos)
    ZORVAL_REQUIRE(out == format, "a format without fields is not printed as it stands");

  const std::optional<Field> field = firstNumericField(format);
  const std::size_t width = format.size() % 6;
  const std::string textField = "\\" + std::string(width, ' ') + "\\";
  for (const FormatItem& item : items) {
    const FormatItem one[] = {item};
    // "&" prints the whole item, "\ \" exactly its width.
    ZORVAL_REQUIRE(formatUsing("&", one) == itemText(item), "\"&\" does not print its item as it is");
    std::string cut = itemText(item);
    cut.resize(width + 2, ' ');
    ZORVAL_REQUIRE(formatUsing(textField, one) == cut, "a text field is not its item cut or filled to its width");
    if (!field) continue;
    const double value = itemNumber(item);
    const std::string printed = formatUsing(field->text, one);
    if (!std::isfinite(value)) {
      ZORVAL_REQUIRE(printed.starts_with("%"), "a value without digits fills a field");
      continue;
    }
    if (const std::optional<std::string> expected = expectedField(*field, value)) {
      ZORVAL_REQUIRE(printed == *expected, "field " + field->text + " prints \"" + printed + "\" instead of \"" + *expected + "\"");
    } else {
      // Far too wide: "%" and the exponent form, close to the value.
      ZORVAL_REQUIRE(printed.starts_with("%") && printed.find('E') != std::string::npos,
                     "a far too wide result in " + field->text + " is not in exponent form: " + printed);
      // Read back in long double: rounding near the top of the double range can give a
      // decimal beyond it (1.5E+308 in one digit is 2E+308).
      std::string text = printed.substr(1);
      for (char& c : text)
        if (c == 'D') c = 'E';
      const long double back = std::strtold(text.c_str(), nullptr);
      const int digits = std::max(1, field->before + field->after);
      const long double tolerance = std::max(5.0L * std::pow(10.0L, -digits), 1e-15L) * 1.0001L;
      ZORVAL_REQUIRE(std::fabs(back - static_cast<long double>(value)) <= tolerance * std::fabs(static_cast<long double>(value)),
                     "an exponent form is not the value: " + printed);
    }
  }
}

}  // namespace zorval::fuzz
