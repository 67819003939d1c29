// The scalar rules of the value editors: text form and accepted text, bounds, saturating steps and
// the drag arithmetic, for the twelve scalar types.
#include "torvu-ui/numeric/scalar_traits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "torvu-core/type_list.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

constexpr f32 kInfF = std::numeric_limits<f32>::infinity();
constexpr f64 kInfD = std::numeric_limits<f64>::infinity();
const f32 kNanF = std::numeric_limits<f32>::quiet_NaN();

TEST(ScalarText, FloatsInFixedNotationAtTheirPrecisionIntegersPlain) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  const Case cases[] = {
      {ScalarTraits<f32>::to_text(0.0f, 3), "0.000"},
      {ScalarTraits<f32>::to_text(1.23456f, 2), "1.23"},
      // Ties go to the even digit; the f32 values are exact halves.
      {ScalarTraits<f32>::to_text(2.5f, 0), "2"},
      {ScalarTraits<f32>::to_text(3.5f, 0), "4"},
      {ScalarTraits<f64>::to_text(-0.0, 3), "-0.000"},
      {ScalarTraits<f32>::to_text(std::numeric_limits<f32>::max(), 3),
       "340282346638528859811704183484516925440.000"},
      {ScalarTraits<f32>::to_text(kInfF, 3), "inf"},
      {ScalarTraits<f32>::to_text(-kInfF, 0), "-inf"},
      {ScalarTraits<f64>::to_text(-std::numeric_limits<f64>::quiet_NaN(), 2), "NaN"},
      {ScalarTraits<f64>::to_text(1e-7, 3), "0.000"},
      {ScalarTraits<f64>::to_text(-1e-7, 3), "-0.000"},
      {ScalarTraits<f64>::to_text(0.1, 20), "0.10000000000000000555"},
      {ScalarTraits<i32>::to_text(-42, 3), "-42"},
      {ScalarTraits<i8>::to_text(-128, 7), "-128"},
      {ScalarTraits<u64>::to_text(18446744073709551615ull, 3), "18446744073709551615"},
      {ScalarTraits<isize>::to_text(std::numeric_limits<isize>::min(), 0), "-9223372036854775808"},
      {ScalarTraits<usize>::to_text(7, 1u << 20), "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);

  // The largest precision writes exactly that many places; a larger one is shown as it.
  const std::string widest = ScalarTraits<f64>::to_text(-std::numeric_limits<f64>::max(), kMaxTextPrecision);
  EXPECT_EQ(widest.size(), 1 + 309 + 1 + kMaxTextPrecision);
  EXPECT_EQ(widest.substr(0, 8), "-1797693");
  EXPECT_EQ(ScalarTraits<f32>::to_text(1.5f, usize(1) << 40),
            ScalarTraits<f32>::to_text(1.5f, kMaxTextPrecision));
  EXPECT_EQ(ScalarTraits<f32>::to_text(1.5f, usize(1) << 40).size(), 2 + kMaxTextPrecision);
  // Appending keeps what was there.
  std::string out = "x=";
  ScalarTraits<f32>::append_text(0.25f, 1, out);
  EXPECT_EQ(out, "x=0.2");
}

template <class T>
struct ParseCase {
  std::string_view text;
  std::optional<T> expected;
};

template <class T>
void expect_parses(std::initializer_list<ParseCase<T>> cases) {
  for (const ParseCase<T>& c : cases) {
    const std::optional<T> got = ScalarTraits<T>::parse(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << ScalarTraits<T>::name << " \"" << c.text << "\"";
    if (!got) continue;
    if constexpr (ScalarTraits<T>::is_float) {
      // Bit for bit: the sign of a zero counts.
      using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
      EXPECT_EQ(std::bit_cast<Bits>(*got), std::bit_cast<Bits>(*c.expected))
          << ScalarTraits<T>::name << " \"" << c.text << "\"";
    } else {
      EXPECT_EQ(*got, *c.expected) << ScalarTraits<T>::name << " \"" << c.text << "\"";
    }
  }
}

TEST(ScalarParse, IntegersTakeOneSignDigitsAndTheirRangeOnly) {
  expect_parses<u8>({{"+5", 5},
                     {"-1", {}},
                     {"255", 255},
                     {"256", {}},
                     {"0", 0},
                     {"-0", {}},
                     {"", {}},
                     {"+", {}},
                     {"1,5", {}},
                     {" 1", {}},
                     {"1 ", {}},
                     {"++5", {}},
                     {"5a", {}},
                     {"0x10", {}}});
  expect_parses<i8>(
      {{"-128", -128}, {"-129", {}}, {"+127", 127}, {"128", {}}, {"-", {}}, {"+-5", {}}, {"-+5", {}}});
  expect_parses<i16>({{"-32768", -32768}, {"32768", {}}, {"1.0", {}}, {"1e3", {}}});
  expect_parses<u16>({{"65535", 65535}, {"65536", {}}});
  expect_parses<i32>({{"-2147483648", std::numeric_limits<i32>::min()}, {"2147483648", {}}, {"007", 7}});
  expect_parses<u32>({{"4294967295", 4294967295u}, {"4294967296", {}}});
  expect_parses<i64>({{"-9223372036854775808", std::numeric_limits<i64>::min()},
                      {"9223372036854775807", std::numeric_limits<i64>::max()},
                      {"9223372036854775808", {}}});
  expect_parses<u64>(
      {{"18446744073709551615", std::numeric_limits<u64>::max()}, {"18446744073709551616", {}}});
  expect_parses<isize>(
      {{"-9223372036854775808", std::numeric_limits<isize>::min()}, {"9223372036854775808", {}}});
  expect_parses<usize>({{"+18446744073709551615", std::numeric_limits<usize>::max()}, {"-5", {}}});
}

TEST(ScalarParse, FloatsTakeDecimalAndExponentFormsAndTheNamedValues) {
  expect_parses<f32>({
      {"1.5", 1.5f},
      {"+1.5", 1.5f},
      {"-2", -2.0f},
      {"1.", 1.0f},
      {".5", 0.5f},
      {"2.5e3", 2500.0f},
      {"2.5E+3", 2500.0f},
      {"25e-1", 2.5f},
      {"1e40", kInfF},  // too large: an infinity, not an error
      {"-1e40", -kInfF},
      {"1e-400", 0.0f},  // too small: a zero of its sign
      {"-1e-400", -0.0f},
      {"0.0000000000000000000000000000000000000000000000001", 0.0f},
      {"1000000000000000000000000000000000000000", kInfF},
      {"1e99999999999999999999999", kInfF},
      {"inf", kInfF},
      {"INFINITY", kInfF},
      {"-Inf", -kInfF},
      {"", {}},
      {"+", {}},
      {"-", {}},
      {".", {}},
      {"e5", {}},
      {"1e", {}},
      {"1e+", {}},
      {"1,5", {}},
      {" 1", {}},
      {"1 ", {}},
      {"++1", {}},
      {"+-1", {}},
      {"nan(1)", {}},
      {"infinit", {}},
      {"0x1p3", {}},
      {"1.5f", {}},
      {"abc", {}},
  });
  expect_parses<f64>({{"1e-400", 0.0}, {"1e400", kInfD}, {"-1e309", -kInfD}, {"0.1", 0.1}, {"-0", -0.0}});
  for (std::string_view nan : {"nan", "NaN", "-nan", "+NAN"}) {
    const std::optional<f32> got = ScalarTraits<f32>::parse(nan);
    ASSERT_TRUE(got.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*got)) << nan;
  }
}

TEST(ScalarText, EveryTextReadsBackAsTheValueAtItsPrecision) {
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(1.23456f, 2)), 1.23f);
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(-2.5f, 0)), -2.0f);
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(std::numeric_limits<f32>::max(), 3)),
            std::numeric_limits<f32>::max());
  EXPECT_EQ(ScalarTraits<f64>::parse(ScalarTraits<f64>::to_text(-kInfD, 3)), -kInfD);
  EXPECT_EQ(ScalarTraits<i64>::parse(ScalarTraits<i64>::to_text(std::numeric_limits<i64>::min(), 3)),
            std::numeric_limits<i64>::min());
}

TEST(ScalarConversion, DescriptorValuesTruncateAndRefuseWhatDoesNotFit) {
  EXPECT_EQ(ScalarTraits<i32>::from_f64(-2.9), -2);
  EXPECT_EQ(ScalarTraits<u8>::from_f64(255.9), u8(255));
  EXPECT_EQ(ScalarTraits<u8>::from_f64(256.0), std::nullopt);
  EXPECT_EQ(ScalarTraits<u8>::from_f64(-0.5), u8(0));
  EXPECT_EQ(ScalarTraits<u8>::from_f64(-1.0), std::nullopt);
  EXPECT_EQ(ScalarTraits<i64>::from_f64(9223372036854775807.0), std::nullopt);  // 2^63
  EXPECT_EQ(ScalarTraits<i64>::from_f64(-9223372036854775808.0), std::numeric_limits<i64>::min());
  EXPECT_EQ(ScalarTraits<u64>::from_f64(18446744073709551615.0), std::nullopt);  // 2^64
  EXPECT_EQ(ScalarTraits<i16>::from_f64(std::nan("")), std::nullopt);
  EXPECT_EQ(ScalarTraits<f32>::from_f64(0.1), 0.1f);
  EXPECT_EQ(ScalarTraits<f64>::from_f64(0.1), 0.1);
}

TEST(ScalarBounds, TheLowerBoundIsTestedFirstAndANanPasses) {
  EXPECT_EQ(limit_to_bounds(5, 0, 10), 5);
  EXPECT_EQ(limit_to_bounds(-1, 0, 10), 0);
  EXPECT_EQ(limit_to_bounds(11, 0, 10), 10);
  // Crossed bounds: below the lower gives the lower, anything else the upper.
  EXPECT_EQ(limit_to_bounds(3, 10, 5), 10);
  EXPECT_EQ(limit_to_bounds(7, 10, 5), 10);
  EXPECT_EQ(limit_to_bounds(12, 10, 5), 5);
  EXPECT_TRUE(std::isnan(limit_to_bounds(kNanF, 0.0f, 1.0f)));
  EXPECT_EQ(limit_to_bounds(5.0f, kNanF, 1.0f), 1.0f);
  EXPECT_EQ(limit_to_bounds(5.0f, kNanF, kNanF), 5.0f);
  EXPECT_TRUE(same_value(kNanF, kNanF));
  EXPECT_FALSE(same_value(kNanF, 1.0f));
  EXPECT_TRUE(same_value(0.0f, -0.0f));
}

TEST(ScalarSteps, SaturatingStepsStopAtTheFiniteEnds) {
  EXPECT_EQ(saturating_add<u8>(250, 10), 255);
  EXPECT_EQ(saturating_add<u8>(245, 10), 255);
  EXPECT_EQ(saturating_add<u8>(244, 10), 254);
  EXPECT_EQ(saturating_sub<u8>(3, 10), 0);
  EXPECT_EQ(saturating_sub<i8>(-120, 10), -128);
  EXPECT_EQ(saturating_add<i64>(std::numeric_limits<i64>::max() - 1, 5), std::numeric_limits<i64>::max());
  constexpr f32 high = std::numeric_limits<f32>::max();
  EXPECT_EQ(saturating_add(kNanF, 1.0f), high);
  EXPECT_EQ(saturating_sub(kNanF, 1.0f), -high);
  EXPECT_EQ(saturating_add(kInfF, 1.0f), high);
  EXPECT_EQ(saturating_sub(kInfF, 1.0f), kInfF);
  EXPECT_EQ(saturating_add(1.0f, 0.0f), 1.0f);
  EXPECT_PANIC(saturating_add<i32>(0, -1), "assertion failed: b >= T::zero()");
  EXPECT_PANIC(saturating_sub<i32>(0, -1), "assertion failed: b >= T::zero()");
  EXPECT_PANIC(saturating_add(0.0f, kNanF), "assertion failed: b >= T::zero()");
}

// The loop the offset stands for, one saturating step at a time.
template <class T>
T by_single_steps(T x, i64 offset, T step, T min, T max) {
  for (i64 i = 0; i < offset; ++i) x = saturating_add(x, step);
  for (i64 i = 0; i > offset; --i) x = saturating_sub(x, step);
  return limit_to_bounds(x, min, max);
}

TEST(DragArithmetic, IntegerOffsetsEqualTheirSingleStepsAndTakeNoTime) {
  struct Case {
    i64 start;
    i32 offset;
    i64 step;
    i64 expected;
  };
  constexpr i32 kLowest = std::numeric_limits<i32>::min();
  constexpr i32 kHighest = std::numeric_limits<i32>::max();
  constexpr i64 kLow = std::numeric_limits<i64>::min();
  constexpr i64 kHigh = std::numeric_limits<i64>::max();
  const Case cases[] = {
      {0, 10, 1, 10},
      {0, -30, 1, -30},
      {5, 0, -7, 5},  // a zero offset never looks at the step
      {0, kHighest, 1, kHighest},
      {0, kLowest, 1, -2147483648ll},  // 2^31 steps
      {0, kLowest, 5'000'000'000ll, kLow},
      {kHigh - 3, 2, 1, kHigh - 1},
      {kHigh - 3, 4, 1, kHigh},
      {kLow + 3, -4, 1, kLow},
      {0, kHighest, kHigh, kHigh},
      {0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calculate_value_by_offset<i64>(c.start, c.offset, c.step, kLow, kHigh), c.expected)
        << c.start << " " << c.offset << " " << c.step;
  }
  // Each narrower type agrees with its own loop where the loop is short enough to run.
  for (i32 offset : {-300, -1, 0, 1, 7, 300}) {
    for (i64 step : {0, 1, 3, 100}) {
      EXPECT_EQ(calculate_value_by_offset<u8>(7, offset, u8(step), 0, 255),
                by_single_steps<u8>(7, offset, u8(step), 0, 255));
      EXPECT_EQ(calculate_value_by_offset<i8>(-7, offset, i8(step), -100, 50),
                by_single_steps<i8>(-7, offset, i8(step), -100, 50));
      EXPECT_EQ(calculate_value_by_offset<u64>(2, offset, u64(step), 0, 1000),
                by_single_steps<u64>(2, offset, u64(step), 0, 1000));
    }
  }
  // The bounds apply once, at the end.
  EXPECT_EQ(calculate_value_by_offset<i32>(0, 500, 1, -100, 100), 100);
  EXPECT_EQ(calculate_value_by_offset<u16>(10, 1, 1, 20, 5), 20);
}

// Every type against its own loop, from both ends of its range and its middle, with steps up to
// the whole range: the closed form must neither overflow nor round where the loop does not.
TEST(DragArithmetic, EveryTypeEqualsItsSingleStepsUpTo4096Steps) {
  for_each_type(TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>{}, []<class T>() {
    SCOPED_TRACE(std::string(ScalarTraits<T>::name));
    constexpr T low = ScalarTraits<T>::lowest();
    constexpr T high = ScalarTraits<T>::highest();
    const T starts[] = {low, static_cast<T>(low + T(1)), T(0), T(1), static_cast<T>(high - T(1)), high};
    const T steps[] = {T(0), T(1), T(3), static_cast<T>(high / T(2)), high};
    for (const i32 offset : {-4096, -300, -2, -1, 0, 1, 2, 300, 4096}) {
      for (const T start : starts) {
        for (const T step : steps) {
          const T fast = calculate_value_by_offset(start, offset, step, low, high);
          const T slow = by_single_steps(start, offset, step, low, high);
          if constexpr (ScalarTraits<T>::is_float) {
            using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
            EXPECT_EQ(std::bit_cast<Bits>(fast), std::bit_cast<Bits>(slow))
                << start << " " << offset << " " << step;
          } else {
            EXPECT_EQ(fast, slow) << +start << " " << offset << " " << +step;
          }
        }
      }
    }
  });
}

TEST(DragArithmetic, FloatOffsetsKeepTheRoundingOfEachStepUpTo4096Steps) {
  for (i32 offset : {-4096, -1000, -3, -1, 0, 1, 4, 1000, 4096}) {
    for (f32 step : {0.1f, 1e-3f, 3.0f, 0.0f, 1e30f}) {
      for (f32 start : {1.0f, -0.0f, 3.0e38f, -kInfF, kInfF, kNanF}) {
        const f32 fast = calculate_value_by_offset(start, offset, step, -kInfF, kInfF);
        const f32 slow = by_single_steps(start, offset, step, -kInfF, kInfF);
        EXPECT_EQ(std::bit_cast<u32>(fast), std::bit_cast<u32>(slow))
            << start << " " << offset << " " << step;
      }
    }
    const f64 fast = calculate_value_by_offset(1.0, offset, 0.1, -kInfD, kInfD);
    EXPECT_EQ(std::bit_cast<u64>(fast), std::bit_cast<u64>(by_single_steps(1.0, offset, 0.1, -kInfD, kInfD)));
  }
  // Four steps of 0.1 added one by one from 1.
  EXPECT_EQ(calculate_value_by_offset(1.0f, 4, 0.1f, 0.0f, 10.0f), 1.0f + 0.1f + 0.1f + 0.1f + 0.1f);
}

TEST(DragArithmetic, LongFloatDragsAreOneMultiplicationThenSaturated) {
  constexpr f32 high = std::numeric_limits<f32>::max();
  constexpr f64 highd = std::numeric_limits<f64>::max();
  constexpr i32 kLowest = std::numeric_limits<i32>::min();
  constexpr i32 kHighest = std::numeric_limits<i32>::max();
  EXPECT_EQ(calculate_value_by_offset(0.0f, 1'000'000, 0.5f, -kInfF, kInfF), 500000.0f);
  EXPECT_EQ(calculate_value_by_offset(0.0f, kHighest, 1e30f, -kInfF, kInfF), high);
  EXPECT_EQ(calculate_value_by_offset(0.0f, kLowest, 1e30f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(0.0, kLowest, 1.0, -kInfD, kInfD), -2147483648.0);
  EXPECT_EQ(calculate_value_by_offset(0.0, kHighest, 1e300, -kInfD, kInfD), highd);
  EXPECT_EQ(calculate_value_by_offset(kNanF, 5000, 1.0f, -kInfF, kInfF), high);
  EXPECT_EQ(calculate_value_by_offset(kNanF, -5000, 1.0f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(kInfF, -5000, 1.0f, -kInfF, kInfF), kInfF);
  EXPECT_EQ(calculate_value_by_offset(-kInfF, -5000, 1.0f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(7.0f, 100'000, 0.0f, -kInfF, kInfF), 7.0f);
  EXPECT_PANIC(calculate_value_by_offset(0.0f, 1, -1.0f, -kInfF, kInfF), "assertion failed: b >= T::zero()");
}

TEST(DragArithmetic, OffsetsTruncateTowardZeroAndSaturate) {
  struct Case {
    f32 start, y, scaling;
    i32 expected;
  };
  const Case cases[] = {
      {300, 290, 1, 10},
      {300, 330, 1, -30},
      {300, 339, 0.1f, -3},  // -3.9 truncates toward zero
      {300, 260, 0.1f, 4},
      {300, 295, 1e9f, std::numeric_limits<i32>::max()},
      {300, 305, 1e9f, std::numeric_limits<i32>::min()},
      {300, 305, std::numeric_limits<f32>::infinity(), std::numeric_limits<i32>::min()},
      {300, 300, std::numeric_limits<f32>::infinity(), 0},  // 0 * inf is NaN
      {300, std::nanf(""), 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drag_offset(c.start, c.y, c.scaling), c.expected) << c.y << " " << c.scaling;
}

}  // namespace
}  // namespace torvu
