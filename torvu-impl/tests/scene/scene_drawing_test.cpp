/*
 * Checks the line geometry that the drawing context generates for circles and cones. The
 * generators append to the public `lines` list and the tests read it by index, so the order of the
 * lines is part of what they pin. Shapes are checked under the identity transform, and a separate
 * test varies the matrix to pin the division by w.
 */
#include "torvu-impl/scene/scene_drawing.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace scene_drawing_test {

using namespace torvu;

constexpr Color kGreen = Color::from_rgba(0, 255, 0, 255);

bool near(const glm::vec3& a, const glm::vec3& b, f32 tolerance = 1e-5f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

TEST(SceneDrawingContext, CircleIsAClosedPolygonOfThirtyLines) {
  SceneDrawingContext context;
  context.draw_circle(glm::mat4(1.0f), 1.0f);
  ASSERT_EQ(context.lines.size(), 30u);
  EXPECT_EQ(context.lines.front().begin, glm::vec3(1, 0, 0));
  // The closing point is compared with a tolerance, while the joints checked in the loop must
  // match exactly, so a line has to begin at the very point where the one before it ended.
  EXPECT_TRUE(near(context.lines.back().end, glm::vec3(1, 0, 0)));
  for (usize i = 0; i < context.lines.size(); ++i) {
    const Line& line = context.lines[i];
    EXPECT_EQ(line.color, kGreen);
    EXPECT_EQ(line.begin.z, 0.0f);
    EXPECT_NEAR(glm::length(line.begin), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(line.end), 1.0f, 1e-6f);
    if (i + 1 < context.lines.size()) {
      EXPECT_EQ(line.end, context.lines[i + 1].begin);
    }
  }
  // Counter-clockwise seen from +Z: half way round is (-1, 0, 0).
  EXPECT_GT(context.lines[0].end.y, 0.0f);
  EXPECT_TRUE(near(context.lines[15].begin, glm::vec3(-1, 0, 0)));
}

TEST(SceneDrawingContext, ConeHasApexSidesAndOptionalCap) {
  struct Case {
    bool cap;
    usize lines;
    usize touching_center;
  };
  // Sixteen sides give three lines each: two touch the apex and one is a base edge, so 48 lines
  // with 32 at the apex. The cap adds sixteen triangles of two spokes and one edge, which makes 96
  // lines with 32 at the centre.
  for (const Case c : {Case{false, 48, 0}, Case{true, 96, 32}}) {
    SCOPED_TRACE(c.cap ? "with cap" : "without cap");
    SceneDrawingContext context;
    context.draw_cone(glm::mat4(1.0f), 1.0f, 2.0f, c.cap);
    ASSERT_EQ(context.lines.size(), c.lines);
    // The cone is centred on its origin, so height 2 puts the apex at y = 1 and the base at y =
    // -1.
    const glm::vec3 apex(0, 1, 0), center(0, -1, 0);
    usize touching_apex = 0, touching_center = 0, base_edges = 0;
    for (const Line& line : context.lines) {
      EXPECT_EQ(line.color, kGreen);
      const bool apex_line = line.begin == apex || line.end == apex;
      const bool center_line = line.begin == center || line.end == center;
      touching_apex += apex_line;
      touching_center += center_line;
      if (!apex_line && !center_line) {
        ++base_edges;
        EXPECT_EQ(line.begin.y, -1.0f);
        EXPECT_EQ(line.end.y, -1.0f);
        EXPECT_NEAR(glm::length(glm::vec2(line.begin.x, line.begin.z)), 1.0f, 1e-6f);
      }
    }
    EXPECT_EQ(touching_apex, 32u);
    EXPECT_EQ(touching_center, c.touching_center);
    // With the cap every base edge is drawn twice.
    EXPECT_EQ(base_edges, c.cap ? 32u : 16u);
  }
  // The first side: apex to the second base point, back to the first, up to the apex.
  SceneDrawingContext context;
  context.draw_cone(glm::mat4(1.0f), 1.0f, 2.0f, false);
  EXPECT_EQ(context.lines[0].begin, glm::vec3(0, 1, 0));
  EXPECT_EQ(context.lines[1].end, glm::vec3(1, -1, 0));
  EXPECT_EQ(context.lines[2].end, glm::vec3(0, 1, 0));
}

TEST(SceneDrawingContext, PointsArePlacedAsHomogeneousPoints) {
  struct Case {
    const char* what;
    glm::mat4 transform;
    glm::vec3 first;  // the circle's first point, local (2, 0, 0)
  };
  // The translation gives (2, 0, 0) + (1, 2, 3) = (3, 2, 3). With w' = 0 a division would give no
  // finite point, so the sum is kept.
  glm::mat4 zero_w = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  zero_w[3][3] = 0.0f;  // bottom row all zero: w' = 0 for every point
  // Here (2, 0, 0) is divided by 2 and gives (1, 0, 0).
  glm::mat4 halving(1.0f);
  halving[3][3] = 2.0f;  // w' = 2
  const Case cases[] = {
      {"translated", glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)), {2, 0, 5}},
      {"w zero leaves the point undivided", zero_w, {3, 2, 3}},
      {"w two halves it", halving, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDrawingContext context;
    context.draw_circle(c.transform, 2.0f);
    EXPECT_EQ(context.lines.front().begin, c.first);
  }
}

TEST(SceneDrawingContext, GeneratorsAppendGreenWhateverIsThere) {
  SceneDrawingContext context;
  const Line red{{0, 0, 0}, {1, 1, 1}, Color::from_rgba(255, 0, 0, 255)};
  context.add_line(red);
  context.draw_circle(glm::mat4(1.0f), 1.0f);
  context.draw_cone(glm::mat4(1.0f), 1.0f, 1.0f, true);
  ASSERT_EQ(context.lines.size(), 1u + 30u + 96u);
  EXPECT_EQ(context.lines.front(), red);
  EXPECT_EQ(context.lines[1].begin, glm::vec3(1, 0, 0));
  // One red line and thirty circle lines come first, so the cone starts at index 31. Height 1 puts
  // the centre at y = -0.5, and the cap comes before the sides.
  EXPECT_EQ(context.lines[31].begin, glm::vec3(0, -0.5f, 0));  // the cone's first cap line
  context.clear_lines();
  EXPECT_TRUE(context.lines.empty());
}

TEST(SceneDrawingContext, DebugText) {
  SceneDrawingContext context;
  context.add_line(Line{{0, 0, 0}, {1, 2, 3}, kGreen});
  EXPECT_EQ(ReflectRef::of(context).debug(),
            "SceneDrawingContext { lines: [Line { begin: [[0.0, 0.0, 0.0]], end: [[1.0, 2.0, 3.0]], color: Color { r: "
            "0, g: 255, b: 0, a: 255 } }] }");
}

}  // namespace scene_drawing_test
