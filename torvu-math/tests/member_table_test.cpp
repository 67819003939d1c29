// The member tables of the maths value types: by-name access to smoothing angles, curve key
// kinds (one row per case), curves and triangles.
#include <gtest/gtest.h>

#include "torvu-math/curve.hpp"
#include "torvu-math/smooth_angle.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::math_member_table_test {
namespace {
using namespace field_rows;

template <auto Make>
ReflectBox made() {
  return make_reflect_box(Make());
}

TEST(MathMemberTables, AnglesKeyKindsCurvesAndTrianglesConform) {
  const TypeRow rows[] = {
      {"SmoothAngle", &make<SmoothAngle>, {{"angle"}, {"target"}, {"speed"}}, {}, {"Angle", "value"}},
      {"CurveKeyKind",
       &made<[] { return CurveKeyKind::constant(); }>,
       {},
       {},
       {"Cubic@left_tangent", "Constant@0"}},
      {"CurveKeyKind", &made<[] { return CurveKeyKind::linear(); }>, {}, {}, {"Cubic@left_tangent"}},
      {"CurveKeyKind",
       &made<[] { return CurveKeyKind::cubic(0.5f, -0.5f); }>,
       {{"Cubic@left_tangent"}, {"Cubic@right_tangent"}},
       {},
       {"left_tangent", "Linear@0"}},
      {"Curve", &make<Curve>, {}, {}, {"keys", "0"}},
      {"TriangleDefinition", &make<TriangleDefinition>, {{"0"}}, {}, {"1", "indices"}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::math_member_table_test
