#include "torvu-core/reflect/static_text.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace static_text_test {
using namespace torvu;

TEST(DisplayName, SplitsAtUnderscoresAndLetterDigitBoundaries) {
  struct Case {
    std::string_view actual;
    std::string_view expected;
  };
  const Case cases[] = {
      {display_name_v<"hotspot_cone_angle">, "Hotspot Cone Angle"},
      {display_name_v<"min_ccd_dt">, "Min Ccd Dt"},
      {display_name_v<"body1">, "Body 1"},
      {display_name_v<"body2">, "Body 2"},
      {display_name_v<"physics2d">, "Physics 2 D"},
      {display_name_v<"z_near">, "Z Near"},
      {display_name_v<"r">, "R"},
      {display_name_v<"__double__under_">, "Double Under"},
      {display_name_v<"camelCase">, "CamelCase"},
      {display_name_v<"Some@0">, "0"},
      {display_name_v<"Cubic@left_tangent">, "Left Tangent"},
      {display_name_v<"Auto@max_luminance">, "Max Luminance"},
      {display_name_v<"">, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(StaticText, CompositeNumberAndJoinedTexts) {
  EXPECT_EQ((composite_name_v<"Cubic", "left_tangent">), "Cubic@left_tangent");
  EXPECT_EQ(number_text_v<0>, "0");
  EXPECT_EQ(number_text_v<18446744073709551615ull>, "18446744073709551615");
  static constexpr std::string_view open = "a<";
  static constexpr std::string_view close = ">";
  EXPECT_EQ((joined_text_v<open, type_name_v<f32>, close>), "a<f32>");
  // The same parts give the same storage.
  EXPECT_EQ((joined_text_v<open, close>).data(), (joined_text_v<open, close>).data());
}

TEST(StaticText, GenericTypeNames) {
  EXPECT_EQ((generic_type_name_v<"torvu_math::Rect", f32>), "torvu_math::Rect<f32>");
  EXPECT_EQ((generic_type_name_v<"torvu_ui::vec::VecEditor", isize, std::integral_constant<usize, 2>>),
            "torvu_ui::vec::VecEditor<isize, 2>");
}

}  // namespace static_text_test
