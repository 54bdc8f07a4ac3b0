#include "datafile/numbertext.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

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

}  // namespace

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

namespace {

// Exponent part "+05", "-12", "+308": sign and at least two digits.
std::string exponentText(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  const std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) text += '0';
  return text + digits;
}

}  // namespace

std::string exponentForm(const Decimal& d, char letter) {
  std::string text(1, d.digits.empty() ? '0' : d.digits[0]);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  return text + letter + exponentText(d.digits.empty() ? 0 : d.exponent - 1);
}

namespace {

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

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

double convertNumber(std::string_view form) {
  std::string text(form);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, cLocale);
}

std::string plainNumber(const Number& value) {
  return (isNegative(value) ? "-" : " ") + plainDigits(value) + " ";
}

std::string plainNumberBare(const Number& value) {
  return (isNegative(value) ? "-" : "") + plainDigits(value);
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

bool isNumberText(std::string_view text) { return !text.empty() && numberEnd(text, 0) == text.size(); }

}  // namespace zorval
