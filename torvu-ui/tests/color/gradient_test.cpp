// The colour gradient editor, its points and its strip: every user action reported as a whole
// new gradient, shown only when sent back.
#include <gtest/gtest.h>

#include "color/color_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/menu.hpp"
#include "ui_scratch_folder.hpp"

namespace torvu::color_gradient_test {
namespace {

using color_test::color_text;
using color_test::ColorUi;
using EditorM = ColorGradientEditorMessage;
using color_gradient::GradientPoint;

// Adds the points in the order given. An empty list gives the empty gradient.
ColorGradient gradient_of(std::initializer_list<GradientPoint> points) {
  ColorGradient g;
  for (const GradientPoint& p : points) g.add_point(p);
  return g;
}

// "0.25 (255, 0, 0, 255), 0.75 (...)"
std::string points_text(const ColorGradient& g) {
  // An empty gradient gives "", so a report list of {""} means one report of no points, while {}
  // means no report at all.
  std::string out;
  for (const GradientPoint& p : g.points()) out += fmt::format("{}{} {}", out.empty() ? "" : ", ", p.location, color_text(p.color));
  return out;
}

const Color kRed{255, 0, 0, 255};
const Color kBlue{0, 0, 255, 255};

// An editor 200 x 30 at (100, 100): the canvas is its top 10, the strip the 20 below.
struct EditorFixture {
  // With the left edge at 100 and a width of 200, a screen x stands for the location (x - 100) /
  // 200, so 150 is 0.25. The set-up's messages are dropped at the end, so reports() starts empty.
  ColorUi f;
  Handle<ColorGradientEditor> h;

  explicit EditorFixture(ColorGradient g) {
    h = ColorGradientEditorBuilder(WidgetBuilder().with_width(200.0f).with_height(30.0f).with_desired_local_position(
                                       glm::vec2(100.0f, 100.0f)))
            .with_color_gradient(std::move(g))
            .build(f.ctx());
    f.place(h);
    f.name(h, "editor");
    f.settle();
    (void)f.take_messages();
  }
  const ColorGradientEditor& editor() const { return *f.ui.try_get_of(h); }
  // The points in the canvas's child order, which need not be the order of their locations. This
  // is a view of the live child list: copy a handle out of it before anything rebuilds the points.
  std::span<const Handle<UiNode>> points() const { return f.ui.node(editor().points_canvas).widget().children; }
  Handle<UiNode> point(usize i) const { return points()[i]; }
  // The menu placed at the cursor over `target`, as the UI core's right click places it.
  void place_menu(const RcUiNodeHandle& menu, Handle<UiNode> target, glm::vec2 cursor) {
    // Set before the placement is routed, so that whoever handles the message reads the new
    // position. The menu is only placed, never opened, which is enough to set the target and the
    // open position.
    f.ui.cursor_position = cursor;
    f.ui.send(menu.handle(), PopupMessage(PopupMessage::Placement{Placement::cursor(target)}));
    f.pump();
  }
  void click(Handle<UiNode> item) {
    // Posted to the item itself, so its menu need not be open or laid out.
    f.ui.post(item, MenuItemMessage(MenuItemMessage::Click{}));
    f.pump();
  }
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    // Reads the message copies, not the transcript, so a record() filter doesn't affect it. It
    // uses up every copy, including those from other widgets.
    for (const EditorM& m : f.reports_from<EditorM>(h)) out.push_back(points_text(m.value.value));
    return out;
  }
  // A left drag of point `i` from its centre to screen x, released there.
  void drag(usize i, f32 x) {
    // The handle is taken once, so all the steps go to the same widget. The y of 105 is the middle
    // of the canvas.
    const Handle<UiNode> p = point(i);
    f.press(p);
    f.move(p, glm::vec2(x, 105.0f));
    f.pump();
    f.release(p);
    f.pump();
  }
};

// The location comes from where the cursor was when the menu was placed, not from where the item
// is clicked.
TEST(ColorGradientEditor, AddPointReportsAWhitePointWhereTheMenuOpened) {
  struct Case {
    const char* what;
    ColorGradient gradient;
    f32 cursor_x;
    const char* reported;
  };
  // By (x - 100) / 200 the cursors give 0.25, -0.45, 3.45 and 0.5. The second and third are
  // outside the range and are pinned to 0 and 1. The last meets a point at the same location and
  // goes behind it.
  const Case cases[] = {
      {"into an empty gradient", ColorGradient(), 150.0f, "0.25 (255, 255, 255, 255)"},
      {"left of the editor", gradient_of({{0.5f, kRed}}), 10.0f, "0 (255, 255, 255, 255), 0.5 (255, 0, 0, 255)"},
      {"right of the editor", gradient_of({{0.5f, kRed}}), 790.0f, "0.5 (255, 0, 0, 255), 1 (255, 255, 255, 255)"},
      {"after an equal location", gradient_of({{0.5f, kRed}, {0.75f, kBlue}}), 200.0f,
       "0.5 (255, 0, 0, 255), 0.5 (255, 255, 255, 255), 0.75 (0, 0, 255, 255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorFixture x(c.gradient);
    x.place_menu(x.editor().context_menu, x.h, glm::vec2(c.cursor_x, 105.0f));
    x.click(x.editor().add_point);
    EXPECT_EQ(x.reports(), std::vector<std::string>{c.reported});
    // Nothing changes until the owner sends the gradient back.
    EXPECT_EQ(x.points().size(), c.gradient.points().size());
  }
}

TEST(ColorGradientEditor, RemovePointLeavesTheTargetOut) {
  EditorFixture x(gradient_of({{0.5f, kRed}}));
  // Without a live target nothing is reported.
  x.click(x.editor().remove_point);
  // No menu has been placed yet, so there is no target to leave out.
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  // Placing the point menu over a point makes that point the target of the next click.
  x.place_menu(x.editor().point_context_menu, x.point(0), glm::vec2(200.0f, 105.0f));
  x.click(x.editor().remove_point);
  // One report of an empty gradient, unlike the empty list above: removing the last point is still
  // reported.
  EXPECT_EQ(x.reports(), std::vector<std::string>{""});
}

// The report is sorted by location, but the widgets aren't reordered, so a point's index and
// handle stay the same through a drag.
TEST(ColorGradientEditor, PointDragsAreReportedAtReleaseSortedWhileTheCanvasKeepsItsOrder) {
  EditorFixture x(gradient_of({{0.2f, kRed}, {0.6f, kBlue}}));
  const Handle<UiNode> first = x.point(0);
  // A click without a move reports the gradient unchanged.
  x.f.press(first);
  // The release alone triggers the report, whether or not the point moved.
  x.f.release(first);
  x.f.pump();
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"0.2 (255, 0, 0, 255), 0.6 (0, 0, 255, 255)"}));
  // The press captured the mouse. The release has to give it back, or later pointer input would
  // still go to this point.
  EXPECT_TRUE(x.f.ui.captured_node.is_none());

  // Past the other point: 0.8 of the canvas. Moving reports nothing; the release reports once.
  x.f.press(first);
  // (260 - 100) / 200 = 0.8, beyond the blue point at 0.6.
  x.f.move(first, glm::vec2(260.0f, 105.0f));
  x.f.pump();
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  x.f.release(first);
  x.f.pump();
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"0.6 (0, 0, 255, 255), 0.8 (255, 0, 0, 255)"}));
  // The red point is second in the report but still the first child.
  EXPECT_EQ(x.point(0), first);
  // The location is computed from screen coordinates, so it's compared with a tolerance.
  EXPECT_FLOAT_EQ(x.f.ui.try_get_of<ColorPoint>(first)->location, 0.8f);
  // The dragged triangle moved at once; the strip waits for the owner.
  x.f.settle();
  // The triangle is 6 wide and centred on its location: 160 - 3 = 157.
  EXPECT_FLOAT_EQ(x.f.ui.node(first).widget().actual_local_position.x, 0.8f * 200.0f - 3.0f);
  EXPECT_EQ(points_text(x.f.ui.try_get_of<ColorGradientField>(x.editor().gradient_field)->color_gradient),
            "0.2 (255, 0, 0, 255), 0.6 (0, 0, 255, 255)");
  // Dragging past either end pins the location.
  x.drag(0, 10.0f);
  // (10 - 100) / 200 is -0.45, which is pinned to exactly 0.
  EXPECT_EQ(x.f.ui.try_get_of<ColorPoint>(first)->location, 0.0f);
}

TEST(ColorGradientEditor, ALocationRequestIsAnsweredOnlyWhenItChanges) {
  EditorFixture x(gradient_of({{0.5f, kRed}}));
  const Handle<UiNode> p = x.point(0);
  x.f.record<ColorPointMessage>();
  // The location the point already has, so no answer follows.
  x.f.ui.send(p, ColorPointMessage(ColorPointMessage::Location{0.5f}));
  x.f.pump();
  // NaN is unequal to every number, so it counts as a change and is answered.
  x.f.ui.send(p, ColorPointMessage(ColorPointMessage::Location{color_test::kNan}));
  x.f.pump();
  const std::vector<std::string> lines = x.f.take();
  // The point was given no name, so the transcript shows its handle and the expected lines are
  // built with name_of().
  EXPECT_EQ(lines, (std::vector<std::string>{"To " + x.f.name_of(p) + " Location(0.5)",
                                             "To " + x.f.name_of(p) + " Location(nan)",
                                             "From " + x.f.name_of(p) + " Location(nan)"}));
  // The answer bubbles up as a point's report: the editor reports the gradient.
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"nan (255, 0, 0, 255)"}));
}

TEST(ColorGradientEditor, ThePointMenuSetsTheFieldSilentlyAndAChosenColourRecolours) {
  EditorFixture x(gradient_of({{0.25f, kRed}, {0.75f, kBlue}}));
  const Handle<UiNode> selector = x.editor().selector_field;
  // Makes the blue point the target. The selector field has to take its colour without an answer,
  // since that would look like a colour chosen by the user.
  x.place_menu(x.editor().point_context_menu, x.point(1), glm::vec2(250.0f, 105.0f));
  x.f.settle();
  EXPECT_EQ(x.f.ui.try_get_of<ColorField>(selector)->color, kBlue);
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  // A request that changes the field is answered by it, just as when a picker closes, and the
  // editor takes that answer as the chosen colour for the target.
  x.f.ui.send(selector, ColorFieldMessage(ColorFieldMessage::Color{Color{0, 255, 0, 255}}));
  x.f.pump();
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"0.25 (255, 0, 0, 255), 0.75 (0, 255, 0, 255)"}));
  // The editor menu placed last names the editor: a recolour then re-reports the gradient.
  x.place_menu(x.editor().context_menu, x.h, glm::vec2(250.0f, 105.0f));
  x.f.ui.send(selector, ColorFieldMessage(ColorFieldMessage::Color{Color{1, 1, 1, 255}}));
  x.f.pump();
  // The new colour is used nowhere because the target is no point. The second point is blue again
  // since the green was only reported and never sent back.
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"0.25 (255, 0, 0, 255), 0.75 (0, 0, 255, 255)"}));
}

TEST(ColorGradientEditor, AValueRebuildsThePointsAndTheStripWithoutAReport) {
  EditorFixture x(gradient_of({{0.25f, kRed}, {0.75f, kBlue}}));
  // Kept to show that the rebuild removes the old widgets instead of reusing them.
  const Handle<UiNode> old = x.point(0);
  x.f.ui.send(x.h, EditorM({gradient_of({{0.1f, kBlue}})}));
  x.f.settle();
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  EXPECT_EQ(x.f.ui.try_get(old), nullptr);
  ASSERT_EQ(x.points().size(), 1u);
  const ColorPoint& point = *x.f.ui.try_get_of<ColorPoint>(x.point(0));
  EXPECT_EQ(point.location, 0.1f);
  EXPECT_EQ(point.widget.foreground_brush(), Brush::solid(kBlue));
  EXPECT_EQ(point.widget.cursor.get(), CursorIcon::EwResize);
  // The new points share the editor's one point menu, so it works for them without further wiring.
  EXPECT_TRUE(point.widget.context_menu->same_record(x.editor().point_context_menu));
  EXPECT_EQ(points_text(x.f.ui.try_get_of<ColorGradientField>(x.editor().gradient_field)->color_gradient),
            "0.1 (0, 0, 255, 255)");
  // A point: a triangle over the canvas's height, its base along the top, centred on its place.
  EXPECT_EQ(x.f.ui.node(x.point(0)).widget().actual_local_position.x, 0.1f * 200.0f - 3.0f);
  DrawingContext ctx;
  point.draw(ctx);
  const RenderData& d = ctx.render_data;
  ASSERT_EQ(d.vertex_buffer.size(), 3u);
  // In the point's own coordinates: the base runs from 0 to 6 along the top and the tip is at (3,
  // 10), the canvas's lower edge.
  EXPECT_EQ(d.vertex_buffer[0].pos, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(d.vertex_buffer[1].pos, glm::vec2(6.0f, 0.0f));
  EXPECT_EQ(d.vertex_buffer[2].pos, glm::vec2(3.0f, 10.0f));
  EXPECT_EQ(d.command_buffer.at(0).brush, Brush::solid(kBlue));
}

TEST(ColorGradientEditor, MessagesCompareTheirPointLists) {
  const EditorM a({gradient_of({{0.5f, kRed}})});
  EXPECT_EQ(a, EditorM({gradient_of({{0.5f, kRed}})}));
  EXPECT_NE(a, EditorM({gradient_of({{0.5f, kBlue}})}));
  // The same point twice is not the same as once: the number of points counts too.
  EXPECT_NE(a, EditorM({gradient_of({{0.5f, kRed}, {0.5f, kRed}})}));
  const EditorM nan({gradient_of({{color_test::kNan, kRed}})});
  // Locations compare as floats, so a message with a NaN location is unequal even to itself.
  EXPECT_NE(nan, nan);
  EXPECT_EQ(EditorM({ColorGradient()}).debug(), "Value(ColorGradient { points: [] })");
}

// Points at a and b give the rectangles 0 to a, a to b and b to 1, scaled to the width of 200. The
// outer two have the colour of the nearest point.
TEST(ColorGradientField, StripRectanglesBeforeBetweenAndAfterThePoints) {
  struct Case {
    const char* what;
    ColorGradient gradient;
    std::vector<std::string> rects;  // x, w, then the corner colours' red channels
  };
  const Case cases[] = {
      {"empty: white", ColorGradient(), {"0 200 255 255 255 255"}},
      {"one point: two solid parts", gradient_of({{0.25f, kRed}}), {"0 50 255 255 255 255", "50 150 255 255 255 255"}},
      {"between two", gradient_of({{0.25f, kRed}, {0.75f, kBlue}}),
       {"0 50 255 255 255 255", "50 100 255 0 0 255", "150 50 0 0 0 0"}},
      {"a sharp edge", gradient_of({{0.5f, kRed}, {0.5f, kBlue}}),
       {"0 100 255 255 255 255", "100 0 255 0 0 255", "100 100 0 0 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColorGradientField field;
    field.color_gradient = c.gradient;
    // The strip is in no user interface, so no layout runs: the size and clip area that drawing
    // needs are set by hand.
    field.widget.actual_local_size = glm::vec2(200.0f, 20.0f);
    field.widget.clip_bounds = Rect<f32>(0.0f, 0.0f, 800.0f, 600.0f);
    DrawingContext ctx;
    field.draw(ctx);
    const RenderData& d = ctx.render_data;
    ASSERT_EQ(d.command_buffer.size(), 2u);  // the checkerboard beneath, then the gradient
    // A rectangle has two triangles and four vertices, so twice the triangle count is the index of
    // the first vertex after the checkerboard: 544 vertices, or 136 rectangles.
    const usize board = d.command_buffer[0].triangles.end * 2;
    EXPECT_EQ(board, 34u * 4 * 4);
    std::vector<std::string> rects;
    for (usize v = board; v + 3 < d.vertex_buffer.size(); v += 4) {
      // Corners 0 and 3 are the left side, 1 and 2 the right. From red to blue the red channels
      // therefore read 255 0 0 255. Two points at one location give a rectangle of width 0.
      const Vertex* q = &d.vertex_buffer[v];
      rects.push_back(fmt::format("{} {} {} {} {} {}", q[0].pos.x, q[1].pos.x - q[0].pos.x, q[0].color.r,
                                  q[1].color.r, q[2].color.r, q[3].color.r));
    }
    EXPECT_EQ(rects, c.rects);
    // The brush is plain white because the colours are carried by the vertices.
    EXPECT_EQ(d.command_buffer[1].brush, Brush::solid(Color::WHITE));
  }
}

TEST(ColorGradientField, AValueIsShownEvenWhenEqualAndNeverAnswered) {
  ColorUi f;
  const Handle<ColorGradientField> h = ColorGradientFieldBuilder(WidgetBuilder().with_width(50.0f).with_height(20.0f))
                                           .with_color_gradient(gradient_of({{0.5f, kRed}}))
                                           .build(f.ctx());
  f.place(h);
  f.settle();
  // Equal to what the strip shows. Unlike the colour field, it doesn't skip such a value.
  f.ui.send(h, EditorM({gradient_of({{0.5f, kRed}})}));
  // Without layout or redraw, so that the flag checked next still shows the invalidation.
  f.pump();
  EXPECT_FALSE(f.ui.node(h).widget().visual_valid);
  EXPECT_TRUE(f.reports_from<EditorM>(h).empty());
}

// ---- Saved scenes and other senders: unfit data is skipped, never fatal ------------------------

TEST(ColorGradientEditor, UnfitSavedDataIsSkippedWithOneWarningPerKind) {
  EditorFixture x(gradient_of({{0.25f, kRed}, {0.75f, kBlue}}));
  const Handle<UiNode> canvas = x.editor().points_canvas;
  // A child that is not a point, and a point whose foreground is not a solid brush.
  const Handle<UiNode> stranger = ButtonBuilder(WidgetBuilder()).build(x.f.ctx());
  // Linked straight into the canvas, after both points, as a saved scene might hold it.
  ASSERT_TRUE(x.f.ui.link_nodes(stranger, canvas).has_value());
  // A gradient brush has no single colour, so this point counts as white from here on.
  x.f.ui.send(x.point(1), WidgetMessage(WidgetMessage::Foreground{StyledProperty<Brush>(Brush::linear_gradient(
                                           glm::vec2(0.0f), glm::vec2(1.0f), {}))}));
  x.f.settle();
  std::vector<std::string> reports;
  const std::vector<std::string> warnings = ui_test::problems_during([&] {
    // The second pass meets the same unfit data again and must add no warning.
    for (int i = 0; i < 2; ++i) {
      // (150 - 100) / 200 = 0.25, so the new white point goes behind the red one at that location.
      x.place_menu(x.editor().context_menu, x.h, glm::vec2(150.0f, 105.0f));
      x.click(x.editor().add_point);
      // The selector field has to take a colour from the point without a solid brush, and gets
      // white.
      x.place_menu(x.editor().point_context_menu, x.point(1), glm::vec2(250.0f, 105.0f));
      x.f.settle();
    }
    reports = x.reports();
  });
  // One report from each pass. The button is left out, and the second point keeps its place but
  // turns white.
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "0.25 (255, 0, 0, 255), 0.25 (255, 255, 255, 255), 0.75 (255, 255, 255, 255)",
                         "0.25 (255, 0, 0, 255), 0.25 (255, 255, 255, 255), 0.75 (255, 255, 255, 255)"}));
  EXPECT_EQ(x.f.ui.try_get_of<ColorField>(x.editor().selector_field)->color, Color::WHITE);
  // The children are read in order, so the warning about the second point comes before the one
  // about the button linked after it.
  ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
  EXPECT_NE(warnings[0].find("no solid foreground"), std::string::npos);
  EXPECT_NE(warnings[1].find("not a colour point"), std::string::npos);

  // A canvas handle that names no points canvas: nothing is posted.
  const Handle<UiNode> p0 = x.point(0);
  // The handle now leads to a button. The first point had to be looked up before this, since
  // point() goes through points_canvas.
  x.f.ui.try_get_of_mut(x.h)->points_canvas = stranger;
  const std::vector<std::string> more = ui_test::problems_during([&] {
    x.place_menu(x.editor().context_menu, x.h, glm::vec2(150.0f, 105.0f));
    x.click(x.editor().add_point);
    x.click(x.editor().add_point);
    // A release is the other way to make the editor collect its points, so it must be skipped as
    // well.
    x.f.post_input(p0, WidgetMessage(WidgetMessage::MouseUp{glm::vec2(0.0f), MouseButton::left()}));
    x.f.settle();
  });
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  // Two clicks and a release found no canvas, but the warning is given once.
  ASSERT_EQ(more.size(), 1u) << ::testing::PrintToString(more);
  EXPECT_NE(more[0].find("names no points canvas"), std::string::npos);
}

TEST(ColorGradientEditor, ADraggedPointWithoutALiveParentIgnoresTheMove) {
  ColorUi f;
  const Handle<ColorPoint> p = ColorPointBuilder(WidgetBuilder().with_width(6.0f)).with_location(0.5f).build(f.ctx());
  // A handle to a node that doesn't exist, so the canvas width needed to turn the pointer's x into
  // a location can't be had.
  f.ui.node_mut(p).widget_mut().parent = Handle<UiNode>(4000, 1);
  const std::vector<std::string> warnings = ui_test::problems_during([&] {
    f.press(p);
    // Two moves, to show that the warning isn't repeated for each one.
    f.move(p, glm::vec2(10.0f, 0.0f));
    f.move(p, glm::vec2(20.0f, 0.0f));
    f.pump();
  });
  EXPECT_EQ(f.ui.try_get_of(p)->location, 0.5f);
  // The press itself needs no parent, so the drag has begun and only the moves are ignored.
  EXPECT_TRUE(f.ui.try_get_of(p)->dragging);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(ColorGradientEditor, SavedFormsDefaultsAndRegistry) {
  EditorFixture x(gradient_of({{0.5f, kRed}}));
  ColorGradientEditor copy = x.editor();
  EXPECT_TRUE(copy.context_menu.same_record(x.editor().context_menu));  // clones share the menus
  const std::string saved = color_test::saved_without_base(copy, "Editor");
  // Only the order of the names is checked, because the handles saved with them differ with the
  // nodes made before.
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Editor", "GradientField", "SelectorField", "PointsCanvas",
                                                  "ContextMenu", "PointContextMenu", "AddPoint", "RemovePoint",
                                                  "ContextMenuTarget"}))
      << saved;
  // Plain values are written inline as Name<type:value>, as Location is below, so this one is
  // looked for apart from the regions.
  EXPECT_NE(saved.find("ContextMenuOpenPosition<"), std::string::npos) << saved;

  ColorPoint point;
  point.location = 0.25f;
  point.dragging = true;
  // These widgets hold no handles besides their base, so the whole text can be compared.
  EXPECT_EQ(color_test::saved_without_base(point, "P"),
            "QXTN:0;\n__ROOT__[]\n{\n\tP[Location<f32:0.25>Dragging<bool:true>]\n\t{\n\t}\n}\n");
  ColorGradientField strip;
  strip.color_gradient = gradient_of({{0.5f, kRed}});
  EXPECT_EQ(color_test::saved_without_base(strip, "S"),
            "QXTN:0;\n__ROOT__[]\n{\n\tS[]\n\t{\n\t\tColorGradient[]\n\t\t{\n\t\t\tPoints[Length<u32:1>]\n\t\t\t{\n"
            "\t\t\t\tItem0[Location<f32:0.5>]\n\t\t\t\t{\n\t\t\t\t\tColor[R<u8:255>G<u8:0>B<u8:0>A<u8:255>]{}\n"
            "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");

  // Defaults: empty handles, the open position at the origin, two menu records of their own.
  const ColorGradientEditor blank;
  EXPECT_TRUE(blank.points_canvas.is_none() && blank.context_menu.handle().is_none());
  // Default editors must not share one record between their two menus. Only a clone shares
  // records, with the editor it was copied from.
  EXPECT_FALSE(blank.context_menu.same_record(blank.point_context_menu));
  EXPECT_EQ(blank.context_menu_open_position.get(), glm::vec2(0.0f));
  const ColorPoint blank_point;
  EXPECT_EQ(blank_point.location, 0.0f);
  EXPECT_FALSE(blank_point.dragging);
  EXPECT_TRUE(ColorGradientField().color_gradient.points().empty());

  // Checks what the three registry entries have in common and returns the widget made. It uses
  // EXPECT only, since gtest's ASSERT macros can't be used in a function that returns a value.
  const auto variant = [&](const WidgetConstructor& entry, const char* name) {
    EXPECT_EQ(entry.group, "Color");
    EXPECT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.variants[0].name, name);
    const Handle<UiNode> made = *entry.variants[0].constructor(x.f.ui).as_handle();
    EXPECT_EQ(x.f.ui.node(made).widget().name.as_str(), name);
    return made;
  };
  const Handle<UiNode> editor = variant(color_test::registry_entry<ColorGradientEditor>(), "Color Gradient Editor");
  // The registry's editor starts with an empty gradient, so its canvas exists but has no children.
  EXPECT_TRUE(x.f.ui.node(x.f.ui.try_get_of<ColorGradientEditor>(editor)->points_canvas).widget().children.empty());
  variant(color_test::registry_entry<ColorPoint>(), "Color Point");
  variant(color_test::registry_entry<ColorGradientField>(), "Color Gradient Field");
  // The canvas is offered to nobody on its own, yet a saved editor's canvas reads back.
  WidgetConstructorContainer registry = new_widget_constructor_container();
  const auto view = registry.map();
  // An ASSERT, because at() below throws when the entry is absent.
  ASSERT_TRUE(view->contains(ColorPointsCanvas::kTypeUuid));
  EXPECT_TRUE(view->at(ColorPointsCanvas::kTypeUuid).variants.empty());
}

}  // namespace
}  // namespace torvu::color_gradient_test
