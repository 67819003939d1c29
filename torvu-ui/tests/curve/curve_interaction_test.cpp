// The curve editor under the pointer and the keys: picking, the selection by clicks, key, tangent,
// view and box drags, the wheel, the shortcuts and the context menu and key fields as requests.
#include <gtest/gtest.h>

#include <cmath>

#include "curve/curve_editor_fixture.hpp"
#include "torvu-ui/menu.hpp"

namespace torvu::curve_test {
namespace {

// The 200 x 100 editor at screen (10, 20), zoom (10, 10) about (0, 0): curve (u, v) is screen
// (110 + 10u, 70 - 10v).
struct Zoomed : EditorUi {
  // The zoom goes in as a request, the way a user's wheel step ends up, and a frame runs before
  // any pointer input, so the tests start from a view that has already taken the new scale.
  explicit Zoomed(std::vector<Curve> curves, f32 zoom = 10.0f) : EditorUi(std::move(curves)) {
    request(M::Zoom{{zoom, zoom}});
    frame();
  }
  // The numbers assume the default zoom of 10 and a view centred on (0, 0); a test that passes
  // another zoom or has panned must not use it. Curve y grows upwards and screen y downwards,
  // hence the minus: (2, 1) becomes (130, 60).
  static glm::vec2 screen(glm::vec2 c) { return {110.0f + 10.0f * c.x, 70.0f - 10.0f * c.y}; }
  std::optional<PickResult> pick(glm::vec2 p) { return ed().pick(p); }
};

TEST(CurveInteraction, PickingTakesTheKeySquareEdgesIncluded) {
  // A key at curve (-1, -3) is drawn at screen (100, 100).
  Zoomed e({make_curve(1, {key(1, -1.0f, -3.0f)})});
  // With a size of 10 the square reaches 5 pixels each way from the centre, so it spans 95 to 105
  // on both axes and the corners below lie exactly on its edges.
  e.ed().key_size = 10.0f;
  for (const glm::vec2 p : {glm::vec2(95.0f, 95.0f), glm::vec2(105.0f, 105.0f), glm::vec2(95.0f, 105.0f),
                            glm::vec2(100.0f, 100.0f)}) {
    EXPECT_EQ(e.pick(p), (PickResult{PickResult::Kind::Key, id(1)})) << p.x << " " << p.y;
  }
  // Both points are half a pixel past an edge: the first to the right of 105, the second above 95.
  EXPECT_FALSE(e.pick({105.5f, 100.0f}));
  EXPECT_FALSE(e.pick({100.0f, 94.5f}));
}

TEST(CurveInteraction, TangentHandlesArePickedAtTheirEndsSelectedOrNot) {
  Zoomed e({make_curve(1, {key(1, -1.0f, -3.0f, CurveKeyKind::cubic(0.0f, 0.0f))})});
  e.ed().key_size = 10.0f;
  // Two zero tangents and a radius of 30 put the handle ends level with the key at (100, 100): the
  // right one at (130, 100), the left one at (70, 100).
  e.ed().handle_radius = 30.0f;
  const PickResult right{PickResult::Kind::RightTangent, id(1)};
  const PickResult left{PickResult::Kind::LeftTangent, id(1)};
  EXPECT_EQ(e.pick({130.0f, 100.0f}), right);
  // An end has a reach of its own around it: 4 pixels past the end still hits and 6 pixels past
  // misses, in keeping with a key size of 10.
  EXPECT_EQ(e.pick({134.0f, 100.0f}), right);
  EXPECT_FALSE(e.pick({136.0f, 100.0f}));
  EXPECT_EQ(e.pick({70.0f, 100.0f}), left);
  EXPECT_EQ(e.pick({66.0f, 100.0f}), left);
  // The kind is written straight into the editor's curve, so picking must work from the live key.
  // Slope 1 keeps the handle 30 pixels long but turns it to 45 degrees, 30 / sqrt(2) = 21.21 along
  // each axis. A positive right tangent points down the screen, and the old end at (130, 100) no
  // longer hits.
  e.ed().curves.curves[0].keys[0].kind = CurveKeyKind::cubic(0.0f, 1.0f);
  EXPECT_EQ(e.pick({121.21f, 121.21f}), right);
  EXPECT_FALSE(e.pick({130.0f, 100.0f}));
}

TEST(CurveInteraction, ClicksSelectOneKeyCtrlAddsAndASelectedKeyKeepsTheGroup) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 2.0f, 0.0f), key(3, 4.0f, 0.0f)})});
  // Presses and releases at the key's present position and returns the lines of both steps. The
  // key number counts from 1, and the Ctrl state stays set on the interface until the next click
  // changes it.
  const auto click = [&](u32 k, bool ctrl) {
    e.ui.keyboard_modifiers.control = ctrl;
    const glm::vec2 p = Zoomed::screen(e.keys()[k - 1].position);
    Lines lines = e.down(p);
    for (std::string& l : e.up(p)) lines.push_back(std::move(l));
    return lines;
  };
  click(1, false);
  EXPECT_EQ(e.selected(), (std::vector<u32>{1}));
  click(2, true);
  EXPECT_EQ(e.selected(), (std::vector<u32>{1, 2}));
  // A selected key keeps the group, with or without Ctrl; Ctrl never takes a key out.
  click(1, false);
  EXPECT_EQ(e.selected(), (std::vector<u32>{1, 2}));
  click(2, true);
  EXPECT_EQ(e.selected(), (std::vector<u32>{1, 2}));
  // Key 3 is outside the group and Ctrl is up, so the click replaces the group instead of adding
  // to it.
  click(3, false);
  EXPECT_EQ(e.selected(), (std::vector<u32>{3}));
  // A press and release without a move reports nothing and starts nothing.
  EXPECT_EQ(count_starting(click(3, false), "From editor Sync"), 0u);
  EXPECT_FALSE(e.ed().operation_context);
  // One pixel inside the editor's corner there is no key. The press alone clears the selection; no
  // release is needed.
  e.down({11.0f, 21.0f});
  EXPECT_FALSE(e.ed().selection);
}

TEST(CurveInteraction, ADragMovesTheSelectedKeysFromTheFirstMoveAndReportsOnceAtRelease) {
  // Key 3 sits at 2.5, between where key 2 starts (2) and where it ends (3), so the drag has to
  // reorder the keys.
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 2.0f, 0.0f), key(3, 2.5f, 1.0f)})});
  e.ed().selection = Selection{Selection::Keys{{id(1), id(2)}}};
  const glm::vec2 start = Zoomed::screen({2.0f, 0.0f});
  e.down(start);
  // The move that starts the drag moves nothing; offsets count from it.
  EXPECT_EQ(count_starting(e.move(start + glm::vec2(0.0f, 0.0f)), "From editor Sync"), 0u);
  EXPECT_TRUE(e.ed().operation_context);
  // Ten pixels right and twenty up are (+1, +2) in curve space at zoom 10, applied to both
  // selected keys: (0, 0) goes to (1, 2) and (2, 0) to (3, 2). Key 3 stays at 2.5 and so ends up
  // in the middle.
  const Lines during = e.move(start + glm::vec2(10.0f, -20.0f));
  EXPECT_EQ(count_starting(during, "From editor Sync"), 0u);
  // Key 2 went past key 3: the curve is sorted during the drag.
  ASSERT_EQ(e.keys().size(), 3u);
  EXPECT_EQ(e.keys()[0].position, glm::vec2(1.0f, 2.0f));
  EXPECT_EQ(e.keys()[1].id, id(3));
  EXPECT_EQ(e.keys()[2].position, glm::vec2(3.0f, 2.0f));
  // The pointer stays captured for as long as the drag lives; the release must give it back
  // together with the operation.
  EXPECT_EQ(e.ui.captured_node, Handle<UiNode>(e.h));
  const Lines released = e.up(start + glm::vec2(10.0f, -20.0f));
  EXPECT_EQ(count_starting(released, "From editor Sync"), 1u);
  EXPECT_TRUE(e.ui.captured_node.is_none());
  EXPECT_FALSE(e.ed().operation_context);
}

TEST(CurveInteraction, TheRightButtonEndsADragAndAMiddlePressDropsItUnreported) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f)})});
  e.ed().selection = Selection::single_key(id(1));
  const glm::vec2 at = Zoomed::screen({0.0f, 0.0f});
  // No press is sent: with a key selected, the first move is enough to start the drag, and the
  // second one moves the key by 10 pixels, to x = 1.
  e.move(at);
  e.move(at + glm::vec2(10.0f, 0.0f));
  EXPECT_EQ(count_starting(e.up(at, MouseButton::right()), "From editor Sync"), 1u);
  // A middle press replaces a key drag without its release step; the next edit reports all.
  e.move(at + glm::vec2(10.0f, 0.0f));
  // The second drag counts from its own first move, so only the last 10 pixels are added to x = 1,
  // which gives 2.
  e.move(at + glm::vec2(20.0f, 0.0f));
  EXPECT_EQ(e.keys()[0].position, glm::vec2(2.0f, 0.0f));
  e.down(at, MouseButton::middle());
  EXPECT_TRUE(e.ed().operation_context->as<OperationContext::MoveView>());
  EXPECT_EQ(count_starting(e.up(at, MouseButton::middle()), "From editor Sync"), 0u);
  // The dropped drag left the key where it was, at x = 2, although nobody was told. Changing the
  // value sends whole curves, so the unreported location travels with it.
  const Lines next = e.request(M::ChangeSelectedKeysValue{1.0f});
  ASSERT_EQ(count_starting(next, "From editor Sync"), 1u);
  EXPECT_NE(next.back().find("location: 2.0"), std::string::npos) << next.back();
}

TEST(CurveInteraction, ATangentDragSetsTheScreenSlopeOfThePointer) {
  struct Case {
    bool left;
    glm::vec2 offset;  // pointer from the key, screen pixels (y down)
    f32 tangent;
  };
  // The slope is the pointer's y offset over its x offset with y down, so 10 / 20 gives 0.5, and
  // on the left -10 / -20 gives 0.5 too. A right handle cannot point left: with the pointer at x =
  // -20 the divisor becomes a tiny positive number instead.
  const Case cases[] = {
      {false, {20.0f, 10.0f}, 0.5f},
      {false, {-20.0f, 3.0f}, 1e7f},  // 3 / epsilon, limited
      {false, {20.0f, 0.0f}, 0.0f},
      {true, {-20.0f, -10.0f}, 0.5f},
  };
  for (const Case& c : cases) {
    Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::cubic(0.0f, 0.0f))})});
    // The two selections are different types, so each is wrapped in the variant to give the
    // conditional expression one common type.
    e.ed().selection = Selection{c.left ? Selection::Cases(Selection::LeftTangent{id(1)})
                                        : Selection::Cases(Selection::RightTangent{id(1)})};
    const glm::vec2 k = Zoomed::screen({0.0f, 0.0f});
    // This move starts the drag at a place unlike any of the offsets. The tangent is taken from
    // the pointer's distance to the key, not from its distance to this starting point.
    e.move(k + glm::vec2(30.0f, 30.0f));
    e.move(k + c.offset);
    const CurveKeyKind& kind = e.keys()[0].kind;
    EXPECT_FLOAT_EQ(c.left ? kind.left_tangent() : kind.right_tangent(), c.tangent) << c.offset.x;
    EXPECT_EQ(count_starting(e.up(k), "From editor Sync"), 1u);
  }
}

// A Sync may retype the dragged key: writing its tangent used to end the program; the drag ends
// without writing or reporting, and the capture is let go.
TEST(CurveInteraction, ATangentDragWhoseKeyIsNoLongerCubicEnds) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::cubic(0.0f, 0.0f))})});
  e.ed().selection = Selection{Selection::RightTangent{id(1)}};
  const glm::vec2 k = Zoomed::screen({0.0f, 0.0f});
  e.move(k + glm::vec2(30.0f, 0.0f));
  // The new curve keeps the key's id, so the selection still finds the key, but a linear key has
  // no tangent to write. The next move is where the drag notices this.
  e.request(M::Sync{{make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::linear())})}});
  EXPECT_EQ(count_starting(e.move(k + glm::vec2(20.0f, 10.0f)), "From editor Sync"), 0u);
  EXPECT_EQ(e.keys()[0].kind, CurveKeyKind::linear());
  EXPECT_FALSE(e.ed().operation_context);
  EXPECT_TRUE(e.ui.captured_node.is_none());
  EXPECT_EQ(count_starting(e.up(k), "From editor Sync"), 0u);
}

TEST(CurveInteraction, ABoxSelectsTheKeysWithinItsEdges) {
  // Key 1 lies on a corner of the box, key 2 on its right edge, and key 3 is 0.01 past that edge,
  // a tenth of a pixel at this zoom.
  Zoomed e({make_curve(1, {key(1, 1.0f, 1.0f), key(2, 3.0f, 0.0f), key(3, 3.01f, 0.0f)})});
  const glm::vec2 from = Zoomed::screen({1.0f, -1.0f});
  const glm::vec2 to = Zoomed::screen({3.0f, 1.0f});
  e.down(from);
  e.move(from);
  e.move(to);
  // The pointer looks into the running operation, so the box is checked before the release ends
  // it. Its corners are in curve space, already ordered into min and max.
  const auto* box = e.ed().operation_context->as<OperationContext::BoxSelection>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->min, glm::vec2(1.0f, -1.0f));
  EXPECT_EQ(box->max, glm::vec2(3.0f, 1.0f));
  e.up(to);
  EXPECT_EQ(e.selected(), (std::vector<u32>{1, 2}));
  // A box that catches nothing leaves the selection as it was (none, since a box starts from none).
  e.down({11.0f, 21.0f});
  e.move({11.0f, 21.0f});
  e.move({15.0f, 25.0f});
  // An empty box ends silently: the release produces no line at all, not even a request to the
  // editor itself.
  EXPECT_EQ(e.up({15.0f, 25.0f}).size(), 0u);
  EXPECT_FALSE(e.ed().selection);
}

TEST(CurveInteraction, TheWheelZoomsAboutTheCentreByModifier) {
  struct Case {
    bool shift;
    bool control;
    f32 amount;
    glm::vec2 zoom;
  };
  // From a zoom of (10, 20) a step multiplies by 1.1, or by 0.9 for a negative amount. Only the
  // sign counts: -3 gives one step, and 0 counts as up. Shift limits the step to x and Ctrl to y;
  // with both held, Shift wins.
  const Case cases[] = {
      {false, false, 1.0f, {11.0f, 22.0f}}, {true, false, 1.0f, {11.0f, 20.0f}},
      {false, true, 1.0f, {10.0f, 22.0f}},  {true, true, 1.0f, {11.0f, 20.0f}},
      {false, false, 0.0f, {11.0f, 22.0f}}, {false, false, -3.0f, {9.0f, 18.0f}},
  };
  for (const Case& c : cases) {
    EditorUi e;
    e.request(M::Zoom{{10.0f, 20.0f}});
    e.ui.keyboard_modifiers.shift = c.shift;
    e.ui.keyboard_modifiers.control = c.control;
    // The message is posted and polled by hand so that its handled flag can be checked; draining
    // then runs the zoom request that it caused.
    e.ui.post(e.h, WidgetMessage(WidgetMessage::MouseWheel{{50.0f, 50.0f}, c.amount}));
    const std::optional<UiMessage> wheel = e.ui.poll_message();
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->handled());
    const Lines lines = e.drain();
    ASSERT_FALSE(lines.empty());
    const glm::vec2 z = e.ed().curve_transform.scale();
    EXPECT_FLOAT_EQ(z.x, c.zoom.x) << c.shift << c.control << c.amount;
    EXPECT_FLOAT_EQ(z.y, c.zoom.y) << c.shift << c.control << c.amount;
    // The pointer at (50, 50) is not the fixed point of the zoom, so the view position must not
    // change.
    EXPECT_EQ(e.ed().curve_transform.position(), glm::vec2(0.0f));
  }
}

// About 930 Shift+wheel-up steps used to overflow the zoom to infinity for good; the overflowing
// request is refused and one step down still zooms out.
TEST(CurveInteraction, WheelingFarPastTheLimitsKeepsTheViewFinite) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 1.0f)})});
  e.ui.keyboard_modifiers.shift = true;
  // Starting at 1, the factor 1.1 passes the largest f32 after about 930 steps, so the last 70 or
  // so requests are the ones refused and the scale stays at its last finite value.
  for (int step = 0; step < 1000; ++step) e.input(WidgetMessage(WidgetMessage::MouseWheel{{}, 1.0f}));
  const f32 x = e.ed().curve_transform.scale().x;
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_GT(x, 1e38f);
  e.input(WidgetMessage(WidgetMessage::MouseWheel{{}, -1.0f}));
  EXPECT_FLOAT_EQ(e.ed().curve_transform.scale().x, x * 0.9f);
  // The frame comes first so that the conversion below is done with the huge scale applied.
  e.frame();
  EXPECT_TRUE(std::isfinite(e.ed().screen_to_curve_space({50.0f, 50.0f}).x));
}

TEST(CurveInteraction, AMiddleDragPansTheView) {
  Zoomed e({}, 20.0f);
  e.down({50.0f, 50.0f}, MouseButton::middle());
  EXPECT_EQ(e.ui.captured_node, Handle<UiNode>(e.h));
  // At zoom 20 ten pixels are 0.5 in curve space. The view moves against the pointer in x, and the
  // downward move becomes +0.5 in y because the axis is flipped.
  const Lines lines = e.move({60.0f, 60.0f}, false);
  EXPECT_EQ(lines.front(), "To editor ViewPosition([-0.5, 0.5])");
  EXPECT_EQ(e.ed().curve_transform.position(), glm::vec2(-0.5f, 0.5f));
  e.up({60.0f, 60.0f}, MouseButton::middle());
  EXPECT_TRUE(e.ui.captured_node.is_none());
}

TEST(CurveInteraction, FAndDeleteActOnRelease) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 10.0f, 5.0f)})});
  e.ed().selection = Selection::single_key(id(1));
  // The key presses must produce nothing; acting on them too would delete or fit twice.
  EXPECT_TRUE(e.input(WidgetMessage(WidgetMessage::KeyDown{KeyCode::Delete})).empty());
  EXPECT_TRUE(e.input(WidgetMessage(WidgetMessage::KeyDown{KeyCode::KeyF})).empty());
  const Lines removed = e.input(WidgetMessage(WidgetMessage::KeyUp{KeyCode::Delete}));
  EXPECT_EQ(count_starting(removed, "From editor Sync"), 1u);
  EXPECT_EQ(e.keys().size(), 1u);
  // Only the key at (10, 5) is left, so the area to fit has no size. The expected zoom is the 200
  // x 100 editor over an extent of 0.001 on each axis, as f32 prints it.
  const Lines fitted = e.input(WidgetMessage(WidgetMessage::KeyUp{KeyCode::KeyF}));
  EXPECT_EQ(count_starting(fitted, "To editor Zoom([199999.984375, 99999.9921875])"), 1u);
  EXPECT_TRUE(e.input(WidgetMessage(WidgetMessage::KeyUp{KeyCode::KeyG})).empty());
}

TEST(CurveInteraction, TheCursorShowsAGrabOverKeysAndWhileDragging) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f)})});
  const glm::vec2 k = Zoomed::screen({0.0f, 0.0f});
  e.move(k, false);
  EXPECT_EQ(e.ed().widget.cursor.get(), CursorIcon::Grab);
  e.move({15.0f, 25.0f}, false);
  EXPECT_EQ(e.ed().widget.cursor.get(), std::nullopt);
  // The drag starts from an empty spot with the key selected directly, so Grabbing comes from the
  // running drag and not from a key under the pointer.
  e.ed().selection = Selection::single_key(id(1));
  e.move({15.0f, 25.0f});
  e.move({16.0f, 25.0f});
  EXPECT_EQ(e.ed().widget.cursor.get(), CursorIcon::Grabbing);
}

TEST(CurveInteraction, MenuClicksAndFieldValuesBecomeRequests) {
  Zoomed e({make_curve(1, {key(1, 0.0f, 0.0f)})});
  e.ed().selection = Selection::single_key(id(1));
  const curve::ContextMenu& m = e.menu();
  // Returns the first line that the click causes, or an empty string if it causes none, which is
  // what the entries that only open or hold other things must give.
  const auto click = [&](Handle<UiNode> item) {
    e.ui.post(item, MenuItemMessage(MenuItemMessage::Click{}));
    Lines lines = e.drain();
    return lines.empty() ? std::string() : lines.front();
  };
  EXPECT_EQ(click(m.make_cubic), "To editor ChangeSelectedKeysKind(Cubic { left_tangent: 0.0, right_tangent: 0.0 })");
  EXPECT_EQ(e.keys()[0].kind, CurveKeyKind::cubic(0.0f, 0.0f));
  EXPECT_EQ(click(m.make_constant), "To editor ChangeSelectedKeysKind(Constant)");
  EXPECT_EQ(click(m.make_linear), "To editor ChangeSelectedKeysKind(Linear)");
  EXPECT_EQ(click(m.zoom_to_fit), "To editor ZoomToFit { after_layout: false }");
  EXPECT_EQ(click(m.copy_keys), "To editor CopySelection");
  EXPECT_EQ(click(m.paste_keys), "To editor PasteSelection");
  EXPECT_TRUE(click(m.add_key).starts_with("To editor AddKey("));
  EXPECT_EQ(click(m.remove), "To editor RemoveSelection");
  EXPECT_EQ(click(m.key), "");
  EXPECT_EQ(click(m.key_properties), "");

  EditorUi f({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 0.0f)})});
  f.ed().selection = Selection{Selection::Keys{{id(1), id(2)}}};
  using Field = NumericUpDownMessage<f32>;
  // The field's own message is the first line of the drain, so the request it turns into is read
  // at index 1. One value goes to both selected keys.
  f.ui.post(f.menu().key_value, Field(Field::Value{7.0f}));
  EXPECT_EQ(f.drain().at(1), "To editor ChangeSelectedKeysValue(7.0)");
  EXPECT_EQ(f.keys()[0].position.y, 7.0f);
  EXPECT_EQ(f.keys()[1].position.y, 7.0f);
  f.ui.post(f.menu().key_location, Field(Field::Value{3.0f}));
  EXPECT_EQ(f.drain().at(1), "To editor ChangeSelectedKeysLocation(3.0)");
  // Values the editor pushed itself come back handled and are not taken.
  f.ui.send_message(UiMessage::from_widget(f.menu().key_value, Field(Field::Value{9.0f})).with_handled(true));
  // The one line is the field's message itself; a second would mean that the editor had answered
  // its own update with a new request.
  EXPECT_EQ(f.drain().size(), 1u);
}

}  // namespace
}  // namespace torvu::curve_test
