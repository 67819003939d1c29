// The curve editor's view: the transform between curve, local and screen space, the grid steps,
// and what one frame draws (background, zones, grid, labels, curves, keys, handles, a box).
#include <gtest/gtest.h>

#include <cmath>

#include "curve/curve_editor_fixture.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu::curve_test {
namespace {

// A pushed line read back from its quad: both ends and the thickness.
struct Line {
  glm::vec2 a;
  glm::vec2 b;
  f32 thickness;
};

// The vertices of command `c`, in order.
std::vector<Vertex> vertices_of(const RenderData& data, usize c) {
  const Command& command = data.command_buffer.at(c);
  u32 lo = std::numeric_limits<u32>::max();
  u32 hi = 0;
  for (u64 t = command.triangles.start; t < command.triangles.end; ++t) {
    for (const u32 i : data.triangle_buffer[t].indices) {
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
  }
  if (lo > hi) return {};
  return {data.vertex_buffer.begin() + lo, data.vertex_buffer.begin() + hi + 1};
}

// A command made of lines only, as lines.
std::vector<Line> lines_of(const RenderData& data, usize c) {
  const std::vector<Vertex> v = vertices_of(data, c);
  std::vector<Line> out;
  for (usize i = 0; i + 4 <= v.size(); i += 4) {
    out.push_back({(v[i].pos + v[i + 2].pos) * 0.5f, (v[i + 1].pos + v[i + 3].pos) * 0.5f,
                   glm::distance(v[i].pos, v[i + 2].pos)});
  }
  return out;
}

std::string line_text(const Line& l) {
  return fmt::format("({}, {})-({}, {}) w{}", l.a.x, l.a.y, l.b.x, l.b.y, std::round(l.thickness * 1000.0f) / 1000.0f);
}

std::vector<std::string> lines_text(const RenderData& data, usize c) {
  std::vector<std::string> out;
  for (const Line& l : lines_of(data, c)) out.push_back(line_text(l));
  return out;
}

RenderData draw(const CurveEditor& ed) {
  DrawingContext ctx;
  ed.draw(ctx);
  return std::move(ctx.render_data);
}

// The 200 x 100 editor at screen (10, 20), centre (0, 0), zoom (10, 10).
struct Frame200 : EditorUi {
  explicit Frame200(std::vector<Curve> curves = {}) : EditorUi(std::move(curves)) {
    ed().curve_transform.set_scale({10.0f, 10.0f});
    frame();
  }
};

TEST(CurveView, TheTransformCentresThePositionAndFlipsY) {
  CurveTransform t;
  t.position = {2.0f, 1.0f};
  t.scale = {10.0f, 20.0f};
  t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
  EXPECT_EQ(CurveTransform::convert(t.curve_to_local, {2.0f, 1.0f}), glm::vec2(100.0f, 50.0f));
  EXPECT_EQ(CurveTransform::convert(t.curve_to_local, {3.0f, 2.0f}), glm::vec2(110.0f, 30.0f));
  EXPECT_EQ(CurveTransform::convert(t.curve_to_screen, {3.0f, 2.0f}), glm::vec2(120.0f, 50.0f));
  EXPECT_EQ(CurveTransform::convert(t.screen_to_curve, {120.0f, 50.0f}), glm::vec2(3.0f, 2.0f));
  EXPECT_EQ(CurveTransform::convert(t.local_to_curve, {110.0f, 30.0f}), glm::vec2(3.0f, 2.0f));
  // A zero zoom component inverts to the all-zero matrix: every point is the curve origin.
  t.scale = {0.0f, 20.0f};
  t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
  EXPECT_EQ(CurveTransform::convert(t.screen_to_curve, {120.0f, 50.0f}), glm::vec2(0.0f));
}

TEST(CurveView, TheGridStepFollowsTheZoomWithinItsLimits) {
  struct Case {
    f32 zoom;
    f32 step;
  };
  const Case cases[] = {{10.0f, 5.0f},   {3.0f, 25.0f},    {1.0f, 50.0f},      {0.4f, 125.0f},
                        {1000.0f, 0.1f}, {2000.0f, 0.1f}, {0.0005f, 50000.0f}, {0.001f, 50000.0f}};
  for (const Case& c : cases) {
    CurveTransform t;
    t.scale = {c.zoom, c.zoom};
    t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
    EXPECT_FLOAT_EQ(t.x_step_iter(50.0f).step, c.step) << c.zoom;
    EXPECT_FLOAT_EQ(t.y_step_iter(50.0f).step, c.step) << c.zoom;
  }
  // The positions run from the last multiple at or before the lower edge to the first at or after
  // the upper one.
  CurveTransform t;
  t.scale = {10.0f, 10.0f};
  t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
  EXPECT_EQ(std::vector<f32>(t.x_step_iter(50.0f).begin(), t.x_step_iter(50.0f).end()),
            (std::vector<f32>{-10.0f, -5.0f, 0.0f, 5.0f, 10.0f}));
  EXPECT_EQ(std::vector<f32>(t.y_step_iter(50.0f).begin(), t.y_step_iter(50.0f).end()),
            (std::vector<f32>{-5.0f, 0.0f, 5.0f}));
  // NaN edges hold the one position 0.
  t.position = {std::nanf(""), std::nanf("")};
  t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
  EXPECT_EQ(std::vector<f32>(t.x_step_iter(50.0f).begin(), t.x_step_iter(50.0f).end()), std::vector<f32>{0.0f});
}

// Far beyond the zoom limits (a Shift+wheel run), with a grid size of 0 or a saved minimum zoom
// far below 0.001, the step widens so that no more positions come than pixels plus 2.
TEST(CurveView, AGridFinerThanItsPixelsIsWidened) {
  struct Case {
    f32 zoom;
    f32 grid;
  };
  for (const Case& c : {Case{7e-10f, 50.0f}, Case{1e-30f, 50.0f}, Case{10.0f, 0.0f}, Case{1e-6f, 0.0f}}) {
    CurveTransform t;
    t.scale = {c.zoom, c.zoom};
    t.update_transform(Rect<f32>(10.0f, 20.0f, 200.0f, 100.0f));
    EXPECT_LE(t.x_step_iter(c.grid).size(), 202u) << c.zoom;
    EXPECT_LE(t.y_step_iter(c.grid).size(), 102u) << c.zoom;
    EXPECT_GE(t.x_step_iter(c.grid).size(), 1u) << c.zoom;
  }
  // An ordinary zoom keeps its step.
  CurveTransform t;
  t.scale = {0.001f, 0.001f};
  t.update_transform(Rect<f32>(0.0f, 0.0f, 1920.0f, 400.0f));
  EXPECT_FLOAT_EQ(t.x_step_iter(50.0f).step, 50000.0f);
}

TEST(CurveView, TheFrameDrawsBackgroundGridAxesAndLabels) {
  Frame200 e;
  const RenderData data = draw(e.ed());
  ASSERT_GE(data.command_buffer.size(), 2u + 8u);
  EXPECT_EQ(data.command_buffer[0].brush, e.ed().widget.background_brush());
  EXPECT_EQ(vertices_of(data, 0).at(2).pos, glm::vec2(200.0f, 100.0f));
  EXPECT_EQ(data.command_buffer[1].brush, Brush::solid(Color(110, 110, 110, 50)));
  EXPECT_EQ(lines_text(data, 1), (std::vector<std::string>{
                                     "(-50, 100)-(250, 100) w1", "(-50, 50)-(250, 50) w1", "(-50, 0)-(250, 0) w1",
                                     "(0, -50)-(0, 150) w1", "(50, -50)-(50, 150) w1", "(100, -50)-(100, 150) w1",
                                     "(150, -50)-(150, 150) w1", "(200, -50)-(200, 150) w1",
                                     "(100, 100000050)-(100, -99999950) w2", "(-99999900, 50)-(100000100, 50) w2"}));
  // Three y labels, then five x labels, one command each; the one text keeps the last.
  for (usize c = 2; c < 10; ++c) EXPECT_TRUE(data.command_buffer[c].texture.as_font()) << c;
  EXPECT_EQ(data.command_buffer.size(), 10u);
  EXPECT_EQ(e.ed().text.text_string(), "10.0");
  e.ed().show_x_values = false;
  const RenderData y_only = draw(e.ed());
  EXPECT_EQ(y_only.command_buffer.size(), 5u);
  EXPECT_EQ(e.ed().text.text_string(), "5.0");
  // A label's text starts at the left edge, on its grid line.
  const std::vector<Vertex> first_label = vertices_of(y_only, 2);
  ASSERT_FALSE(first_label.empty());
  EXPECT_GE(first_label[0].pos.x, 0.0f);
  EXPECT_GE(first_label[0].pos.y, 100.0f);
}

TEST(CurveView, ZonesAndABoxSelectionAreDrawnInLocalSpace) {
  Frame200 e;
  CurveEditor& ed = e.ed();
  ed.show_x_values = ed.show_y_values = false;
  ed.highlight_zones = {HighlightZone{Rect<f32>(0.0f, -1.0f, 2.0f, 2.0f), Brush::solid(Color(9, 9, 9, 9))}};
  ed.operation_context = OperationContext{OperationContext::BoxSelection{{1.0f, 1.0f}, {1.0f, -1.0f}, {3.0f, 1.0f}}};
  const RenderData data = draw(ed);
  ASSERT_EQ(data.command_buffer.size(), 4u);
  EXPECT_EQ(data.command_buffer[1].brush, Brush::solid(Color(9, 9, 9, 9)));
  const std::vector<Vertex> zone = vertices_of(data, 1);
  ASSERT_EQ(zone.size(), 4u);
  EXPECT_EQ(zone[0].pos, glm::vec2(100.0f, 60.0f));
  EXPECT_EQ(zone[2].pos, glm::vec2(120.0f, 40.0f));  // (100, 60) with size (20, -20)
  EXPECT_EQ(data.command_buffer[3].brush, Brush::solid(Color(255, 255, 255, 255)));
  EXPECT_EQ(lines_text(data, 3), (std::vector<std::string>{"(110, 40.5)-(130, 40.5) w1", "(130, 59.5)-(110, 59.5) w1",
                                                            "(129.5, 41)-(129.5, 59) w1", "(110.5, 59)-(110.5, 41) w1"}));
}

TEST(CurveView, CurvesRunFlatToBothEdgesAndStepOrSlopeBetweenKeys) {
  Frame200 e({make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::constant()), key(2, 2.0f, 1.0f), key(3, 4.0f, -1.0f)})});
  e.ed().show_x_values = e.ed().show_y_values = false;
  const RenderData data = draw(e.ed());
  // Background, grid, the curve, three keys.
  ASSERT_EQ(data.command_buffer.size(), 6u);
  EXPECT_EQ(lines_text(data, 2), (std::vector<std::string>{"(0, 50)-(100, 50) w1", "(140, 60)-(200, 60) w1",
                                                            "(100, 50)-(120, 50) w1", "(120, 50)-(120, 40) w1",
                                                            "(120, 40)-(140, 60) w1"}));
  // One key alone: only the two flat lines.
  Frame200 one({make_curve(1, {key(1, 1.0f, 1.0f)})});
  one.ed().show_x_values = one.ed().show_y_values = false;
  EXPECT_EQ(lines_text(draw(one.ed()), 2),
            (std::vector<std::string>{"(0, 40)-(110, 40) w1", "(110, 40)-(200, 40) w1"}));
}

TEST(CurveView, CubicSpansAreSampledEveryTwoPixels) {
  // Keys at local (100, 50) and (110, 40): 10 pixels, 5 samples at t = 0, 0.25, 0.5, 0.75, 1.
  Frame200 e({make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::cubic(0.0f, 1.0f)), key(2, 1.0f, 1.0f)})});
  e.ed().show_x_values = e.ed().show_y_values = false;
  const std::vector<Line> lines = lines_of(draw(e.ed()), 2);
  ASSERT_EQ(lines.size(), 2u + 5u);
  EXPECT_EQ(lines[2].a, glm::vec2(100.0f, 50.0f));
  EXPECT_EQ(lines[2].b, glm::vec2(100.0f, 50.0f));
  EXPECT_FLOAT_EQ(lines[3].b.x, 102.5f);
  EXPECT_FLOAT_EQ(lines[3].b.y, 49.84375f);
  EXPECT_EQ(lines[6].b, glm::vec2(110.0f, 40.0f));
  // Three pixels wide: nothing between the keys.
  e.ed().curve_transform.set_scale({3.0f, 10.0f});
  e.frame();
  EXPECT_EQ(lines_of(draw(e.ed()), 2).size(), 2u);
}

TEST(CurveView, KeysAreSquaresAndSelectedCubicKeysGetHandles) {
  Frame200 e({make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::cubic(0.0f, 0.0f)),
                             key(2, 2.0f, 0.0f, CurveKeyKind::cubic(0.0f, 0.0f)), key(3, 4.0f, 1.0f)})});
  CurveEditor& ed = e.ed();
  ed.show_x_values = ed.show_y_values = false;
  ed.key_size = 6.0f;
  ed.handle_radius = 30.0f;
  // Unselected: a square of its own, in the key brush.
  RenderData data = draw(ed);
  ASSERT_EQ(data.command_buffer.size(), 6u);
  std::vector<Vertex> first = vertices_of(data, 3);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].pos, glm::vec2(97.0f, 47.0f));
  EXPECT_EQ(first[2].pos, glm::vec2(103.0f, 53.0f));
  EXPECT_EQ(data.command_buffer[3].brush, ed.key_brush);

  struct Case {
    u32 key;
    usize command;
    usize vertices;  // square 4, each handle a line (4) and a six-segment dot (7)
  };
  for (const Case& c : {Case{3, 5, 4}, Case{1, 3, 4 + 11}, Case{2, 4, 4 + 22}}) {
    ed.selection = Selection::single_key(id(c.key));
    data = draw(ed);
    EXPECT_EQ(data.command_buffer[c.command].brush, ed.selected_key_brush) << c.key;
    EXPECT_EQ(vertices_of(data, c.command).size(), c.vertices) << c.key;
  }
  // The second key's handles point straight left and right, 30 pixels long, dots of radius 3.
  const std::vector<Vertex> second = vertices_of(data, 4);
  const glm::vec2 left_dot = second[8].pos;
  const glm::vec2 right_dot = second[19].pos;
  EXPECT_NEAR(left_dot.x, 120.0f - 30.0f, 1e-4f);
  EXPECT_NEAR(left_dot.y, 50.0f, 1e-4f);
  EXPECT_NEAR(right_dot.x, 150.0f, 1e-4f);
  EXPECT_NEAR(right_dot.y, 50.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(second[9].pos, left_dot), 3.0f, 1e-4f);
  // A selected tangent handle marks its key as selected too.
  ed.selection = Selection{Selection::RightTangent{id(1)}};
  EXPECT_EQ(draw(ed).command_buffer[3].brush, ed.selected_key_brush);
}

TEST(CurveView, BackgroundCurvesAreDrawnFirstInTheirBrushUnlessSwitchedOff) {
  EditorUi e(CurveEditorBuilder(placed())
                 .with_curves({make_curve(1, {key(1, 0.0f, 0.0f)})})
                 .with_background_curves({make_curve(2, {key(2, 1.0f, 1.0f)})})
                 .with_show_x_values(false)
                 .with_show_y_values(false));
  RenderData data = draw(e.ed());
  ASSERT_EQ(data.command_buffer.size(), 6u);
  EXPECT_EQ(data.command_buffer[2].brush, e.ed().background_curve_brush);
  EXPECT_EQ(data.command_buffer[3].brush, e.ed().background_curve_brush);
  EXPECT_EQ(data.command_buffer[4].brush, e.ed().key_brush);
  e.ed().show_background_curves = false;
  EXPECT_EQ(draw(e.ed()).command_buffer.size(), 4u);
}

TEST(CurveView, ColorizeGivesTheFirstCurveOfEachIdItsBrush) {
  std::vector<CurveKeyViewContainer> containers(3);
  containers[0].id = id(1);
  containers[1].id = id(2);
  containers[2].id = id(1);
  const Brush red = Brush::solid(Color(255, 0, 0, 255));
  CurveEditor::colorize(containers, std::vector{std::pair(id(1), red), std::pair(id(9), red)});
  EXPECT_EQ(containers[0].brush, red);
  EXPECT_EQ(containers[1].brush, Brush());
  EXPECT_EQ(containers[2].brush, Brush());
}

}  // namespace
}  // namespace torvu::curve_test
