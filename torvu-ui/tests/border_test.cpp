/*
 * Checks a border's layout, drawing, requests and saved form by running it inside a real
 * UserInterface and comparing results with hand-computed numbers. Layout tests call measure_node
 * before arrange_node, because the space offered and the final size are checked separately.
 * Drawing tests then call draw on the arranged node and read vertices and commands from the
 * DrawingContext. The request test sends messages and compares the drained queue with the expected
 * text. make_border is the shared way to build the node under test.
 */
#include "torvu-ui/border.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

using controls_test::sized;

// The corner pad gives fractional positions such as 3.0710678, so no_rounding is applied here,
// before a caller measures or arranges the node.
Handle<UiNode> make_border(UserInterface& ui, Thickness stroke, f32 radius, bool pad = true) {
  const Handle<UiNode> h = BorderBuilder(WidgetBuilder())
                               .with_stroke_thickness(stroke)
                               .with_corner_radius(radius)
                               .with_pad_by_corner_radius(pad)
                               .build(BuildContext(ui));
  controls_test::no_rounding(ui, h);
  return h;
}

TEST(Border, ChildrenSitInsideTheStrokeAndTheCornerPad) {
  struct Case {
    Thickness stroke;
    f32 radius;
    bool pad;
    glm::vec2 final_size;
    Rect<f32> child;
    glm::vec2 desired;  // with a child of (10, 10)
  };
  // Pad on each side for radius 10. With a stroke of 1 and a width of 50, the child starts at 1 +
  // 2.071 = 3.071 and is 48 - 4.142 = 43.858 wide. With the pad switched off, the same radius
  // leaves the child at 1 and 48 wide.
  const f32 p = 10.0f * 0.5f * 0.41421354f;  // 2.0710678
  const Case cases[] = {
      {Thickness::uniform(1.0f), 0.0f, true, {50.0f, 40.0f}, {1.0f, 1.0f, 48.0f, 38.0f}, {12.0f, 12.0f}},
      {Thickness{1.0f, 2.0f, 3.0f, 4.0f}, 0.0f, true, {50.0f, 40.0f}, {1.0f, 2.0f, 46.0f, 34.0f}, {14.0f, 16.0f}},
      {Thickness::uniform(1.0f), 10.0f, true, {50.0f, 40.0f},
       {1.0f + p, 1.0f + p, 48.0f - 2.0f * p, 38.0f - 2.0f * p}, {12.0f + 2.0f * p, 12.0f + 2.0f * p}},
      {Thickness::uniform(1.0f), 10.0f, false, {50.0f, 40.0f}, {1.0f, 1.0f, 48.0f, 38.0f}, {12.0f, 12.0f}},
      // Smaller than its stroke: the child is offered a negative size, unchanged.
      {Thickness::uniform(5.0f), 0.0f, true, {6.0f, 6.0f}, {5.0f, 5.0f, -4.0f, -4.0f}, {20.0f, 20.0f}},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(800.0f, 600.0f));
    const Handle<UiNode> border = make_border(ui, c.stroke, c.radius, c.pad);
    const Handle<UiNode> child = sized(ui, {10.0f, 10.0f});
    ui_test::link(ui, child, border);
    // Measuring offers 100 by 100 while arranging uses final_size, so the two passes can't pass by
    // sharing a number. For strokes 1, 2, 3, 4 the sides take 1 + 3 = 4 and 2 + 4 = 6: the border
    // wants 14 by 16 and offers its child 96 by 94.
    ui.measure_node(border, glm::vec2(100.0f, 100.0f));
    EXPECT_EQ(ui.node(border).widget().desired_size, c.desired) << c.radius;
    EXPECT_EQ(ui_test::probe(ui, child).last_measure_offer, glm::vec2(100.0f) - (c.desired - glm::vec2(10.0f)));
    // The same insets come off the final size. 50 by 40 leaves 46 by 34 at (1, 2), and 6 by 6 with
    // strokes of 5 leaves 6 - 10 = -4 each way.
    ui.arrange_node(border, Rect<f32>(glm::vec2(0.0f), c.final_size));
    const Rect<f32> r = ui.node(child).widget().prev_arrange;  // what the border handed down
    EXPECT_NEAR(r.x(), c.child.x(), 1e-5f) << c.radius;
    EXPECT_NEAR(r.y(), c.child.y(), 1e-5f);
    EXPECT_NEAR(r.w(), c.child.w(), 1e-4f);
    EXPECT_NEAR(r.h(), c.child.h(), 1e-4f);
  }

  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> empty = make_border(ui, Thickness::uniform(1.0f), 0.0f);
  // Without a child an unlimited offer must still give a finite size, here only the two strokes, 1
  // + 1 = 2 each way.
  ui.measure_node(empty, glm::vec2(std::numeric_limits<f32>::infinity()));
  EXPECT_EQ(ui.node(empty).widget().desired_size, glm::vec2(2.0f, 2.0f));
}

TEST(Border, CornerSegmentsGrowWithTheRadiusUpToFour) {
  // Radius 2 gives one segment and 6 already reaches the cap of four. Tiny, negative and NaN radii
  // must all give zero instead of a garbage count.
  const std::pair<f32, usize> cases[] = {{0.001f, 0}, {2.0f, 1}, {4.0f, 3}, {6.0f, 4}, {100.0f, 4},
                                         {-3.0f, 0},  {std::numeric_limits<f32>::quiet_NaN(), 0}};
  for (const auto& [radius, segments] : cases) EXPECT_EQ(border_corner_segments(radius), segments) << radius;
}

// The y (or x) extent of the four vertices of one pushed line.
std::pair<f32, f32> border_line_extent(const RenderData& data, usize first, bool along_y) {
  // The range starts inverted, so the first vertex replaces both ends. The caller must make sure
  // that first + 3 is a valid vertex index, because the loop doesn't check it.
  f32 lo = std::numeric_limits<f32>::infinity();
  f32 hi = -lo;
  for (usize i = first; i < first + 4; ++i) {
    const f32 v = along_y ? data.vertex_buffer[i].pos.y : data.vertex_buffer[i].pos.x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

TEST(Border, SquareCornersStrokeEachSideWithItsOwnThicknessRoundedOnlyTheLeft) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> square = make_border(ui, Thickness{1.0f, 2.0f, 3.0f, 4.0f}, 0.0f);
  ui.measure_node(square, glm::vec2(100.0f, 50.0f));
  ui.arrange_node(square, Rect<f32>(0.0f, 0.0f, 100.0f, 50.0f));
  DrawingContext ctx;
  ui.node(square)->draw(ctx);
  const RenderData& data = ctx.render_data;
  ASSERT_EQ(data.command_buffer.size(), 2u);
  // The fill is one quad: two triangles on vertices 0 to 3. The four sides follow under a single
  // command as triangles 2 to 9, so their vertices start at 4, 8, 12 and 16, in the order top,
  // bottom, right, left.
  EXPECT_EQ(data.command_buffer[0].triangles, (TriangleRange{0, 2}));
  EXPECT_EQ(data.command_buffer[1].triangles, (TriangleRange{2, 10}));
  EXPECT_EQ(border_line_extent(data, 4, true), std::make_pair(0.0f, 2.0f));     // top
  // Far sides are measured inwards from the outer edge: 50 - 4 = 46 for the bottom and 100 - 3 =
  // 97 for the right.
  EXPECT_EQ(border_line_extent(data, 8, true), std::make_pair(46.0f, 50.0f));   // bottom
  EXPECT_EQ(border_line_extent(data, 12, false), std::make_pair(97.0f, 100.0f));  // right
  EXPECT_EQ(border_line_extent(data, 16, false), std::make_pair(0.0f, 1.0f));   // left
  EXPECT_EQ(data.command_buffer[0].brush, ui.node(square).widget().background_brush());
  EXPECT_EQ(data.command_buffer[1].brush, ui.node(square).widget().foreground_brush());

  // Even a radius of 0.001, which has zero corner segments, selects the rounded path. That path
  // strokes all sides with the left thickness, so the 9s must not show in the vertices. The fill
  // is inset by half of that stroke, 2 / 2 = 1, giving 98 by 48 at (1, 1).
  const Handle<UiNode> rounded = make_border(ui, Thickness{2.0f, 9.0f, 9.0f, 9.0f}, 0.001f);
  ui.measure_node(rounded, glm::vec2(100.0f, 50.0f));
  ui.arrange_node(rounded, Rect<f32>(0.0f, 0.0f, 100.0f, 50.0f));
  DrawingContext expected;
  expected.push_rounded_rect_filled(Rect<f32>(1.0f, 1.0f, 98.0f, 48.0f), 0.001f, 0);
  expected.commit(Rect<f32>(), Brush(), CommandTexture::none(), MaterialResource(), std::nullopt);
  expected.push_rounded_rect(Rect<f32>(0.0f, 0.0f, 100.0f, 50.0f), 2.0f, 0.001f, 0);
  DrawingContext got;
  ui.node(rounded)->draw(got);
  // Only vertices are compared with the hand-built context, so the placeholder clip and brush
  // given to its commit don't matter.
  EXPECT_EQ(got.render_data.vertex_buffer, expected.render_data.vertex_buffer);
  EXPECT_EQ(got.render_data.command_buffer.size(), 2u);
}

TEST(Border, RequestsThatChangeAValueAnswerAndInvalidateTheLayout) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> h = make_border(ui, Thickness::uniform(1.0f), 4.0f);
  // The node must hang under the root canvas for ui.update to lay it out again between cases.
  ui_test::link(ui, h, ui.root_canvas);
  struct Case {
    BorderMessage message;
    bool answered;
  };
  // The cases share one border and run in order, each starting from the values left by those
  // before it. Comparison goes by value: 4.0 under another style name equals the current 4.0 and
  // gets no answer.
  const Case cases[] = {
      {BorderMessage::CornerRadius{4.0f}, false},
      {BorderMessage::CornerRadius{StyledProperty<f32>(4.0f, ImmutableString("Other.Name"))}, false},
      {BorderMessage::CornerRadius{6.0f}, true},
      {BorderMessage::PadByCornerRadius{true}, false},
      {BorderMessage::PadByCornerRadius{false}, true},
      {BorderMessage::StrokeThickness{Thickness::uniform(1.0f)}, false},
      {BorderMessage::StrokeThickness{Thickness{1.0f, 1.0f, 1.0f, 2.0f}}, true},
  };
  for (const Case& c : cases) {
    // Layout is made valid and the queue emptied first. Otherwise an earlier change could explain
    // an invalid measure, or leftover messages could appear in seen.
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    ASSERT_TRUE(ui.node(h).widget().measure_valid);
    ui.send(h, c.message);
    const std::vector<std::string> seen = controls_test::drain_of<BorderMessage>(ui);
    const std::string text = c.message.debug();
    // The request itself is drained as "To ..." in every case; a change adds the "From ..." reply
    // after it.
    std::vector<std::string> expected{"To " + text};
    if (c.answered) expected.push_back("From " + text);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ui.node(h).widget().measure_valid, !c.answered) << text;
  }
  const Border& border = *ui.try_get_of<Border>(h);
  EXPECT_EQ(border.corner_radius.get().get(), 6.0f);
  EXPECT_FALSE(border.pad_by_corner_radius.get());
  EXPECT_EQ(border.stroke_thickness.get().get().bottom, 2.0f);
}

TEST(Border, DefaultsComeFromTheStyleAndTheSavedFormReadsBack) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> h = BorderBuilder(WidgetBuilder()).build(BuildContext(ui));
  const Border& built = *ui.try_get_of<Border>(h);
  EXPECT_EQ(built.widget.foreground.get().name.as_str(), "Global.Brush.Primary");
  EXPECT_EQ(built.widget.background.get().name.as_str(), "Global.Brush.Primary");
  EXPECT_EQ(built.stroke_thickness.get().get(), Thickness::uniform(1.0f));
  // The thickness counts as modified although the builder was given none.
  EXPECT_TRUE(built.stroke_thickness.is_modified());

  // Edits go to a copy, leaving the node in the UI alone. Four different side values would expose
  // swapped sides after reading back.
  Border source = built;
  source.stroke_thickness.replace_and_mark(Thickness{1.0f, 2.0f, 3.0f, 4.0f});
  source.corner_radius.replace_and_mark(5.0f);
  source.pad_by_corner_radius.replace_and_mark(false);
  Visitor writer;
  ASSERT_TRUE(source.visit("Border", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Border read;
  ASSERT_TRUE(read.visit("Border", reader).has_value());
  EXPECT_EQ(read.stroke_thickness.get().get(), (Thickness{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(read.corner_radius.get().get(), 5.0f);
  EXPECT_FALSE(read.pad_by_corner_radius.get());
}

}  // namespace
}  // namespace torvu
