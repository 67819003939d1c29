/*
 * Tests a triangle stored as three u32 indices, which appears in a different shape in each
 * interface. Debug text and reflection show one unnamed array, while saving splits it into the
 * fields A, B and C. The array order links these views, so index 0 is A and index 2 is C.
 */
#include "torvu-math/triangle_definition.hpp"

#include <gtest/gtest.h>

#include "reflect_support.hpp"

#include "visit_support.hpp"

namespace torvu {
namespace {

TEST(TriangleDefinition, DebugTextIsTheTupleForm) {
  // 4294967295 is the largest u32; a signed conversion on the way would print it as -1.
  const TriangleDefinition t{{0, 1, 4294967295u}};
  EXPECT_EQ(t.debug(), "TriangleDefinition([0, 1, 4294967295])");
  EXPECT_EQ(t.debug(true),
            "TriangleDefinition(\n    [\n        0,\n        1,\n        4294967295,\n    ],\n)");
  EXPECT_EQ(t[2], 4294967295u);
}

TEST(TriangleDefinitionVisit, SavesThreeUnsignedFields) {
  TriangleDefinition t{{7, 0, 4294967295u}};
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Triangle", t, writer));
  const VisitorNode* node = math_visit_test::find_node(writer, {"Triangle"});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(math_visit_test::field_layout(*node), "A:U32, B:U32, C:U32");
  TriangleDefinition back;
  ASSERT_TRUE(math_visit_test::round_trip("Triangle", t, back));
  EXPECT_EQ(back, t);
}

// Indices load in the order A, B, C straight into the target. Starting from (1, 2, 3), A and B
// become 5 and 6 before the missing C fails, so the old 3 stays. Callers cannot count on an
// unchanged triangle after an error.
TEST(TriangleDefinitionVisit, MissingIndexFailsAndKeepsTheEarlierOnes) {
  Visitor reader = math_visit_test::read_text("QXTN:0;\n__ROOT__[]{T[A<u32:5>B<u32:6>]{}}");
  TriangleDefinition t{{1, 2, 3}};
  EXPECT_EQ(math_visit_test::error_text(torvu::visit("T", t, reader)),
            "field does not exist: __ROOT__ > T > C");
  EXPECT_EQ(t, (TriangleDefinition{{5, 6, 3}}));
}

TEST(TriangleDefinitionReflect, OnePositionalField) {
  TriangleDefinition t{{1, 2, 3}};
  const ReflectRef view = ReflectRef::of(t);
  EXPECT_EQ(view.type_name(), "torvu_math::TriangleDefinition");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(math_reflect_test::field_infos(view),
            (std::vector<math_reflect_test::FieldInfo>{{"0", "0", "[u32; 3]", true}}));
  view.fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    const auto indices = fields[0].cast_value<std::array<u32, 3>>();
    ASSERT_TRUE(indices.has_value());
    // Comparing addresses shows that the field refers to the array inside t and not to a copy.
    EXPECT_EQ(*indices, &t.indices);
  });
  EXPECT_EQ(view.debug(), "TriangleDefinition([1, 2, 3])");
  // The array holds the same numbers as t but is still refused: the match is by type, not by
  // content.
  math_reflect_test::expect_clone_and_set(t, TriangleDefinition{{4, 5, 6}}, std::array<u32, 3>{1, 2, 3});
}

}  // namespace
}  // namespace torvu
