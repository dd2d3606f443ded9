/*
 * Checks the numeric helpers: half-to-even rounding to 64- and 32-bit integers, FloatToText,
 * ParseDecimal with a given separator, and ParseStrictInteger.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "support/Numbers.h"

namespace pel {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and values beyond the range stop at its
  // limits, so 1e30 gives INT64_MAX.
  const struct { double in; int64_t out; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
      {2.5001, 3}, {-0.4, 0}, {123456.5, 123456}, {1e30, INT64_MAX}, {-1e30, INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  EXPECT_EQ(RoundHalfEven32(1e12), INT32_MAX);
}

TEST(FloatToText, PlainAndScientificForms) {
  // At most 15 significant digits are written, so 0.1 + 0.2 prints "0.3" and 1234567890123456
  // becomes "1.23456789012346E15". 0.00001 stays plain while 0.000001 becomes "1E-6".
  const struct { double in; const char* out; } cases[] = {
      {0.0, "0"},        {21.0, "21"},          {29.7, "29.7"},       {0.95, "0.95"},
      {-3.25, "-3.25"},  {1e20, "1E20"},        {0.000001, "1E-6"},   {1.5e-7, "1.5E-7"},
      {0.00001, "0.00001"}, {100, "100"},       {0.1 + 0.2, "0.3"},   {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},   {1234567890123456.0, "1.23456789012346E15"},
      {-1e-10, "-1E-10"}, {2.0 / 3 * 1000, "666.666666666667"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.in), c.out) << c.in;
}

TEST(ParseDecimal, AcceptsOnlyWholeNumbers) {
  double v = -1;
  EXPECT_TRUE(ParseDecimal(" 12 ", '.', v)); EXPECT_EQ(v, 12);
  EXPECT_TRUE(ParseDecimal("2,5", ',', v)); EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(ParseDecimal("-1.5e3", '.', v)); EXPECT_EQ(v, -1500);
  EXPECT_TRUE(ParseDecimal("+.5", '.', v)); EXPECT_EQ(v, 0.5);
  // A failed parse leaves the out-parameter at its previous 7. "2,5" fails here only because '.'
  // is the separator passed.
  for (const char* bad : {"", "abc", "1,5,5", "1.5.5", "1e", "0x10", "inf", "nan", "- 1", "2,5"}) {
    double w = 7;
    EXPECT_FALSE(ParseDecimal(bad, '.', w)) << bad;
    EXPECT_EQ(w, 7);
  }
}

// Unlike ParseDecimal, surrounding spaces are refused, and one past INT64_MAX gives no value
// instead of wrapping.
TEST(ParseStrictInteger, TakesASignAndDigitsOnly) {
  const struct {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"12", 12}, {"-3", -3}, {"+7", 7}, {"007", 7}, {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt},
      {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"1.0", std::nullopt}, {"1e3", std::nullopt}, {"0x1", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseStrictInteger(c.text), c.value) << c.text;
  EXPECT_EQ(NotAnIntegerMessage("\xE9"), "'\xC3\xA9' no es un valor entero v\xC3\xA1lido");
}

}  // namespace
}  // namespace pel
