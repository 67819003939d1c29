#include "torvu-core/reflect/glm.hpp"

#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

namespace glm_reflect_test {

using namespace torvu;

TEST(GlmReflection, NamesAndDebugTexts) {
  EXPECT_EQ(type_name_v<glm::vec3>, "glm::vec<3, f32>");
  EXPECT_EQ(type_name_v<glm::ivec2>, "glm::vec<2, i32>");
  EXPECT_EQ(type_name_v<glm::mat4>, "glm::mat<4, 4, f32>");
  EXPECT_EQ(type_name_v<glm::quat>, "glm::qua<f32>");
  EXPECT_EQ(type_name_v<glm::dquat>, "glm::qua<f64>");
  EXPECT_EQ(ReflectRef::of(glm::vec3(1.0f, 2.5f, -3.0f)).debug(), "[[1.0, 2.5, -3.0]]");
  EXPECT_EQ(ReflectRef::of(glm::ivec2(1, -2)).debug(), "[[1, -2]]");
  // Column by column.
  const glm::mat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(ReflectRef::of(m).debug(), "[[1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 9.0]]");
  // Stored order i, j, k, w; the constructor takes w first.
  EXPECT_EQ(ReflectRef::of(glm::quat(4.0f, 1.0f, 2.0f, 3.0f)).debug(), "[1.0, 2.0, 3.0, 4.0]");
}

TEST(GlmReflection, WholeValuesWithoutFields) {
  glm::vec3 v(1.0f);
  const ReflectMut view = ReflectMut::of(v);
  usize fields = 99;
  view.fields_mut([&](std::span<FieldMut> list) { fields = list.size(); });
  EXPECT_EQ(fields, 0u);
  view.field("x", [](std::optional<ReflectRef> field) { EXPECT_FALSE(field.has_value()); });
  view.set_field("data", make_reflect_box(1.0f), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_missing_field());
  });

  auto previous = view.set(make_reflect_box(glm::vec3(2.0f, 3.0f, 4.0f)));
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(v, glm::vec3(2.0f, 3.0f, 4.0f));
  EXPECT_EQ(*take<glm::vec3>(std::move(*previous)), glm::vec3(1.0f));
  // No conversion between scalar types, shapes or a quaternion and a 4-vector.
  EXPECT_FALSE(view.set(make_reflect_box(glm::dvec3(1.0))).has_value());
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(ReflectMut::of(q).set(make_reflect_box(glm::vec4(1.0f))).has_value());

  auto copy = ReflectRef::of(q).try_clone_box();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*take<glm::quat>(std::move(*copy)), q);
}

}  // namespace glm_reflect_test
