/*
 * Tests the rectangle template over its number types: construction, debug text, saving and loading
 * through a Visitor, and reflection. Saving treats a rectangle as four separate fields, whereas
 * reflection treats it as one value without fields. A failed load can therefore leave a partly
 * changed rectangle, while a reflected set replaces all of it or nothing.
 */
#include "torvu-math/rect.hpp"

#include <gtest/gtest.h>

#include "reflect_support.hpp"

#include "rect_print.hpp"
#include "visit_support.hpp"

namespace torvu {
namespace {

TEST(Rect, FieldsAndAccessors) {
  // Being constexpr, the constructor and accessors are checked by the compiler in the
  // static_assert; a break there stops the build, not the test run.
  constexpr Rect<i32> r(1, -2, 30, 40);
  static_assert(r.x() == 1 && r.y() == -2 && r.w() == 30 && r.h() == 40);
  EXPECT_EQ(r.position, glm::ivec2(1, -2));
  EXPECT_EQ(r.size, glm::ivec2(30, 40));
  EXPECT_EQ(Rect<i32>(glm::ivec2(1, -2), glm::ivec2(30, 40)), r);
  EXPECT_EQ(Rect<f32>(), Rect<f32>(0, 0, 0, 0));
}

// Floating values always show a fraction or an exponent, so 1 prints as 1.0 and 1e20 stays short.
// The 8-bit types must print as numbers, although streams would treat them as characters, and the
// u64 row uses the largest value to show that no digits are lost.
TEST(Rect, DebugTextPerNumberType) {
  EXPECT_EQ(Rect<f32>(1, 2.5f, 3, 4).debug(), "Rect { position: [[1.0, 2.5]], size: [[3.0, 4.0]] }");
  EXPECT_EQ(Rect<f64>(0.1, 0, 1e20, 1).debug(), "Rect { position: [[0.1, 0.0]], size: [[1e20, 1.0]] }");
  EXPECT_EQ(Rect<i8>(-128, 127, 0, 1).debug(), "Rect { position: [[-128, 127]], size: [[0, 1]] }");
  EXPECT_EQ(Rect<u8>(255, 0, 1, 2).debug(), "Rect { position: [[255, 0]], size: [[1, 2]] }");
  EXPECT_EQ(Rect<u64>(18446744073709551615ull, 0, 0, 0).debug(),
            "Rect { position: [[18446744073709551615, 0]], size: [[0, 0]] }");
  EXPECT_EQ(Rect<isize>(-5, 6, 7, 8).debug(), "Rect { position: [[-5, 6]], size: [[7, 8]] }");
  EXPECT_EQ(Rect<usize>(1, 2, 3, 4).debug(true),
            "Rect {\n"
            "    position: [\n"
            "        [\n"
            "            1,\n"
            "            2,\n"
            "        ],\n"
            "    ],\n"
            "    size: [\n"
            "        [\n"
            "            3,\n"
            "            4,\n"
            "        ],\n"
            "    ],\n"
            "}");
}

using math_visit_test::error_text;
using math_visit_test::field_layout;
using math_visit_test::find_node;

// Saves a rectangle, compares the names and kinds of the stored fields with the layout, then loads
// it into a fresh rectangle and compares the values.
template <class T>
void expect_saved_layout_and_round_trip(const Rect<T>& rect, std::string_view layout) {
  Visitor writer;
  // Visiting takes a mutable object even when writing, so the const argument is copied first.
  Rect<T> copy = rect;
  ASSERT_TRUE(torvu::visit("Bounds", copy, writer));
  const VisitorNode* node = find_node(writer, {"Bounds"});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(field_layout(*node), layout);
  Visitor reader = math_visit_test::reread(writer);
  // Starts as all zeros, so equality below shows that the fields really were loaded.
  Rect<T> back;
  ASSERT_TRUE(torvu::visit("Bounds", back, reader));
  EXPECT_EQ(back, rect) << rect.debug();
}

// Many values would not fit a narrower or differently signed type: -300 is outside i8, -70000
// outside i16, 4000000000 outside i32 and 1 << 63 outside i64. A field saved with the wrong width
// would fail to come back. The pointer-sized types are stored as I64 and U64.
TEST(RectVisit, EachNumberTypeSavesFourFieldsOfItsKind) {
  expect_saved_layout_and_round_trip(Rect<f32>(1.5f, -2, 3, 4), "X:F32, Y:F32, W:F32, H:F32");
  expect_saved_layout_and_round_trip(Rect<f64>(1e300, -2, 3, 4), "X:F64, Y:F64, W:F64, H:F64");
  expect_saved_layout_and_round_trip(Rect<i8>(-128, 127, 3, 4), "X:I8, Y:I8, W:I8, H:I8");
  expect_saved_layout_and_round_trip(Rect<i16>(-300, 2, 3, 4), "X:I16, Y:I16, W:I16, H:I16");
  expect_saved_layout_and_round_trip(Rect<i32>(-70000, 2, 3, 4), "X:I32, Y:I32, W:I32, H:I32");
  expect_saved_layout_and_round_trip(Rect<i64>(-(1ll << 40), 2, 3, 4), "X:I64, Y:I64, W:I64, H:I64");
  expect_saved_layout_and_round_trip(Rect<u8>(255, 2, 3, 4), "X:U8, Y:U8, W:U8, H:U8");
  expect_saved_layout_and_round_trip(Rect<u16>(65535, 2, 3, 4), "X:U16, Y:U16, W:U16, H:U16");
  expect_saved_layout_and_round_trip(Rect<u32>(4000000000u, 2, 3, 4), "X:U32, Y:U32, W:U32, H:U32");
  expect_saved_layout_and_round_trip(Rect<u64>(1ull << 63, 2, 3, 4), "X:U64, Y:U64, W:U64, H:U64");
  expect_saved_layout_and_round_trip(Rect<isize>(-5, 2, 3, 4), "X:I64, Y:I64, W:I64, H:I64");
  expect_saved_layout_and_round_trip(Rect<usize>(1ull << 40, 2, 3, 4), "X:U64, Y:U64, W:U64, H:U64");
}

// Fields load in the order X, Y, W, H, and the first failure ends the load without undoing earlier
// fields.
TEST(RectVisit, LoadingStopsAtTheFirstBadField) {
  struct Case {
    const char* text;
    std::string error;
    Rect<u8> after;
  };
  // The rectangle starts as four nines, so a remaining 9 marks a field that was not reached. A
  // missing region leaves all four. A missing H gives (1, 2, 3, 9). In the last row Y has the
  // wrong kind, so W and H stay 9 although their stored values are valid.
  const Case cases[] = {
      {"QXTN:0;\n__ROOT__[]{}", "region does not exist: __ROOT__ > R", Rect<u8>(9, 9, 9, 9)},
      {"QXTN:0;\n__ROOT__[]{R[X<u8:1>Y<u8:2>W<u8:3>]{}}", "field does not exist: __ROOT__ > R > H",
       Rect<u8>(1, 2, 3, 9)},
      {"QXTN:0;\n__ROOT__[]{R[X<u8:1>Y<u32:2>W<u8:3>H<u8:4>]{}}",
       "field type does not match. expected: FieldKind::U8, actual: U32(2)", Rect<u8>(1, 9, 9, 9)},
  };
  for (const auto& c : cases) {
    // Each case gets its own reader and rectangle, so no position or value leaks from the previous
    // one.
    Visitor reader = math_visit_test::read_text(c.text);
    Rect<u8> rect(9, 9, 9, 9);
    EXPECT_EQ(error_text(torvu::visit("R", rect, reader)), c.error) << c.text;
    EXPECT_EQ(rect, c.after) << c.text;
  }
}

// Each number type must report its own name, since that name is what tells the instantiations
// apart in messages.
TEST(RectReflect, NamedPerNumberTypeAndReplacedWhole) {
  using math_reflect_test::expect_opaque_identity;
  expect_opaque_identity(Rect<f32>(), "tavlo::Rect<f32>");
  expect_opaque_identity(Rect<f64>(), "tavlo::Rect<f64>");
  expect_opaque_identity(Rect<i8>(), "tavlo::Rect<i8>");
  expect_opaque_identity(Rect<i16>(), "tavlo::Rect<i16>");
  expect_opaque_identity(Rect<i32>(), "tavlo::Rect<i32>");
  expect_opaque_identity(Rect<i64>(), "tavlo::Rect<i64>");
  expect_opaque_identity(Rect<u8>(), "tavlo::Rect<u8>");
  expect_opaque_identity(Rect<u16>(), "tavlo::Rect<u16>");
  expect_opaque_identity(Rect<u32>(), "tavlo::Rect<u32>");
  expect_opaque_identity(Rect<u64>(), "tavlo::Rect<u64>");
  expect_opaque_identity(Rect<isize>(), "tavlo::Rect<isize>");
  expect_opaque_identity(Rect<usize>(), "tavlo::Rect<usize>");

  // Only a rectangle of the same number type replaces it.
  math_reflect_test::expect_clone_and_set(Rect<f32>(1, 2, 3, 4), Rect<f32>(5, 6, 7, 8),
                                          Rect<f64>(1, 2, 3, 4));
  // Rect<usize> and Rect<u64> are saved with the same U64 kind, yet reflection still refuses one
  // in place of the other, even with equal numbers.
  math_reflect_test::expect_clone_and_set(Rect<usize>(1, 2, 3, 4), Rect<usize>(0, 0, 9, 9),
                                          Rect<u64>(1, 2, 3, 4));
  EXPECT_EQ(ReflectRef::of(Rect<i32>(1, 2, 3, 4)).debug(), "Rect { position: [[1, 2]], size: [[3, 4]] }");
}

}  // namespace
}  // namespace torvu
