/*
 * Tests the debug text of SmoothAngle and its reflection as three separately editable f32 fields.
 * Edits go through a mutable view of a local object, so each change shows up in that object at
 * once.
 */
#include "torvu-math/smooth_angle.hpp"

#include <gtest/gtest.h>

#include "reflect_support.hpp"

namespace torvu {
namespace {

TEST(SmoothAngle, DebugText) {
  EXPECT_EQ(SmoothAngle{}.debug(), "SmoothAngle { angle: 0.0, target: 0.0, speed: 0.0 }");
  EXPECT_EQ((SmoothAngle{1.5f, -3.0f, 1e-7f}).debug(true),
            "SmoothAngle {\n    angle: 1.5,\n    target: -3.0,\n    speed: 1e-7,\n}");
}

TEST(SmoothAngleReflect, ThreeFieldsEditedOneByOne) {
  SmoothAngle a{1, 2, 3};
  const ReflectMut view = ReflectMut::of(a);
  EXPECT_EQ(view.type_name(), "torvu_math::SmoothAngle");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  using math_reflect_test::FieldInfo;
  EXPECT_EQ(math_reflect_test::field_infos(view), (std::vector<FieldInfo>{{"angle", "Angle", "f32", true},
                                                                          {"target", "Target", "f32", true},
                                                                          {"speed", "Speed", "f32", true}}));
  // The assertions sit in a callback, and ASSERT_TRUE leaves only the lambda. The flag proves that
  // the callback ran through to its end.
  bool replaced = false;
  view.set_field("speed", make_reflect_box(0.5f), [&](SetFieldResult r) {
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*math_reflect_test::boxed<f32>(*r), 3.0f);
    replaced = true;
  });
  EXPECT_TRUE(replaced);
  EXPECT_EQ(a, (SmoothAngle{1, 2, 0.5f}));
  EXPECT_EQ(view.debug(), a.debug());
  // A bare f32 is refused for the whole object, although each field is itself an f32.
  math_reflect_test::expect_clone_and_set(a, SmoothAngle{4, 5, 6}, 1.0f);
}

}  // namespace
}  // namespace torvu
