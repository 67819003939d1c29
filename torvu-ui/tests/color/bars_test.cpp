// The hue bar, the alpha bar and the saturation-brightness field: picking by drag, the value
// flows of their requests, drawing, the checkerboard and the gradient slice, saved forms and
// registry entries.
#include <gtest/gtest.h>

#include "color/color_test_support.hpp"
#include "torvu-ui/color/bars.hpp"
#include "torvu-ui/image.hpp"

namespace torvu::color_bars_test {
namespace {

using color_test::ColorUi;
using color_test::rgba;
using HueM = HueBarMessage;
using AlphaM = AlphaBarMessage;
using FieldM = SaturationBrightnessFieldMessage;

// A bar or field at (10, 20) of the given size, laid out under the root canvas.
template <class Builder>
Handle<UiNode> placed(ColorUi& f, Builder builder, std::string name) {
  // The builder is consumed by build. The name given here is the one that the expected message
  // lines carry, as in "To bar Hue(90.0)".
  const Handle<UiNode> h = std::move(builder).build(f.ctx());
  f.place(h);
  f.name(h, std::move(name));
  f.settle();
  return h;
}

// Pointer positions in these tests are screen positions, so the offset (10, 20) has to be
// subtracted to get a local one: x 110 is 100 into the widget.
WidgetBuilder at_size(f32 w, f32 h) {
  return WidgetBuilder().with_width(w).with_height(h).with_desired_local_position(glm::vec2(10.0f, 20.0f));
}

TEST(ColorBars, APressStartsPickingWithoutAValueAndEachMoveRequestsTheValueUnderThePointer) {
  ColorUi f;
  f.record<HueM>();
  const Handle<UiNode> bar = placed(f, HueBarBuilder(at_size(20.0f, 200.0f)), "bar");
  f.press(bar);
  // The press only captures the pointer and sets is_picking; the value under it is not requested
  // until the first move.
  EXPECT_TRUE(f.routed().empty());
  EXPECT_TRUE(f.ui.try_get_of<HueBar>(bar)->is_picking);
  EXPECT_EQ(f.ui.captured_node, bar);

  struct Case {
    f32 y;
    const char* expected;
  };
  // 50 below the top edge of a vertical bar 200 high; above it; below it.
  const Case cases[] = {{70.0f, "Hue(90.0)"}, {0.0f, "Hue(0.0)"}, {400.0f, "Hue(360.0)"}, {400.0f, "Hue(360.0)"}};
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    f.move(bar, glm::vec2(15.0f, c.y));
    const std::vector<std::string> lines = f.routed();
    // Guards the front() call below, which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    // The request goes out on every move; only a changed value is answered.
    EXPECT_EQ(lines.front(), std::string("To bar ") + c.expected);
  }
  EXPECT_EQ(f.ui.try_get_of<HueBar>(bar)->hue, 360.0f);

  // A horizontal alpha bar 255 wide, 100 in from its left edge.
  f.record<AlphaM>();
  const Handle<UiNode> alpha =
      placed(f, AlphaBarBuilder(at_size(255.0f, 20.0f)).with_orientation(Orientation::Horizontal), "alpha");
  f.press(alpha);
  f.pump();
  // Local x is 110 - 10 = 100, and 100 / 255 of the range 0 to 255 is 100. The bar is horizontal,
  // so y plays no part in the value.
  f.move(alpha, glm::vec2(110.0f, 25.0f));
  EXPECT_EQ(f.routed(), (std::vector<std::string>{"To alpha Alpha(100.0)", "From alpha Alpha(100.0)"}));

  // A release while picking frees the capture whoever holds it; a right button does nothing.
  f.ui.captured_node = bar;
  f.release(alpha, MouseButton::right());
  f.pump();
  EXPECT_TRUE(f.ui.try_get_of<AlphaBar>(alpha)->is_picking);
  f.release(alpha);
  f.pump();
  EXPECT_FALSE(f.ui.try_get_of<AlphaBar>(alpha)->is_picking);
  EXPECT_TRUE(f.ui.captured_node.is_none());
  // Not picking: a release leaves the capture alone, a move requests nothing.
  f.ui.captured_node = bar;
  f.release(alpha);
  f.move(alpha, glm::vec2(50.0f, 25.0f));
  EXPECT_TRUE(f.routed().empty());
  EXPECT_EQ(f.ui.captured_node, bar);
}

TEST(ColorBars, AFieldMoveRequestsBrightnessThenSaturation) {
  ColorUi f;
  f.record<FieldM>();
  const Handle<UiNode> field = placed(f, SaturationBrightnessFieldBuilder(at_size(100.0f, 100.0f)), "field");
  const auto& sb = *f.ui.try_get_of<SaturationBrightnessField>(field);
  // Saturation grows to the right: (35 - 10) / 100 is 25 percent. Brightness falls downwards: 95 -
  // 20 = 75 below the top leaves 100 - 75 = 25.
  EXPECT_EQ(sb.saturation_at(glm::vec2(35.0f, 0.0f)), 25.0f);
  EXPECT_EQ(sb.brightness_at(glm::vec2(0.0f, 95.0f)), 25.0f);
  f.press(field);
  f.move(field, glm::vec2(35.0f, 95.0f));
  // Both requests stand ahead of both answers because one move queues the pair before either is
  // handled. Both are answered since each value differs from the 100 the builder starts with.
  EXPECT_EQ(f.routed(), (std::vector<std::string>{"To field Brightness(25.0)", "To field Saturation(25.0)",
                                                  "From field Brightness(25.0)", "From field Saturation(25.0)"}));
}

TEST(ColorBars, RequestsStoreAndAnswerOnlyChanges) {
  ColorUi f;
  // The starting hue of 120 is what makes the first row below a request for an equal value.
  const Handle<UiNode> bar = placed(f, HueBarBuilder(at_size(20.0f, 200.0f)).with_hue(120.0f), "bar");
  const Handle<UiNode> alpha = placed(f, AlphaBarBuilder(at_size(20.0f, 200.0f)), "alpha");
  const Handle<UiNode> field = placed(f, SaturationBrightnessFieldBuilder(at_size(100.0f, 100.0f)), "field");
  const Widget& bar_widget = f.ui.node(bar).widget();
  // Checks the starting point of the redraw tests further down: a settled bar has a valid visual,
  // so a later false can only come from the request.
  ASSERT_TRUE(bar_widget.visual_valid);

  struct Case {
    const char* what;
    std::function<void()> send;
    std::vector<std::string> expected;
  };
  // The rows run in order on the same three widgets and build on each other. Saturation -5 is
  // stored as 0, so the next row's -1 clamps to that same 0 and gets no answer. The bars store
  // what they are sent, while the field limits it first, so 400 stays 400 on the bar but is
  // answered as 360 by the field.
  const Case cases[] = {
      {"an equal hue", [&] { f.ui.send(bar, HueM(HueM::Hue{120.0f})); }, {"To bar Hue(120.0)"}},
      {"a new hue, unclamped", [&] { f.ui.send(bar, HueM(HueM::Hue{400.0f})); },
       {"To bar Hue(400.0)", "From bar Hue(400.0)"}},
      {"a NaN always differs", [&] { f.ui.send(bar, HueM(HueM::Hue{color_test::kNan})); },
       {"To bar Hue(nan)", "From bar Hue(nan)"}},
      {"an orientation", [&] { f.ui.send(bar, HueM(HueM::Orientation{Orientation::Horizontal})); },
       {"To bar Orientation(Horizontal)", "From bar Orientation(Horizontal)"}},
      {"a sync-only bar request is not answered", [&] { f.ui.send_sync(alpha, AlphaM(AlphaM::Alpha{50.0f})); },
       {"To alpha Alpha(50.0) [sync]"}},
      {"the field clamps and posts", [&] { f.ui.send(field, FieldM(FieldM::Hue{400.0f})); },
       {"To field Hue(400.0)", "From field Hue(360.0)"}},
      {"below the range", [&] { f.ui.send(field, FieldM(FieldM::Saturation{-5.0f})); },
       {"To field Saturation(-5.0)", "From field Saturation(0.0)"}},
      {"equal once clamped", [&] { f.ui.send(field, FieldM(FieldM::Saturation{-1.0f})); },
       {"To field Saturation(-1.0)"}},
      {"the field posts for a sync-only request too", [&] { f.ui.send_sync(field, FieldM(FieldM::Brightness{50.0f})); },
       {"To field Brightness(50.0) [sync]", "From field Brightness(50.0)"}},
      {"a report passes untouched", [&] { f.ui.post(field, FieldM(FieldM::Brightness{10.0f})); },
       {"From field Brightness(10.0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.settle();
    c.send();
    EXPECT_EQ(f.routed(), c.expected);
  }
  f.settle();
  // The hue is NaN by now, so 7 counts as a change. Here pump is used and not settle, because
  // settling would make the visual valid again before it can be checked.
  f.ui.send(bar, HueM(HueM::Hue{7.0f}));
  f.pump();
  EXPECT_FALSE(bar_widget.visual_valid);  // the marker moves
  f.settle();
  // The same 7 again must leave the visual valid, since an equal value changes nothing that is
  // drawn.
  f.ui.send(bar, HueM(HueM::Hue{7.0f}));
  f.pump();
  EXPECT_TRUE(bar_widget.visual_valid);
  // The sync-only request went unanswered above, but its value was stored all the same.
  EXPECT_EQ(f.ui.try_get_of<AlphaBar>(alpha)->alpha, 50.0f);
  const auto& sb = *f.ui.try_get_of<SaturationBrightnessField>(field);
  // Brightness is still 50: the report carrying 10 was only passed on and did not overwrite it.
  EXPECT_EQ(fmt::format("{} {} {}", sb.hue, sb.saturation, sb.brightness), "360 0 50");
}

// Zero-sized widgets and a drag over them: 0 / 0 takes 0, never a NaN value.
TEST(ColorBars, AZeroExtentPicksTheStart) {
  ColorUi f;
  f.record<HueM, FieldM>();
  // The hue starts at 5 so that picking 0 is a change and gets an answer.
  const Handle<UiNode> bar = placed(f, HueBarBuilder(at_size(0.0f, 0.0f)).with_hue(5.0f), "bar");
  const Handle<UiNode> field = placed(f, SaturationBrightnessFieldBuilder(at_size(0.0f, 0.0f)), "field");
  f.press(bar);
  f.press(field);
  // Each widget keeps its own is_picking, so the bar still follows its move although the field was
  // pressed after it.
  f.move(bar, glm::vec2(10.0f, 20.0f));
  f.move(field, glm::vec2(10.0f, 20.0f));
  // A fraction of 0 means brightness 100, which the field already holds, so that request has no
  // answer. Saturation goes from 100 to 0 and has one.
  EXPECT_EQ(f.routed(), (std::vector<std::string>{"To bar Hue(0.0)", "To field Brightness(100.0)",
                                                  "To field Saturation(0.0)", "From bar Hue(0.0)",
                                                  "From field Saturation(0.0)"}));
}

TEST(ColorBars, TheFieldKeepsItsWidthEqualToItsArrangedHeight) {
  ColorUi f;
  f.record<WidgetMessage>();
  // Stretched over a panel 400 wide, arranged 150 high.
  const Handle<SaturationBrightnessField> field = SaturationBrightnessFieldBuilder(WidgetBuilder()).build(f.ctx());
  const Handle<UiNode> panel = ui_test::add_probe(f.ui, WidgetBuilder().with_width(400.0f).with_height(150.0f).with_child(field));
  f.name(field, "field");
  f.place(panel);
  f.settle();
  const Widget& w = f.ui.node(field).widget();
  // Stretching alone would make the field 400 wide. It sends itself a width equal to its arranged
  // height, and the next layout applies it.
  EXPECT_EQ(w.width.get(), 150.0f);
  EXPECT_EQ(w.actual_local_size, glm::vec2(150.0f, 150.0f));
  // Every arrangement sends it again; once equal it changes nothing.
  const std::vector<std::string> lines = f.take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "To field Width(150.0)");
  // Shrinking the panel shows that the width set earlier is not final: the new height of 120 leads
  // to a new width request, and the field is square again after settling.
  f.ui.send(panel, WidgetMessage(WidgetMessage::Height{120.0f}));
  f.settle();
  EXPECT_EQ(w.actual_local_size, glm::vec2(120.0f, 120.0f));
}

TEST(ColorBars, TheFieldDrawsItsHueWithAMirroredMarker) {
  struct Case {
    f32 hue;
    f32 saturation;
    f32 brightness;
    const char* corners;  // top-left, top-right, bottom-right, bottom-left
    const char* marker;   // centre and colour
  };
  // The marker sits at saturation / 100 * 150 across and (100 - brightness) / 100 * 150 down, so
  // 50 and 50 give (75, 75), and saturation 200 gives x 300. Its colour uses the mirrored hue: 360
  // - 120 = 240 is blue while the field's own corner is green. Hue 400 draws as red, the end of
  // the range, and does not wrap round to 40.
  const Case cases[] = {
      {0.0f, 100.0f, 0.0f, "(255, 255, 255, 255) (255, 0, 0, 255) (0, 0, 0, 255) (0, 0, 0, 255)",
       "[150.0, 150.0] (255, 0, 0, 255)"},
      {120.0f, 50.0f, 50.0f, "(255, 255, 255, 255) (0, 255, 0, 255) (0, 0, 0, 255) (0, 0, 0, 255)",
       "[75.0, 75.0] (0, 0, 255, 255)"},
      // Drawn where it falls: a stored value beyond the range puts the marker past the edge.
      {400.0f, 200.0f, 100.0f, "(255, 255, 255, 255) (255, 0, 0, 255) (0, 0, 0, 255) (0, 0, 0, 255)",
       "[300.0, 0.0] (255, 0, 0, 255)"},
  };
  for (const Case& c : cases) {
    SaturationBrightnessField field;
    field.hue = c.hue, field.saturation = c.saturation, field.brightness = c.brightness;
    // No layout runs here, so the size that draw reads has to be set by hand.
    field.widget.actual_local_size = glm::vec2(150.0f);
    DrawingContext ctx;
    field.draw(ctx);
    const RenderData& d = ctx.render_data;
    SCOPED_TRACE(c.hue);
    EXPECT_EQ(fmt::format("{} {} {} {}", rgba(d, 0), rgba(d, 1), rgba(d, 2), rgba(d, 3)), c.corners);
    // The square takes vertices 0 to 3, so vertex 4 is the first of the circle, its centre.
    EXPECT_EQ(fmt::format("[{:.1f}, {:.1f}] {}", d.vertex_buffer[4].pos.x, d.vertex_buffer[4].pos.y, rgba(d, 4)),
              c.marker);
    // The square and a 10-segment circle, two commands.
    ASSERT_EQ(d.command_buffer.size(), 2u);
    EXPECT_EQ(d.command_buffer[0].triangles.end, 2u);
    // Triangle ranges are half-open and run on from one command to the next, so the circle's count
    // is end minus start and not end alone.
    EXPECT_EQ(d.command_buffer[1].triangles.end - d.command_buffer[1].triangles.start, 10u);
  }
}

TEST(ColorBars, TheHueBarIsTheWholeCircleInOneCommand) {
  for (const Orientation o : {Orientation::Vertical, Orientation::Horizontal}) {
    HueBar bar;
    bar.orientation = o;
    bar.hue = 90.0f;
    // With 360 units along the bar, each one-degree slice is one unit long, so slice k starts at k
    // and the marker for hue 90 at 90.
    bar.widget.actual_local_size = glm::vec2(20.0f, 360.0f);
    if (o == Orientation::Horizontal) bar.widget.actual_local_size = glm::vec2(360.0f, 20.0f);
    DrawingContext ctx;
    bar.draw(ctx);
    const RenderData& d = ctx.render_data;
    ASSERT_EQ(d.command_buffer.size(), 1u);
    // 360 slices of two triangles and the marker's two make 722. Slices share no vertices and take
    // 6 each, while the marker is a quad of 4 with indices.
    EXPECT_EQ(d.command_buffer[0].triangles.end, 722u);
    ASSERT_EQ(d.vertex_buffer.size(), 360u * 6 + 4);
    for (usize k = 0; k < 360; ++k) {
      // Each slice is one degree long and shades from HSV(k) to HSV(k + 1).
      const Color from = Color::from_hsv(Hsv{static_cast<f32>(k), 100.0f, 100.0f});
      const Color to = Color::from_hsv(Hsv{static_cast<f32>(k + 1), 100.0f, 100.0f});
      const Vertex* v = &d.vertex_buffer[6 * k];
      // Vertical: the first edge across the top of the slice; horizontal: down its left side.
      const std::array<Color, 6> expected = o == Orientation::Vertical
                                                ? std::array<Color, 6>{from, from, to, from, to, to}
                                                : std::array<Color, 6>{from, to, from, to, to, from};
      for (usize i = 0; i < 6; ++i) ASSERT_EQ(v[i].color, expected[i]) << k << " " << i;
      const f32 start = o == Orientation::Vertical ? v[0].pos.y : v[0].pos.x;
      ASSERT_NEAR(start, static_cast<f32>(k), 1e-3f) << k;
    }
    EXPECT_EQ(rgba(d, 0), "(255, 0, 0, 255)");
    EXPECT_EQ(rgba(d, 6 * 120), "(0, 255, 0, 255)");
    // Index 4 holds the end colour in both orientations, so the last slice's vertex shows
    // HSV(360), the same red as HSV(0).
    EXPECT_EQ(rgba(d, 6 * 359 + 4), "(255, 0, 0, 255)");  // ends in red again
    // The marker: one unit across the bar at hue / 360, opaque black.
    const Vertex* m = &d.vertex_buffer[360 * 6];
    EXPECT_EQ(rgba(d, 360 * 6), "(0, 0, 0, 255)");
    if (o == Orientation::Vertical) {
      // Vertices 0 and 2 are opposite corners of the marker and together fix its whole rectangle.
      EXPECT_EQ(m[0].pos, glm::vec2(0.0f, 90.0f));
      EXPECT_EQ(m[2].pos, glm::vec2(20.0f, 91.0f));
    } else {
      EXPECT_EQ(m[0].pos, glm::vec2(90.0f, 0.0f));
      EXPECT_EQ(m[2].pos, glm::vec2(91.0f, 20.0f));
    }
  }
}

TEST(ColorBars, TheAlphaBarShadesBlackOverACheckerboard) {
  AlphaBar bar;
  bar.alpha = 255.0f;
  bar.widget.actual_local_size = glm::vec2(12.0f, 255.0f);
  // The checkerboard skips squares outside the clip, so the clip has to cover the whole 12 x 255
  // bar for the square count below to hold.
  bar.widget.clip_bounds = Rect<f32>(0.0f, 0.0f, 100.0f, 300.0f);
  DrawingContext ctx;
  bar.draw(ctx);
  const RenderData& d = ctx.render_data;
  ASSERT_EQ(d.command_buffer.size(), 2u);
  // 2 x 43 squares of 6, then 255 slices and the marker.
  EXPECT_EQ(d.command_buffer[0].triangles.end, 2u * 43 * 2);
  // 255 slices of two triangles plus the marker's two.
  EXPECT_EQ(d.command_buffer[1].triangles.end - d.command_buffer[1].triangles.start, 512u);
  // The 86 squares use 4 vertices each, so the gradient begins at vertex 344. Its slices take 6
  // each, with index 2 at the far edge: slice 0 ends at alpha 1 and slice 254 at alpha 255.
  const usize first = 2 * 43 * 4;
  EXPECT_EQ(rgba(d, first), "(0, 0, 0, 0)");
  EXPECT_EQ(rgba(d, first + 2), "(0, 0, 0, 1)");
  EXPECT_EQ(rgba(d, first + 6 * 254 + 2), "(0, 0, 0, 255)");
  EXPECT_EQ(rgba(d, first + 6 * 255), "(255, 255, 255, 255)");
  // Alpha 255 of 255 puts the marker's start at the bar's lower end, 255 units down.
  EXPECT_EQ(d.vertex_buffer[first + 6 * 255].pos, glm::vec2(0.0f, 255.0f));
}

TEST(ColorBars, GradientSlicesShadeAlongTheirAxis) {
  const Color a(10, 20, 30, 40), b(50, 60, 70, 80);
  struct Case {
    Orientation orientation;
    const char* expected;
  };
  // The rectangle is x, y, width, height, and the stops are fractions of the chosen axis.
  // Horizontally, 2 + 0.5 * 20 = 12 and 2 + 0.7 * 20 = 16; vertically, 4 + 0.5 * 10 = 9 and 4 +
  // 0.7 * 10 = 11. The other axis keeps its full extent.
  const Case cases[] = {
      {Orientation::Horizontal,
       "(12, 4) a (16, 4) b (12, 14) a | (16, 4) b (16, 14) b (12, 14) a"},
      {Orientation::Vertical, "(2, 9) a (22, 9) a (2, 11) b | (22, 9) a (22, 11) b (2, 11) b"},
  };
  for (const Case& c : cases) {
    DrawingContext ctx;
    push_gradient_rect(ctx, Rect<f32>(2.0f, 4.0f, 20.0f, 10.0f), c.orientation, 0.5f, a, 0.7f, b);
    // The helper only adds geometry and leaves the command to its caller, which is how the hue bar
    // fits 360 slices into a single one.
    EXPECT_TRUE(ctx.render_data.command_buffer.empty());
    std::string text;
    for (usize i = 0; i < 6; ++i) {
      const Vertex& v = ctx.render_data.vertex_buffer[i];
      // Positions are rounded because 0.7 has no exact float form; the bar in the text separates
      // the two triangles.
      text += fmt::format("{}({}, {}) {}", i == 3 ? " | " : i == 0 ? "" : " ", std::round(v.pos.x),
                          std::round(v.pos.y), v.color == a ? "a" : v.color == b ? "b" : "?");
    }
    EXPECT_EQ(text, c.expected);
  }
}

TEST(ColorBars, CheckerboardSquaresAlternateAndOverhang) {
  DrawingContext ctx;
  draw_checker_board(Rect<f32>(0.0f, 0.0f, 13.0f, 6.0f), Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f), 6.0f,
                     MaterialResource(), ctx);
  const RenderData& d = ctx.render_data;
  // Width 13 needs three columns of 6 and height 6 needs one row: 3 squares of 4 vertices.
  ASSERT_EQ(d.vertex_buffer.size(), 12u);
  EXPECT_EQ(fmt::format("{} {} {}", rgba(d, 0), rgba(d, 4), rgba(d, 8)),
            "(127, 127, 127, 255) (255, 255, 255, 255) (127, 127, 127, 255)");
  // Vertex 9 is the third square's right corner. Squares are not cut at the board's edge, so it
  // lies at 18 and not at 13.
  EXPECT_EQ(d.vertex_buffer[9].pos.x, 18.0f);  // 5 past the bounds
  ASSERT_EQ(d.command_buffer.size(), 1u);
  // A board without width or without height must add neither vertices nor an empty command.
  for (const Rect<f32> empty : {Rect<f32>(0.0f, 0.0f, 0.0f, 6.0f), Rect<f32>(0.0f, 0.0f, 13.0f, 0.0f)}) {
    DrawingContext none;
    draw_checker_board(empty, Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f), 6.0f, MaterialResource(), none);
    EXPECT_TRUE(none.render_data.vertex_buffer.empty());
    EXPECT_TRUE(none.render_data.command_buffer.empty());
  }
}

// A board the size of a stretched widget pushes only the squares its clip meets, found in the
// board's local space, and the same squares there as the whole board would.
TEST(ColorBars, ACheckerboardPushesOnlyTheSquaresItsClipMeets) {
  const Rect<f32> board(0.0f, 0.0f, 4096.0f, 4096.0f);
  // The clip is in screen space, while the board is in the widget's local space.
  const Rect<f32> clip(1003.0f, 2001.0f, 200.0f, 20.0f);
  glm::mat3 to_screen(1.0f);
  // glm matrices are indexed by column first, so column 2 holds the translation.
  to_screen[2][0] = 1000.0f;  // the widget's origin on the screen
  to_screen[2][1] = 2000.0f;
  DrawingContext ctx;
  // The transform must be in place before drawing, because it is what maps the clip back to the
  // board.
  ctx.push_transform(to_screen);
  draw_checker_board(board, clip, 6.0f, MaterialResource(), ctx);
  const RenderData& d = ctx.render_data;
  const usize squares = d.vertex_buffer.size() / 4;
  // A span of length n touches at most n / 6 + 2 squares along an axis. That allows about 188
  // here, against 683 * 683 for the whole board.
  EXPECT_LE(static_cast<f32>(squares), (200.0f / 6.0f + 2.0f) * (20.0f / 6.0f + 2.0f));
  // Local clip (3, 1, 200, 20): columns 0..34, rows 0..3.
  EXPECT_EQ(squares, 34u * 4);
  EXPECT_EQ(d.vertex_buffer[0].pos, glm::vec2(0.0f, 0.0f));
  // This is the third corner of the last square: 34 * 6 = 204 and 4 * 6 = 24.
  EXPECT_EQ(d.vertex_buffer[4 * 34 * 4 - 2].pos, glm::vec2(204.0f, 24.0f));
  // Square (column 1, row 2) keeps its colour: row + column odd, white.
  EXPECT_EQ(rgba(d, 4 * (2 * 34 + 1)), "(255, 255, 255, 255)");
  // Squares are stored row by row, 34 to a row, so row 2, column 1 is square 69.
  EXPECT_EQ(d.vertex_buffer[4 * (2 * 34 + 1)].pos, glm::vec2(6.0f, 12.0f));
}

TEST(ColorBars, SavedFormsAndDefaults) {
  HueBar hue;
  hue.orientation = Orientation::Horizontal;
  hue.is_picking = true;
  hue.hue = 12.5f;
  // The exact text pins the field names, their order and the orientation ids, 1 for horizontal and
  // 0 for vertical. Renaming or reordering what a widget saves breaks this comparison.
  EXPECT_EQ(color_test::saved_without_base(hue, "Bar"),
            "QXTN:0;\n__ROOT__[]\n{\n\tBar[IsPicking<bool:true>Hue<f32:12.5>]\n\t{\n"
            "\t\tOrientation[Id<u32:1>]{}\n\t}\n}\n");
  AlphaBar alpha;
  alpha.alpha = 200.0f;
  EXPECT_EQ(color_test::saved_without_base(alpha, "Bar"),
            "QXTN:0;\n__ROOT__[]\n{\n\tBar[Alpha<f32:200>IsPicking<bool:false>]\n\t{\n"
            "\t\tOrientation[Id<u32:0>]{}\n\t}\n}\n");
  SaturationBrightnessField field;
  field.hue = 1.0f, field.saturation = 2.0f, field.brightness = 3.0f;
  EXPECT_EQ(color_test::saved_without_base(field, "Field"),
            "QXTN:0;\n__ROOT__[]\n{\n\tField[IsPicking<bool:false>Hue<f32:1>Saturation<f32:2>Brightness<f32:3>]"
            "\n\t{\n\t}\n}\n");

  // Read back from a whole saved interface.
  ColorUi f;
  const Handle<UiNode> h =
      HueBarBuilder(WidgetBuilder().with_name("H")).with_hue(33.0f).with_orientation(Orientation::Horizontal).build(f.ctx());
  Visitor writer;
  // The node writes and a plain HueBar reads under the same name, so the node must add no level of
  // its own around the widget's fields.
  ASSERT_TRUE(f.ui.node_mut(h)->visit("W", writer));
  Visitor reader = ui_test::reader_of(writer);
  HueBar read;
  ASSERT_TRUE(read.visit("W", reader));
  EXPECT_EQ(read.hue, 33.0f);
  EXPECT_EQ(read.orientation, Orientation::Horizontal);
  EXPECT_EQ(read.widget.name.as_str(), "H");

  // Reflection: fields in declaration order with their display names.
  std::string names;
  ReflectRef::of(alpha).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field_ref : fields) names += std::string(field_ref.name()) + ":" + std::string(field_ref.descriptor->display_name) + "|";
  });
  EXPECT_EQ(names, "widget:Widget|orientation:Orientation|alpha:Alpha|is_picking:Is Picking|");
  // Component queries answer the own type only.
  EXPECT_NE(UiNode(HueBar()).query_component<HueBar>(), nullptr);
  // The bar contains a Widget, but a query for that type still finds nothing.
  EXPECT_EQ(UiNode(HueBar()).query_component<Widget>(), nullptr);
}

TEST(ColorBars, RegistryEntriesBuildTheDefaultWidgets) {
  ColorUi f;
  // Runs an entry's only constructor against the interface and hands back the new node's handle.
  // The result is dereferenced, so the constructor has to yield a handle and not another kind of
  // result.
  const auto built = [&](const WidgetConstructor& entry) {
    EXPECT_EQ(entry.group, "Color");
    EXPECT_EQ(entry.variants.size(), 1u);
    const VariantResult<UiNode> result = entry.variants[0].constructor(f.ui);
    return *result.as_handle();
  };
  const HueBar& hue = *f.ui.try_get_of<HueBar>(built(color_test::registry_entry<HueBar>()));
  EXPECT_EQ(fmt::format("{} {} {}", hue.widget.name.as_str(), hue.hue, hue.orientation == Orientation::Vertical),
            "Hue Bar 0 true");
  const AlphaBar& alpha = *f.ui.try_get_of<AlphaBar>(built(color_test::registry_entry<AlphaBar>()));
  EXPECT_EQ(fmt::format("{} {}", alpha.widget.name.as_str(), alpha.alpha), "Alpha Bar 255");
  const auto& sb =
      *f.ui.try_get_of<SaturationBrightnessField>(built(color_test::registry_entry<SaturationBrightnessField>()));
  EXPECT_EQ(fmt::format("{} {} {} {}", sb.widget.name.as_str(), sb.hue, sb.saturation, sb.brightness),
            "Saturation Brightness Field 0 100 100");
  EXPECT_EQ(color_test::registry_entry<HueBar>().variants[0].name, "Hue Bar");
  EXPECT_EQ(color_test::registry_entry<SaturationBrightnessField>().variants[0].name, "Saturation Brightness Field");

  // The default creation (a saved scene's blank): zero values, vertical, not picking.
  const UiNode blank = color_test::registry_entry<AlphaBar>().default_constructor();
  const AlphaBar& b = *blank.cast<AlphaBar>();
  EXPECT_EQ(fmt::format("{} {} {}", b.alpha, b.is_picking, b.orientation == Orientation::Vertical), "0 false true");
}

}  // namespace
}  // namespace torvu::color_bars_test
