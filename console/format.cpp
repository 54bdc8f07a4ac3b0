#include "console/format.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace zorval {
namespace {

// Significant digits of the plain number form.
constexpr int kSingleDigits = 7;   // single precision
constexpr int kDoubleDigits = 16;  // double precision

// Digits of the exact decimal expansion of any double: 767 significant digits suffice
// for the longest (subnormal) value, so printing with this precision never rounds.
constexpr int kExactDigits = 770;
constexpr int kMantissaBits = 53;  // bits of a double's significand

// Significant digits that hold a double's decimal expansion exactly: a value of 2^(e - 1)
// or more has at most 53 - e bits, and so 53 - e decimal places, after its point.
int exactPrecision(double magnitude) {
  int binaryExponent = 0;
  std::frexp(magnitude, &binaryExponent);
  const int placesAfterPoint = std::max(0, kMantissaBits - binaryExponent);
  const int digitsBeforePoint = std::max(0, binaryExponent * 30103 / 100000 + 1);
  return std::min(kExactDigits, digitsBeforePoint + placesAfterPoint + 1);
}

// A decimal number 0.d1 d2 d3 ... x 10^exponent, held exactly as digits.
// `digits` has no leading and no trailing zeros; it is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The exact decimal expansion of a finite double.
Decimal exactDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value) && value != 0.0;
  if (value == 0.0) return d;
  char buffer[kExactDigits + 32];
  std::snprintf(buffer, sizeof buffer, "%.*e", exactPrecision(std::fabs(value)), std::fabs(value));
  // buffer: "d.ddd...e+XX"
  std::string text(buffer);
  const std::size_t e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::atoi(text.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` significant digits, rounding a half away from zero.
void roundToDigits(Decimal& d, int keep) {
  if (static_cast<int>(d.digits.size()) <= keep) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The digit of a decimal at a place: place 1 is the first digit before the point,
// place 0 the first after it, and so on; zero where the expansion holds none.
char digitAt(const Decimal& d, int place) {
  const int index = d.exponent - place;
  if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[static_cast<std::size_t>(index)];
}

// Exponent part "+05", "-12", "+308": sign and at least two digits.
std::string exponentText(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  const std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) text += '0';
  return text + digits;
}

// Mantissa and exponent of a rounded decimal: "1.234568E+07", "1E-05".
std::string exponentForm(const Decimal& d, char letter) {
  std::string text(1, d.digits.empty() ? '0' : d.digits[0]);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  return text + letter + exponentText(d.digits.empty() ? 0 : d.exponent - 1);
}

// The digits of a floating value in the plain number form, without sign or blanks.
std::string plainReal(double value, int significant, char letter) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return "Inf";
  Decimal d = exactDecimal(value);
  roundToDigits(d, significant);
  if (d.digits.empty()) return "0";
  const int length = static_cast<int>(d.digits.size());
  // Digits written in fixed notation: the integer digits, or the zeros after the point.
  const int fixedDigits = d.exponent >= length ? d.exponent : (d.exponent > 0 ? length : length - d.exponent);
  if (fixedDigits > significant) return exponentForm(d, letter);
  if (d.exponent >= length) return d.digits + std::string(static_cast<std::size_t>(d.exponent - length), '0');
  if (d.exponent > 0) {
    return d.digits.substr(0, static_cast<std::size_t>(d.exponent)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.exponent));
  }
  return "." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
}

bool isNegative(const Number& value) {
  return std::visit([](auto v) { return v < 0; }, value);
}

std::string plainDigits(const Number& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    return std::to_string(std::llabs(static_cast<long long>(*i)));
  }
  if (const auto* f = std::get_if<float>(&value)) {
    return plainReal(std::fabs(static_cast<double>(*f)), kSingleDigits, 'E');
  }
  return plainReal(std::fabs(std::get<double>(value)), kDoubleDigits, 'D');
}

// ---- Number syntax ----

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// End of the longest number form starting at `start`: an optional sign, digits with an
// optional point (at least one digit), an optional exponent E or D with an optional sign
// and digits. Returns `start` when no number starts there.
std::size_t numberEnd(std::string_view text, std::size_t start) {
  std::size_t i = start;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return start;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Converts a number form (as accepted by numberEnd) independently of the host's locale.
double convertNumber(std::string_view form) {
  std::string text(form);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, cLocale);
}

// ---- Format language ----

struct NumericField {
  bool plus = false;  // "+" first: the sign always printed
  int before = 0;     // "#" before the point
  int after = 0;      // "#" after the point
  bool point = false;
  int width() const { return (plus ? 1 : 0) + before + (point ? 1 : 0) + after; }
};

bool numericFieldAt(std::string_view format, std::size_t i) {
  auto hashAt = [&](std::size_t k) { return k < format.size() && format[k] == '#'; };
  const char c = format[i];
  if (c == '#') return true;
  if (c == '.') return hashAt(i + 1);
  if (c == '+') return hashAt(i + 1) || (i + 1 < format.size() && format[i + 1] == '.' && hashAt(i + 2));
  return false;
}

NumericField parseNumericField(std::string_view format, std::size_t& i) {
  NumericField field;
  if (format[i] == '+') field.plus = true, ++i;
  while (i < format.size() && format[i] == '#') ++field.before, ++i;
  if (i + 1 < format.size() && format[i] == '.' && format[i + 1] == '#') {
    field.point = true;
    ++i;
    while (i < format.size() && format[i] == '#') ++field.after, ++i;
  }
  return field;
}

// Width of a "\  \" text field starting at i, or 0 when the backslash is a literal.
std::size_t textFieldWidth(std::string_view format, std::size_t i) {
  std::size_t j = i + 1;
  while (j < format.size() && format[j] == ' ') ++j;
  if (j < format.size() && format[j] == '\\') return j - i + 1;
  return 0;
}

double itemValue(const FormatItem& item) {
  if (const auto* text = std::get_if<std::string>(&item)) return numericValue(*text);
  if (const auto* i = std::get_if<std::int32_t>(&item)) return *i;
  if (const auto* f = std::get_if<float>(&item)) return static_cast<double>(*f);
  return std::get<double>(item);
}

std::string itemText(const FormatItem& item) {
  if (const auto* text = std::get_if<std::string>(&item)) return *text;
  if (const auto* i = std::get_if<std::int32_t>(&item)) return plainNumberBare(Number{*i});
  if (const auto* f = std::get_if<float>(&item)) return plainNumberBare(Number{*f});
  return plainNumberBare(Number{std::get<double>(item)});
}

// Fills a numeric field with a value (see the format language in format.h).
std::string fillNumeric(const NumericField& field, double value) {
  const bool negative = value < 0;
  const std::string sign = field.plus ? (negative ? "-" : "+") : (negative ? "-" : "");
  if (!std::isfinite(value)) return "%" + sign + (std::isnan(value) ? "NaN" : "Inf");
  Decimal d = exactDecimal(value);
  roundToDigits(d, d.exponent + field.after);
  std::string integer;
  for (int place = d.exponent; place >= 1; --place) integer += digitAt(d, place);
  if (integer.empty() && field.before > 0) integer = "0";
  std::string body = sign + integer;
  if (field.point) {
    body += '.';
    for (int place = 0; place > -field.after; --place) body += digitAt(d, place);
  }
  const int width = field.width();
  const int size = static_cast<int>(body.size());
  if (size <= width) return std::string(static_cast<std::size_t>(width - size), ' ') + body;
  // Too wide: the overflow mark, and the exponent form when far too wide.
  constexpr int kExponentBeyond = 4;  // characters beyond the width before the exponent form
  if (size - width <= kExponentBeyond) return "%" + body;
  Decimal e = exactDecimal(value);
  roundToDigits(e, std::max(1, field.before + field.after));
  return "%" + sign + exponentForm(e, 'E');
}

}  // namespace

std::string plainNumber(const Number& value) {
  return (isNegative(value) ? "-" : " ") + plainDigits(value) + " ";
}

std::string plainNumberBare(const Number& value) {
  return (isNegative(value) ? "-" : "") + plainDigits(value);
}

std::string formatUsing(std::string_view format, std::span<const FormatItem> items) {
  std::string out;
  std::size_t next = 0;  // next item
  while (true) {
    bool usedItem = false;
    for (std::size_t i = 0; i < format.size();) {
      if (numericFieldAt(format, i)) {
        if (next == items.size()) return out;
        std::size_t end = i;
        const NumericField field = parseNumericField(format, end);
        out += fillNumeric(field, itemValue(items[next++]));
        usedItem = true;
        i = end;
      } else if (format[i] == '&') {
        if (next == items.size()) return out;
        out += itemText(items[next++]);
        usedItem = true;
        ++i;
      } else if (const std::size_t width = format[i] == '\\' ? textFieldWidth(format, i) : 0; width > 0) {
        if (next == items.size()) return out;
        std::string text = itemText(items[next++]);
        text.resize(width, ' ');
        out += text;
        usedItem = true;
        i += width;
      } else {
        out += format[i++];
      }
    }
    // More items than fields: the format is used again from its beginning.
    if (!usedItem || next == items.size()) return out;
  }
}

double numericValue(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  const std::size_t end = numberEnd(text, start);
  if (end == start) return 0.0;
  return convertNumber(text.substr(start, end - start));
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction < 0.5) return lower;
  if (fraction > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

namespace {

struct RawItem {
  std::string text;
  bool quoted = false;
};

// Splits a typed line at its commas; a quoted item runs to its closing quote and may hold
// commas, and what follows the closing quote up to the next comma is dropped.
std::vector<RawItem> splitLine(std::string_view line) {
  std::vector<RawItem> items;
  std::size_t i = 0;
  while (true) {
    RawItem item;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '"') {
      item.quoted = true;
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      item.text = std::string(line.substr(i + 1, end - i - 1));
      i = end;
      while (i < line.size() && line[i] != ',') ++i;
    } else {
      const std::size_t comma = std::min(line.find(',', i), line.size());
      std::size_t end = comma;
      while (end > i && isBlank(line[end - 1])) --end;
      item.text = std::string(line.substr(i, end - i));
      i = comma;
    }
    items.push_back(std::move(item));
    if (i >= line.size()) return items;
    ++i;  // the comma
  }
}

}  // namespace

ParsedLine parseInputLine(std::string_view line, std::span<const ItemType> types) {
  ParsedLine parsed;
  const std::vector<RawItem> raw = splitLine(line);
  if (raw.size() != types.size()) return parsed;
  std::vector<InputItem> items;
  for (std::size_t k = 0; k < types.size(); ++k) {
    const RawItem& item = raw[k];
    if (types[k] == ItemType::text) {
      items.emplace_back(item.text);
      continue;
    }
    // A number item holds a number and nothing else; an empty item is 0.
    double value = 0.0;
    if (!item.text.empty()) {
      if (item.quoted || numberEnd(item.text, 0) != item.text.size()) return parsed;
      value = convertNumber(item.text);
    }
    if (types[k] == ItemType::integer) {
      const double whole = roundHalfEven(value);
      if (!(whole >= std::numeric_limits<std::int16_t>::min() && whole <= std::numeric_limits<std::int16_t>::max())) {
        parsed.status = LineParse::overflow;
        return parsed;
      }
      items.emplace_back(static_cast<std::int16_t>(whole));
    } else {
      if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
        parsed.status = LineParse::overflow;
        return parsed;
      }
      items.emplace_back(static_cast<float>(value));
    }
  }
  parsed.status = LineParse::ok;
  parsed.items = std::move(items);
  return parsed;
}

}  // namespace zorval
