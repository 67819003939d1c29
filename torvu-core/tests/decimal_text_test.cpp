/*
 * Checks that f32 and f64 values turn into plain decimal text without an exponent, and that the
 * digits behind it are the shortest ones. The first test compares both text forms with a table,
 * the second looks at the digits and the power of ten directly.
 */
#include "torvu-core/decimal_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace torvu {
namespace {

TEST(DecimalText, PositionalAndWithFractionFormsAtEachWidth) {
  struct Case {
    // Holds the f32 cases too: when single is set, the loop casts the value to f32 first, which
    // picks the other overload.
    f64 value;
    bool single;
    const char* positional;
    const char* with_fraction;
  };
  const f64 inf = std::numeric_limits<f64>::infinity();
  const Case cases[] = {
      {1.0, false, "1", "1.0"},
      {2.5, false, "2.5", "2.5"},
      {0.1, false, "0.1", "0.1"},
      {0.1, true, "0.1", "0.1"},  // the f32 nearest 0.1 at its own width, not 0.10000000149011612
      {1e20, false, "100000000000000000000", "100000000000000000000.0"},
      {1e-7, false, "0.0000001", "0.0000001"},
      {-0.0, false, "-0", "-0.0"},
      {0.0, true, "0", "0.0"},
      {-123.456, false, "-123.456", "-123.456"},
      {1200.0, false, "1200", "1200.0"},
      {std::numeric_limits<f32>::max(), true, "340282350000000000000000000000000000000",
       "340282350000000000000000000000000000000.0"},
      {std::numeric_limits<f64>::quiet_NaN(), false, "NaN", "NaN"},
      {inf, true, "inf", "inf"},
      {-inf, false, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    // Starts non-empty so the check also shows that the text is appended and what was there stays.
    std::string with_fraction = "x=";
    if (c.single) {
      EXPECT_EQ(decimal_text::positional(static_cast<f32>(c.value)), c.positional) << c.value;
      decimal_text::append_with_fraction(with_fraction, static_cast<f32>(c.value));
    } else {
      EXPECT_EQ(decimal_text::positional(c.value), c.positional) << c.value;
      decimal_text::append_with_fraction(with_fraction, c.value);
    }
    EXPECT_EQ(with_fraction, std::string("x=") + c.with_fraction) << c.value;
  }
}

TEST(DecimalText, ShortestDigitsHaveNoTrailingZeros) {
  const decimal_text::Digits hundred = decimal_text::shortest_digits(100.0);
  EXPECT_EQ(hundred.digits, "1");
  EXPECT_EQ(hundred.exponent, 2);
  // The exponent belongs to the first digit: 0.00125 is 1.25 times 10^-3, so digits "125" go with
  // -3.
  const decimal_text::Digits small = decimal_text::shortest_digits(-0.00125f);
  EXPECT_EQ(small.digits, "125");
  EXPECT_EQ(small.exponent, -3);
  EXPECT_TRUE(small.negative);
  EXPECT_EQ(decimal_text::shortest_digits(0.0).digits, "0");
}

}  // namespace
}  // namespace torvu
