/*
 * Checks reflection by field name on the 2D capsule and on the shape that wraps it. Reads go
 * through found, which reduces a lookup to an address that can be compared with the real member.
 * Writes go through set_field or the conformance helpers, and the member is then read directly to
 * see what was stored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "torvu-core/reflect/vector.hpp"
#include "torvu-impl/physics/collider/collider_shape.hpp"
#include "torvu-impl/physics/dim2/collider_shape.hpp"
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::dim2_reflect_by_name_test {
namespace {
using namespace reflect_conformance;

TEST(PhysicsReflectMembers, ListsOfLimbsAndGeometrySourcesConform) {
  check_family(Family::List,
               TypeList<std::vector<Limb>, std::vector<GeometrySource>, std::vector<dim2::GeometrySource>>{});
}

// Where field(name) leads: the address found, or null; the callback must run once.
const void* found(ReflectRef value, std::string_view name) {
  const void* address = nullptr;
  int calls = 0;
  value.field(name, [&](std::optional<ReflectRef> field) {
    ++calls;
    if (field) address = field->data();
  });
  EXPECT_EQ(calls, 1);
  return address;
}

TEST(PhysicsReflectByName, ACapsuleAnswersItsDeclaredNamesExactly) {
  dim2::CapsuleShape capsule;
  EXPECT_EQ(found(ReflectRef::of(capsule), "radius"), &capsule.radius);
  // Wrong case, a trailing space, a prefix and the empty name are all misses, so lookup neither
  // trims nor matches partially.
  for (std::string_view name : {"Radius", "radius ", "rad", ""})
    EXPECT_EQ(found(ReflectRef::of(capsule), name), nullptr);

  expect_missing_field(ReflectMut::of(capsule), "", make_reflect_box<f32>(1.0f));
}

TEST(PhysicsReflectByName, ARadiusBelowTheMinimumIsTakenAndADoubleIsRefused) {
  dim2::CapsuleShape capsule;
  capsule.radius = 0.75f;
  ReflectMut::of(capsule).set_field("radius", make_reflect_box<f32>(0.0f), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    // A successful set hands back the value it replaced, 0.75 here, while the member itself now
    // holds 0.
    EXPECT_EQ(held<f32>(*result), 0.75f);
  });
  EXPECT_EQ(capsule.radius, 0.0f);

  expect_wrong_value_type(ReflectMut::of(capsule), "radius", make_reflect_box<f64>(2.0), "f32");
  EXPECT_EQ(capsule.radius, 0.0f);
}

TEST(PhysicsReflectByName, AShapeAnswersTheFieldOfItsActiveCaseOnly) {
  dim2::ColliderShape shape = dim2::ColliderShape::capsule({0, 0}, {0, 2}, 0.5f);
  const void* capsule = found(ReflectRef::of(shape), "Capsule@0");
  // Must be fatal: the next callback dereferences its optional without a check.
  ASSERT_NE(capsule, nullptr);
  ReflectRef::of(shape).field("Capsule@0", [](std::optional<ReflectRef> field) {
    EXPECT_EQ(field->type_id(), TypeId::of<dim2::CapsuleShape>());
  });
  EXPECT_EQ(found(ReflectRef::of(shape), "Ball@0"), nullptr);
  // The capsule's own members sit one level down, behind Capsule@0, and do not show through the
  // shape.
  EXPECT_EQ(found(ReflectRef::of(shape), "radius"), nullptr);
}

}  // namespace
}  // namespace torvu::dim2_reflect_by_name_test
