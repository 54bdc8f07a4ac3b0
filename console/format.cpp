#include "console/format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorval {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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
