// The member tables of the core value types: colours, their HSV form and gradients.
#include <gtest/gtest.h>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-test/member_table.hpp"

namespace torvu::core_member_table_test {
namespace {
using namespace member_table;

TEST(CoreMemberTables, ColoursAndGradientsConform) {
  const TypeRow rows[] = {
      {"Color", &make<Color>, {{"r"}, {"g"}, {"b"}, {"a"}}, {}, {"R", "red", "alpha"}},
      {"Hsv", &make<Hsv>, {{"hue"}, {"saturation"}, {"brightness"}}, {}, {"Hue", "value", "r"}},
      {"ColorGradient", &make<ColorGradient>, {{"points"}}, {}, {"Points", "location"}},
      {"GradientPoint", &make<color_gradient::GradientPoint>, {{"location"}, {"color"}}, {}, {"r", "points"}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::core_member_table_test
