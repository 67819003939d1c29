/*
 * Checks NotationValue, the tree that stands between text and C++ values, without any reading or
 * writing of text. The tests build values with its factory functions and then ask for them back
 * through accessors that give an empty optional when the value doesn't fit. They also pin what
 * equality looks at and that maps and records keep their entries in the order added.
 */
#include "torvu-core/notation/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvu {
namespace notation_value_test {

TEST(NotationValue, IntegersKeepTheirExactValueAndFitChecks) {
  struct Case {
    NotationValue value;
    std::optional<i64> as_i64;
    std::optional<u64> as_u64;
  };
  constexpr i64 kMin = std::numeric_limits<i64>::min();
  constexpr i64 kMax = std::numeric_limits<i64>::max();
  constexpr u64 kUMax = std::numeric_limits<u64>::max();
  // The cases sit on both sides of each limit. 2^63, one more than kMax, fits u64 alone, and -1
  // fits i64 alone; a number that doesn't fit gives nullopt rather than a wrapped one.
  const Case cases[] = {
      {NotationValue::integer(i64{0}), 0, 0},
      {NotationValue::integer(i64{-1}), -1, std::nullopt},
      {NotationValue::integer(kMin), kMin, std::nullopt},
      {NotationValue::integer(kMax), kMax, static_cast<u64>(kMax)},
      {NotationValue::integer(static_cast<u64>(kMax) + 1), std::nullopt, static_cast<u64>(kMax) + 1},
      {NotationValue::integer(kUMax), std::nullopt, kUMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.as_i64(), c.as_i64);
    EXPECT_EQ(c.value.as_u64(), c.as_u64);
  }
  // The magnitude drops the sign: for -2^63 it is 2^63, which i64 can't hold, so the comparison is
  // made in u64.
  EXPECT_EQ(NotationValue::integer(kMin).integer_magnitude(), static_cast<u64>(kMax) + 1);
  EXPECT_EQ(NotationValue::integer(i64{5}), NotationValue::integer(u64{5})) << "same number, either signedness";
}

TEST(NotationValue, FloatsRememberTheirWidth) {
  const NotationValue narrow = NotationValue::floating(0.1f);
  EXPECT_EQ(narrow.float_width(), NotationFloatWidth::F32);
  EXPECT_EQ(narrow.as_f32(), 0.1f);
  // 0.1f widens to 0.10000000149..., so the expected value has to be cast from the float; a plain
  // 0.1 would not match.
  EXPECT_EQ(narrow.as_f64(), static_cast<f64>(0.1f));

  const NotationValue wide = NotationValue::floating(0.1);
  EXPECT_EQ(wide.float_width(), NotationFloatWidth::F64);
  EXPECT_EQ(wide.as_f64(), 0.1);

  // Integers convert to floats; floats never to integers.
  EXPECT_EQ(NotationValue::integer(i64{-3}).as_f32(), -3.0f);
  EXPECT_EQ(NotationValue::floating(2.0).as_i64(), std::nullopt);
}

TEST(NotationValue, EqualityIsStructural) {
  const f64 nan = std::numeric_limits<f64>::quiet_NaN();
  // This equality differs from the built-in == on doubles, under which NaN is unequal to itself
  // and 0.0 equals -0.0.
  EXPECT_EQ(NotationValue::floating(nan), NotationValue::floating(nan));
  EXPECT_NE(NotationValue::floating(0.0), NotationValue::floating(-0.0));
  EXPECT_NE(NotationValue::string("a"), NotationValue::character(U'a'));
  EXPECT_NE(NotationValue::variant("A"), NotationValue::variant("B"));
  EXPECT_NE(NotationValue::none(), NotationValue::some(NotationValue::unit()));

  NotationValue a = NotationValue::record();
  a.add_field("x", NotationValue::integer(i64{1}), NotationPosition{4, 1, 5});
  NotationValue b = NotationValue::record();
  b.add_field("x", NotationValue::integer(i64{1}));
  EXPECT_EQ(a, b) << "positions are not compared";
  b.add_field("y", NotationValue::boolean(true));
  EXPECT_NE(a, b);

  NotationValue renamed = NotationValue::record();
  renamed.add_field("z", NotationValue::integer(i64{1}));
  EXPECT_NE(a, renamed);
}

TEST(NotationValue, MapsAndRecordsKeepTheWrittenOrder) {
  NotationValue map = NotationValue::map();
  map.add_entry(NotationValue::string("b"), NotationValue::integer(i64{2}));
  map.add_entry(NotationValue::string("a"), NotationValue::integer(i64{1}));
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(*map.key(0).as_string(), "b");
  EXPECT_EQ(map.value(1).as_i64(), 1);

  NotationValue record = NotationValue::named_record("Options");
  record.add_field("stream", NotationValue::boolean(false));
  // A repeated field name is kept, not merged or overwritten, so the size becomes 2 and a lookup
  // by name finds the earlier value, false.
  record.add_field("stream", NotationValue::boolean(true));
  EXPECT_EQ(record.name(), "Options");
  EXPECT_EQ(record.name_role(), NotationNameRole::Type);
  EXPECT_EQ(record.size(), 2u);
  EXPECT_EQ(record.find_field("stream")->as_bool(), false) << "the first of two";
  EXPECT_EQ(record.find_field("other"), nullptr);

  // Only units, tuples and records have names; a string's text is not one.
  EXPECT_EQ(NotationValue::string("text").name(), "");
  EXPECT_EQ(NotationValue::variant("A", {NotationValue::unit()}).name(), "A");
}

}  // namespace notation_value_test
}  // namespace torvu
