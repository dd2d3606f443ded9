/*
 * Checks ReadNumber, which turns typed text into a double, and IsNumber, which accepts only text
 * that is a number from end to end. ReadNumber has a lenient mode that stops at trailing text and
 * a strict mode that refuses it, and most tables run in both. ExpectReads fails a row when no
 * value comes back and otherwise compares with a double tolerance. Some cases set the decimal
 * separator for one scope with ScopedDecimalSeparator.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/TestSupport.h"
#include "support/NumberReading.h"

namespace pel {
namespace {

struct Case {
  const char* text;
  double value;
};

// Asserting presence before dereferencing stops this row instead of reading an empty optional; the
// quoted text names the row that failed.
void ExpectReads(const Case& c, bool strict) {
  const auto v = ReadNumber(c.text, strict);
  ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
  EXPECT_DOUBLE_EQ(*v, c.value) << '"' << c.text << '"';
}

// When both separators appear, the later one is the decimal mark, as in "1.234,56" and "1,234.56".
// A single comma before exactly three digits groups thousands ("1,234" is 1234), while any other
// digit count makes it decimal ("1,23", "1,2345"). A single point stays decimal ("1.234" is
// 1.234), and a repeated separator groups.
TEST(ReadNumber, SeparatorsAreSettledByPosition) {
  const Case cases[] = {
      {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"1,234", 1234},   {"1.234", 1.234},
      {"12,5", 12.5},        {"1,5", 1.5},          {"1,23", 1.23},    {"1,2345", 1.2345},
      {"1.234.567", 1234567}, {"1,234,567", 1234567}, {"1.234.567,8", 1234567.8},
      {"1,234,567.8", 1234567.8}, {"-3,5", -3.5},   {".5", 0.5},       {"5.", 5},
      {"  42  ", 42},        {"0", 0},              {"-0,25", -0.25},
  };
  for (const auto& c : cases) {
    ExpectReads(c, false);
    ExpectReads(c, true);
  }
}

TEST(ReadNumber, EmptyAndLoneMinusReadZero) {
  for (const char* t : {"", "   ", "\t\r\n", "-", " - "}) {
    ExpectReads({t, 0}, false);
    ExpectReads({t, 0}, true);
  }
}

// The lenient mode keeps the number read up to the first text it cannot use, so "10 - 2" is 10,
// while "--1" gives 0, as a lone minus does.
TEST(ReadNumber, TrailingTextIsIgnoredOnlyWhenLenient) {
  const Case cases[] = {
      {"12,5 kg", 12.5}, {"12 Eur", 12}, {"7abc", 7}, {"3.5%", 3.5}, {"10 - 2", 10},
      {"1.234,56 \x80", 1234.56}, {"1,50\x80", 1.5}, {"--1", 0},
  };
  for (const auto& c : cases) {
    ExpectReads(c, false);
    EXPECT_FALSE(ReadNumber(c.text, true).has_value()) << c.text;
  }
}

// A space may come before E, and e is read too; the mantissa keeps its separator rules, so "2,5E3"
// is 2500.
TEST(ReadNumber, ExponentScalesTheNumber) {
  const Case cases[] = {
      {"3E2", 300}, {"1.5E-7", 1.5e-7}, {"2,5E3", 2500}, {"1E20", 1e20}, {"-4E1", -40},
      {"3E0", 3},   {"3 E2", 300},      {"1e3", 1000},
  };
  for (const auto& c : cases) {
    ExpectReads(c, false);
    ExpectReads(c, true);
  }
  // Exactly the double the literal gives, not one product off.
  EXPECT_EQ(*ReadNumber("1.5E-7"), 1.5e-7);
}

TEST(ReadNumber, ExponentIsReadInTheUserFormat) {
  {
    test::ScopedDecimalSeparator dot('.');
    EXPECT_DOUBLE_EQ(*ReadNumber("1E2.6"), 1000);  // 2.6 rounds to 3
    EXPECT_DOUBLE_EQ(*ReadNumber("1,5"), 1.5);
  }
  {
    // The mantissa never depends on the locale.
    test::ScopedDecimalSeparator comma(',');
    EXPECT_DOUBLE_EQ(*ReadNumber("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(*ReadNumber("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(*ReadNumber("3E2"), 300);
  }
}

TEST(ReadNumber, FailsWithoutANumber) {
  // A leading plus is refused here, and "1-2" fails even though "10 - 2" reads leniently as 10.
  for (const char* t : {"abc", "+5", ".", "x1", "5-", "1-2", "1,2.3.4", "E5"}) {
    EXPECT_FALSE(ReadNumber(t, false).has_value()) << t;
    EXPECT_FALSE(ReadNumber(t, true).has_value()) << t;
  }
}

// Overflow beyond the double range gives no value, while underflow such as "1E-999" gives 0
// instead of failing.
TEST(ReadNumber, RefusesResultsThatAreNotFinite) {
  EXPECT_FALSE(ReadNumber("1E999999999").has_value());
  EXPECT_FALSE(ReadNumber("9E400", true).has_value());
  EXPECT_DOUBLE_EQ(*ReadNumber("1E-999"), 0);
}

// The empty string passes because it reads as 0, and "3E" fails because an exponent needs digits.
TEST(IsNumber, AcceptsWholeNumbersOnly) {
  for (const char* t : {"5", " 5 ", "-2,5", "1.234,5", "1E3", "", "0.0"}) EXPECT_TRUE(IsNumber(t)) << t;
  for (const char* t : {"5 kg", "abc", "+1", "1-", "12 Eur", "3E", "x"}) EXPECT_FALSE(IsNumber(t)) << t;
}

}  // namespace
}  // namespace pel
