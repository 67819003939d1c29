// What the curve editor does with inputs that used to break it: key order with NaN locations,
// cubic spans far wider than the view, and the one float-to-integer conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curve/curve_editor_fixture.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu::curve_test {
namespace {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

std::vector<CurveKeyView> views_at(std::initializer_list<f32> xs) {
  std::vector<CurveKeyView> out;
  u32 n = 0;
  for (const f32 x : xs) out.emplace_back(glm::vec2(x, 0.0f), CurveKeyKind::linear(), id(++n));
  return out;
}

std::vector<u32> order_of(const std::vector<CurveKeyView>& keys) {
  std::vector<u32> out;
  for (const CurveKeyView& k : keys)
    for (u32 n = 1; n <= keys.size(); ++n)
      if (k.id == id(n)) out.push_back(n);
  return out;
}

// std::stable_sort needs a strict weak order, which `<` over NaN is not: one insertion sort in
// which only a strictly smaller x moves a key, stable and well defined with any location.
TEST(CurveFaults, KeysSortStablyAndWithNaNLocations) {
  struct Case {
    std::vector<CurveKeyView> keys;
    std::vector<u32> order;
  };
  const Case cases[] = {
      {views_at({3.0f, 1.0f, 2.0f}), {2, 3, 1}},
      {views_at({1.0f, 0.0f, 1.0f, 0.0f}), {2, 4, 1, 3}},
      {views_at({kNaN, 3.0f, 1.0f, 2.0f}), {1, 3, 4, 2}},
      {views_at({2.0f, kNaN, 1.0f}), {1, 2, 3}},
      {views_at({kNaN, kNaN}), {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<CurveKeyView> keys = c.keys;
    sort_key_views(keys);
    EXPECT_EQ(order_of(keys), c.order);
  }
  // A NaN typed into "Location" is taken (NaN always differs), sorted and reported.
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 0.0f), key(3, 2.0f, 0.0f)})});
  e.ed().selection = Selection::single_key(id(2));
  EXPECT_EQ(count_starting(e.request(M::ChangeSelectedKeysLocation{kNaN}), "From editor Sync"), 1u);
  EXPECT_EQ(count_starting(e.request(M::ChangeSelectedKeysLocation{kNaN}), "From editor Sync"), 1u);
  EXPECT_TRUE(std::isnan(e.keys()[1].position.x));
  const Curve reported = e.ed().curves.curves[0].curve();
  EXPECT_EQ(reported.keys().size(), 3u);
}

TEST(CurveFaults, FloatsBecomeIntegersSaturatingWithNaNAsZero) {
  struct Case {
    f32 value;
    i64 expected;
  };
  const Case cases[] = {
      {kNaN, 0},
      {1e30f, std::numeric_limits<i64>::max()},
      {-1e30f, std::numeric_limits<i64>::min()},
      {std::numeric_limits<f32>::infinity(), std::numeric_limits<i64>::max()},
      {9223372036854775808.0f, std::numeric_limits<i64>::max()},
      {-9223372036854775808.0f, std::numeric_limits<i64>::min()},
      {2.9f, 2},
      {-2.9f, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(saturating_i64(c.value), c.expected) << c.value;
}

// The lines a cubic span between local a and b pushes, as the plain rule samples them (every
// sample, however many), restricted to those that reach over [-2, w + 2].
std::vector<std::pair<glm::vec2, glm::vec2>> reference_lines(glm::vec2 a, glm::vec2 b, f32 m0, f32 w) {
  const f32 dx = b.x - a.x;
  const i64 n = static_cast<i64>(std::abs(dx) * 0.5f);
  const f32 d = std::abs(b.y - a.y);
  const auto at = [&](i64 i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(n - 1);
    const f32 h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t, h01 = 3 * t * t - 2 * t * t * t;
    return glm::vec2(a.x + t * dx, h00 * a.y + h10 * m0 * d + h01 * b.y);
  };
  const auto reaches = [&](f32 x0, f32 x1) { return std::min(x0, x1) <= w + 2.0f && std::max(x0, x1) >= -2.0f; };
  std::vector<std::pair<glm::vec2, glm::vec2>> out;
  if (reaches(a.x, a.x)) out.emplace_back(a, at(0));
  for (i64 i = 0; i + 1 < n; ++i) {
    const glm::vec2 p = at(i), q = at(i + 1);
    if (reaches(p.x, q.x)) out.emplace_back(p, q);
  }
  return out;
}

std::vector<std::pair<glm::vec2, glm::vec2>> drawn_lines(const RenderData& data, usize c) {
  const Command& command = data.command_buffer.at(c);
  const u32 first = data.triangle_buffer[command.triangles.start][0];
  const u32 last = data.triangle_buffer[command.triangles.end - 1][2];
  std::vector<std::pair<glm::vec2, glm::vec2>> out;
  for (u32 i = first; i + 3 <= last; i += 4) {
    const auto& v = data.vertex_buffer;
    out.emplace_back((v[i].pos + v[i + 2].pos) * 0.5f, (v[i + 1].pos + v[i + 3].pos) * 0.5f);
  }
  return out;
}

// A span 2000 pixels wide of which the view shows a tenth: the same points where visible, none
// elsewhere.
TEST(CurveFaults, AWideCubicSpanPushesOnlyWhatReachesOverTheView) {
  EditorUi e({make_curve(1, {key(1, -1.0f, 0.0f, CurveKeyKind::cubic(0.0f, 1.0f)), key(2, 1.0f, 1.0f)})});
  e.ed().show_x_values = e.ed().show_y_values = false;
  e.ed().curve_transform.set_scale({1000.0f, 10.0f});
  e.ed().curve_transform.set_position({0.6f, 0.0f});
  DrawingContext ctx;
  e.ed().draw(ctx);
  std::vector<std::pair<glm::vec2, glm::vec2>> lines = drawn_lines(ctx.render_data, 2);
  ASSERT_GE(lines.size(), 2u);
  lines.erase(lines.begin(), lines.begin() + 2);  // the two flat lines to the edges
  const glm::vec2 a = e.ed().point_to_local_space({-1.0f, 0.0f});
  const glm::vec2 b = e.ed().point_to_local_space({1.0f, 1.0f});
  const auto expected = reference_lines(a, b, 1.0f, 200.0f);
  EXPECT_EQ(expected.size(), 103u);
  ASSERT_EQ(lines.size(), expected.size());
  for (usize i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].first.x, expected[i].first.x, 1e-3f) << i;
    EXPECT_NEAR(lines[i].first.y, expected[i].first.y, 1e-3f) << i;
    EXPECT_NEAR(lines[i].second.x, expected[i].second.x, 1e-3f) << i;
    EXPECT_NEAR(lines[i].second.y, expected[i].second.y, 1e-3f) << i;
  }
}

// Keys 1e7 apart at zoom 100 (10^9 pixels, half a billion samples), or 200 Shift+wheel-up steps
// on keys a unit apart: a frame pushes about what the view can show.
TEST(CurveFaults, HugeCubicSpansStayWithinTheViewsPixels) {
  struct Case {
    f32 distance;
    f32 zoom;
  };
  for (const Case& c : {Case{1e7f, 100.0f}, Case{1.0f, 1.9e8f}, Case{1.0f, 3e38f}}) {
    EditorUi e({make_curve(1, {key(1, -c.distance / 2.0f, 0.0f, CurveKeyKind::cubic(0.0f, 1.0f)),
                               key(2, c.distance / 2.0f, 1.0f, CurveKeyKind::cubic(1.0f, 0.0f))})});
    e.ed().show_x_values = e.ed().show_y_values = false;
    e.ed().curve_transform.set_scale({c.zoom, 10.0f});
    DrawingContext ctx;
    e.ed().draw(ctx);
    const std::vector<std::pair<glm::vec2, glm::vec2>> lines = drawn_lines(ctx.render_data, 2);
    EXPECT_LE(lines.size(), 2u + 104u) << c.distance << " at " << c.zoom;
    EXPECT_GE(lines.size(), 2u + 1u) << c.distance << " at " << c.zoom;
  }
}

}  // namespace
}  // namespace torvu::curve_test
