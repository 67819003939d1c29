/*
 * Checks how rectangles, curves and triangle definitions behave under reflection when they sit
 * inside optionals and vectors. Shared conformance checks cover the container families, and the
 * tests after them pin what is particular to these types: a rectangle exposes no fields, an
 * optional accepts just its exact payload type, and a cloned list is a deep copy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::math_reflect_members_test {
namespace {
using namespace reflect_conformance;

using Rects = TypeList<Rect<u8>, Rect<u16>, Rect<u32>, Rect<u64>, Rect<usize>, Rect<i8>, Rect<i16>, Rect<i32>,
                       Rect<i64>, Rect<isize>, Rect<f32>, Rect<f64>>;

TEST(MathReflectMembers, OptionalRectanglesAndListsOfCurvesAndTrianglesConform) {
  // The mapping wraps each listed rectangle type in std::optional, so a type added to Rects is
  // covered here as well.
  check_family(Family::Optional, type_list_map<std::optional, Rects>{});
  check_family(Family::List, TypeList<std::vector<Curve>, std::vector<TriangleDefinition>>{});
}

TEST(MathReflectMembers, ARectangleAnswersNoNameNotEvenSelf) {
  Rect<f32> rect(1, 2, 3, 4);
  for (std::string_view name : {"self", "position", "size", "0", ""}) {
    // The callback must run exactly once even for an unknown name, with an empty optional;
    // otherwise a caller waiting for the answer would get none.
    int calls = 0;
    ReflectRef::of(rect).field(name, [&](std::optional<ReflectRef> field) {
      ++calls;
      EXPECT_FALSE(field) << name;
    });
    EXPECT_EQ(calls, 1);
    expect_missing_field(ReflectMut::of(rect), name, make_reflect_box(Rect<f32>()));
  }
  EXPECT_EQ(rect, Rect<f32>(1, 2, 3, 4));
}

TEST(MathReflectMembers, APresentRectangleTakesOnlyItsOwnNumberType) {
  std::optional<Rect<f32>> value = Rect<f32>(1, 2, 3, 4);
  // The accepted set hands the old rectangle back through the callback. The f64 attempt that
  // follows is refused, so (5, 6, 7, 8) remains.
  ReflectMut::of(value).set_field("Some@0", make_reflect_box(Rect<f32>(5, 6, 7, 8)),
                                  [](SetFieldResult result) {
                                    ASSERT_TRUE(result);
                                    EXPECT_EQ(held<Rect<f32>>(*result), Rect<f32>(1, 2, 3, 4));
                                  });
  expect_wrong_value_type(ReflectMut::of(value), "Some@0", make_reflect_box(Rect<f64>()), "tavlo::Rect<f32>");
  EXPECT_EQ(value, Rect<f32>(5, 6, 7, 8));
}

TEST(MathReflectMembers, ACopiedListOfCurvesIsIndependent) {
  std::vector<Curve> curves{Curve({CurveKey(0.0f, 1.0f, CurveKeyKind::linear())})};
  std::optional<ReflectBox> copy = ReflectRef::of(curves).try_clone_box();
  ASSERT_TRUE(copy);
  // A static_cast makes no run-time type check, so this relies on the box holding exactly a
  // std::vector<Curve>.
  auto& copied = *static_cast<std::vector<Curve>*>((*copy)->data());
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], curves[0]);
  // Changing a key inside the copy shows whether the key storage is shared, which comparing equal
  // values could not reveal.
  copied[0].keys_mut()[0].value = 5.0f;
  EXPECT_EQ(curves[0].keys()[0].value, 1.0f);
}

}  // namespace
}  // namespace torvu::math_reflect_members_test
