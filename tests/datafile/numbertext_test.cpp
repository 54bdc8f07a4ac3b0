// The number forms: the plain form the program writes, the numeric value of a text and the
// rounding of whole numbers.
#include "datafile/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zorval {
namespace {

struct PlainCase {
  Number value;
  std::string expected;
};

TEST(PlainNumber, FormsOfIntegersSinglesAndDoubles) {
  const std::vector<PlainCase> cases = {
      {3, " 3 "},
      {0, " 0 "},
      {-3, "-3 "},
      {-2147483647 - 1, "-2147483648 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {10.4f, " 10.4 "},
      {0.1f, " .1 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {100000000.0f, " 1E+08 "},
      {0.001f, " .001 "},
      {0.0001234567f, " 1.234567E-04 "},
      {-0.0f, " 0 "},
      {2449717.5, " 2449717.5 "},
      {0.1, " .1 "},
      {1.0 / 3.0, " .3333333333333333 "},
      {static_cast<double>(0.1f), " .1000000014901161 "},
      {1e20, " 1D+20 "},
      {-1.5e-300, "-1.5D-300 "},
      {12345.125, " 12345.125 "},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(plainNumber(c.value), c.expected);
  }
  // Exact ties at the last kept digit go away from zero (both values are exact floats).
  EXPECT_EQ(plainNumber(4194304.5f), " 4194305 ");
  EXPECT_EQ(plainNumber(-12345.125f), "-12345.13 ");
  EXPECT_EQ(plainNumberBare(-0.2f), "-.2");
  EXPECT_EQ(plainNumberBare(1111), "1111");
}

TEST(NumericValue, LongestLeadingNumber) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 0.0},       {"x12", 0.0},   {"   42", 42.0}, {"-3.5abc", -3.5}, {"+.5", 0.5},
      {"1e3", 1000.0}, {"1D2", 100.0}, {"2.5e", 2.5},    {"7e+", 7.0},      {"1 5", 1.0},
      {".", 0.0},      {"-", 0.0},     {"12,34", 12.0},  {"1.5d-1", 0.15},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_DOUBLE_EQ(numericValue(text), value) << '"' << text << '"';
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {6.5, 6.0}, {7.5, 8.0}, {-0.5, -0.0}, {-1.5, -2.0},
      {-2.5, -2.0}, {2.4999, 2.0}, {2.5001, 3.0}, {-7.6, -8.0}, {32767.5, 32768.0},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(roundHalfEven(value), expected) << value;
  }
}

TEST(RoundHalfEven, TheBranchFreeFormAgreesForSmallValues) {
  // Every quarter from -5000 to 5000, and values just beside the halves.
  for (int quarter = -20000; quarter <= 20000; ++quarter) {
    const double value = quarter / 4.0;
    for (const double x : {value, std::nextafter(value, -1e9), std::nextafter(value, 1e9)}) {
      const double expected = roundHalfEven(x);
      ASSERT_EQ(roundHalfEvenSmall(x), expected == 0.0 ? 0.0 : expected) << x;
    }
  }
  EXPECT_FALSE(std::signbit(roundHalfEvenSmall(-0.25))) << "a result of 0 is +0";
  EXPECT_EQ(roundHalfEvenSmall(2251799813685247.5), 2251799813685248.0);  // 2^51 - 0.5, a half to even
}

}  // namespace
}  // namespace zorval
