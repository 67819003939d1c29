#include "torvu-ui/draw.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/vec3.hpp>


namespace torvu {
namespace {

Rect<f32> clip() { return Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f); }

void commit_white(DrawingContext& ctx) {
  ctx.commit(clip(), Brush::solid(Color(255, 255, 255, 255)), CommandTexture::none(), MaterialResource(), std::nullopt);
}

// The dump of one primitive pushed into a fresh context and committed.
template <class F>
std::string drawn(F&& push) {
  DrawingContext ctx;
  push(ctx);
  commit_white(ctx);
  return ctx.render_data.dump();
}

TEST(DrawingContext, PrimitivesPushTheirVerticesAndTriangles) {
  EXPECT_EQ(drawn([](DrawingContext& c) { c.push_rect_filled(Rect<f32>(1.0f, 2.0f, 3.0f, 4.0f)); }),
            "v0: (1.0, 2.0) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v1: (4.0, 2.0) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v2: (4.0, 6.0) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
            "v3: (1.0, 6.0) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
            "t0: 0 1 2\n"
            "t1: 0 2 3\n"
            "c0: triangles 0..2 clip (0.0, 0.0, 100.0, 100.0) bounds (1.0, 2.0, 3.0, 4.0) opacity 1.0 brush "
            "Solid(Color { r: 255, g: 255, b: 255, a: 255 }) texture None translation (0.0, 0.0)\n");
  // A horizontal line two thick: the normal points up the screen.
  EXPECT_EQ(drawn([](DrawingContext& c) { c.push_line({0.0f, 5.0f}, {10.0f, 5.0f}, 2.0f); }),
            "v0: (0.0, 6.0) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v1: (10.0, 6.0) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v2: (0.0, 4.0) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
            "v3: (10.0, 4.0) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
            "t0: 0 1 2\n"
            "t1: 2 1 3\n"
            "c0: triangles 0..2 clip (0.0, 0.0, 100.0, 100.0) bounds (0.0, 4.0, 10.0, 2.0) opacity 1.0 brush "
            "Solid(Color { r: 255, g: 255, b: 255, a: 255 }) texture None translation (0.0, 0.0)\n");
}

TEST(DrawingContext, CirclesAreFansAndNeedThreeSegments) {
  DrawingContext ctx;
  ctx.push_circle_filled({0.0f, 0.0f}, 1.0f, 2, Color(1, 2, 3, 4));
  EXPECT_EQ(ctx.triangles_to_commit, 0u);
  ctx.push_circle_filled({5.0f, 5.0f}, 2.0f, 4, Color(1, 2, 3, 4));
  ASSERT_EQ(ctx.render_data.vertex_buffer.size(), 5u);
  EXPECT_EQ(ctx.render_data.vertex_buffer[0].pos, glm::vec2(5.0f, 5.0f));
  EXPECT_EQ(ctx.render_data.vertex_buffer[1].pos, glm::vec2(7.0f, 5.0f));
  EXPECT_NEAR(ctx.render_data.vertex_buffer[2].pos.y, 7.0f, 1e-5f);
  EXPECT_EQ(ctx.render_data.vertex_buffer[1].color, Color(1, 2, 3, 4));
  ASSERT_EQ(ctx.render_data.triangle_buffer.size(), 4u);
  EXPECT_EQ(ctx.render_data.triangle_buffer[3], (TriangleDefinition{{0, 4, 1}}));
}

// The arc loop accumulates its angle in single precision: with four subdivisions the top-right
// corner, whose end lies just short of 2 pi, passes its end and loses its last point.
TEST(DrawingContext, RoundedRectanglesFollowTheArcRules) {
  struct Case {
    usize subdivisions;
    f32 radius;
    usize vertices;
  };
  const Case cases[] = {
      {0, 2.0f, 1 + 8 + 4},      // one point per corner
      {1, 2.0f, 1 + 8 + 8},      // start and end of each corner
      {4, 2.0f, 1 + 8 + 5 + 4 + 5 + 5},
      {3, 100.0f, 1 + 8 + 4 * 4},
  };
  for (const Case& c : cases) {
    DrawingContext ctx;
    ctx.push_rounded_rect_filled(Rect<f32>(0.0f, 0.0f, 10.0f, 6.0f), c.radius, c.subdivisions);
    EXPECT_EQ(ctx.render_data.vertex_buffer.size(), c.vertices) << c.subdivisions;
    // A closed fan: one triangle per perimeter vertex.
    EXPECT_EQ(ctx.render_data.triangle_buffer.size(), c.vertices - 1) << c.subdivisions;
    commit_white(ctx);
    const Rect<f32> bounds = ctx.render_data.command_buffer[0].bounds;
    EXPECT_NEAR(bounds.w(), 10.0f, 1e-4f);
    EXPECT_NEAR(bounds.h(), 6.0f, 1e-4f);
  }
  // The radius is clamped to half the smaller side, a NaN side ignored.
  DrawingContext ctx;
  ctx.push_rounded_rect_filled(Rect<f32>(0.0f, 0.0f, 10.0f, 6.0f), 100.0f, 0);
  EXPECT_EQ(ctx.render_data.vertex_buffer[1].pos, glm::vec2(0.0f, 3.0f));
  DrawingContext nan_side;
  nan_side.push_rounded_rect_filled(Rect<f32>(0.0f, 0.0f, std::numeric_limits<f32>::quiet_NaN(), 6.0f), 100.0f, 0);
  EXPECT_EQ(nan_side.render_data.vertex_buffer[2].pos, glm::vec2(0.0f, 3.0f));

  // The outline: vertex pairs, joined into a closed strip of two triangles per pair.
  DrawingContext outline;
  outline.push_rounded_rect(Rect<f32>(0.0f, 0.0f, 10.0f, 6.0f), 1.0f, 2.0f, 1);
  const u32 pairs = 4 * 2 + 4 * 2;  // two per side, two per corner
  EXPECT_EQ(outline.render_data.vertex_buffer.size(), 2 * pairs);
  EXPECT_EQ(outline.render_data.triangle_buffer.size(), 2 * pairs);
  EXPECT_EQ(outline.render_data.triangle_buffer.back(), (TriangleDefinition{{2 * pairs - 1, 1, 0}}));
}

TEST(DrawingContext, CommitsCarryBoundsOpacityAndTransform) {
  DrawingContext ctx;
  commit_white(ctx);
  EXPECT_TRUE(ctx.render_data.command_buffer.empty()) << "nothing pending, no command";
  ctx.push_opacity(0.5f);
  glm::mat3 shift(1.0f);
  shift[2] = glm::vec3(3.0f, 4.0f, 1.0f);
  ctx.push_transform(shift);
  ctx.push_triangle_filled({1.0f, 9.0f}, {-2.0f, 3.0f}, {5.0f, 4.0f});
  commit_white(ctx);
  ctx.pop_opacity();
  ctx.pop_opacity();  // the last entry stays
  ctx.push_rect_filled(Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f));
  commit_white(ctx);
  const auto& commands = ctx.render_data.command_buffer;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].bounds, Rect<f32>(-2.0f, 3.0f, 7.0f, 6.0f));
  EXPECT_EQ(commands[0].opacity, 0.5f);
  EXPECT_EQ(commands[0].transform[2][0], 3.0f);
  EXPECT_EQ(commands[1].triangles, (TriangleRange{1, 3}));
  EXPECT_EQ(commands[1].opacity, 1.0f);
  EXPECT_EQ(ctx.opacity_stack.size(), 1u);

  // Appending shifts the other data's ranges and indices past what is here.
  RenderData frame;
  frame.append(ctx.render_data);
  frame.append(ctx.render_data);
  ASSERT_EQ(frame.command_buffer.size(), 4u);
  EXPECT_EQ(frame.command_buffer[3].triangles, (TriangleRange{4, 6}));
  EXPECT_EQ(frame.triangle_buffer[3], (TriangleDefinition{{7, 8, 9}}));

  RenderData target;
  ctx.copy_render_data_and_clear(target);
  EXPECT_TRUE(ctx.render_data.is_empty());
  EXPECT_EQ(target.command_buffer.size(), 2u);
  EXPECT_EQ(ctx.transform_stack.transform[2][0], 3.0f) << "transforms survive the copy";
}

// The bounds as one pass over the committed indices in order gives them.
Rect<f32> ordered_pass_bounds(const RenderData& data, usize first) {
  glm::vec2 lo(0.0f), hi(0.0f);
  bool started = false;
  for (usize t = first; t < data.triangle_buffer.size(); ++t) {
    for (const u32 i : data.triangle_buffer[t].indices) {
      if (i >= data.vertex_buffer.size()) continue;
      const glm::vec2 p = data.vertex_buffer[i].pos;
      if (!started) lo = hi = p;
      started = true;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  return Rect<f32>(lo, hi - lo);
}

std::array<u32, 4> bits_of(const Rect<f32>& r) {
  return {std::bit_cast<u32>(r.x()), std::bit_cast<u32>(r.y()), std::bit_cast<u32>(r.w()), std::bit_cast<u32>(r.h())};
}

TEST(DrawingContext, CommitBoundsAreThoseOfOneOrderedPassBitForBit) {
  constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {0.0f, -0.0f, kNan, kInf, -kInf, 1.0f, -1.0f, 2.5f, -3.0f, 7.0f};
  // A fixed little generator: the same cases on every run.
  u32 state = 12345;
  const auto next = [&](u32 n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    DrawingContext ctx;
    // Something committed first, so the second command's triangles start past the buffer's start.
    ctx.push_triangle_filled({1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 2.0f});
    commit_white(ctx);
    const usize first = ctx.render_data.triangle_buffer.size();
    const u32 vertex_count = 1 + next(10);
    for (u32 v = 0; v < vertex_count; ++v) {
      ctx.render_data.vertex_buffer.push_back(
          Vertex{{values[next(std::size(values))], values[next(std::size(values))]}, {}, {}});
    }
    const u32 triangles = 1 + next(8);
    const u32 known = static_cast<u32>(ctx.render_data.vertex_buffer.size());
    for (u32 t = 0; t < triangles; ++t) {
      // Some indices past the buffer.
      ctx.render_data.triangle_buffer.push_back(TriangleDefinition{{next(known + 3), next(known + 3), next(known + 3)}});
    }
    ctx.triangles_to_commit = triangles;
    const Rect<f32> expected = ordered_pass_bounds(ctx.render_data, first);
    commit_white(ctx);
    ASSERT_EQ(ctx.render_data.command_buffer.size(), 2u);
    ASSERT_EQ(bits_of(ctx.render_data.command_buffer[1].bounds), bits_of(expected)) << "round " << round;
  }
}

}  // namespace
}  // namespace torvu
