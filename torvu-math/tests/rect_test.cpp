#include "torvu-math/rect.hpp"

#include <gtest/gtest.h>

#include "rect_print.hpp"

namespace torvu {
namespace {

TEST(Rect, FieldsAndAccessors) {
  constexpr Rect<i32> r(1, -2, 30, 40);
  static_assert(r.x() == 1 && r.y() == -2 && r.w() == 30 && r.h() == 40);
  EXPECT_EQ(r.position, glm::ivec2(1, -2));
  EXPECT_EQ(r.size, glm::ivec2(30, 40));
  EXPECT_EQ(Rect<i32>(glm::ivec2(1, -2), glm::ivec2(30, 40)), r);
  EXPECT_EQ(Rect<f32>(), Rect<f32>(0, 0, 0, 0));
}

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

}  // namespace
}  // namespace torvu
