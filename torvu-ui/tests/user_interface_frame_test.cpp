// The per-frame update: retained drawing, the merged buffer, per-frame updates, tooltips and
// the cursor, and an interface whose drawing is off.
#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::link;
using ui_test::probe;

// Removes its victim in its update: of two that name each other, the second finds its node gone.
class Remover final : public ControlOf<Remover> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("9a6f0d5e-3c1b-4a8e-b2f7-6d4c2e1a0b93");
  Widget widget;
  Handle<UiNode> victim;
  Remover() = default;
  explicit Remover(Widget w) : widget(std::move(w)) {}
  void update(f32, UserInterface& ui) override {
    if (ui.is_valid_handle(victim)) ui.remove_node(victim);
  }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(Remover, "torvu_ui::test::Remover", "torvu-ui", TORVU_FIELD(widget))
};

class Frame : public ::testing::Test {
 protected:
  UserInterface ui{glm::vec2(200.0f, 100.0f)};

  Handle<UiNode> box(glm::vec2 position, glm::vec2 size, WidgetBuilder builder = WidgetBuilder()) {
    return add_probe(ui, std::move(builder).with_desired_local_position(position).with_width(size.x).with_height(size.y));
  }
  // A canvas of the given size: its children stand at their desired positions.
  Handle<UiNode> panel(glm::vec2 position, glm::vec2 size, WidgetBuilder builder = WidgetBuilder()) {
    return CanvasBuilder(std::move(builder).with_desired_local_position(position).with_width(size.x).with_height(size.y))
        .build(BuildContext(ui));
  }
  void frame(f32 dt = 0.016f) {
    ui_test::drain(ui);
    ui.update(ui.screen_size, dt);
    ui_test::drain(ui);
  }
};

TEST_F(Frame, UnchangedFrameRedrawsNothingAndChangedLeafRedrawsItsPathOnly) {
  const Handle<UiNode> parent = panel({0.0f, 0.0f}, {100.0f, 100.0f});
  const Handle<UiNode> left = box({0.0f, 0.0f}, {10.0f, 10.0f});
  const Handle<UiNode> right = box({20.0f, 0.0f}, {10.0f, 10.0f});
  link(ui, left, parent);
  link(ui, right, parent);
  frame();
  const std::string first = ui.render_data().dump();
  frame();
  EXPECT_EQ(ui.render_data().dump(), first);
  EXPECT_EQ(probe(ui, left).draw_calls, 1);

  ui.send(left, WidgetMessage(WidgetMessage::Background{StyledProperty<Brush>(Brush::solid(Color{1, 2, 3, 255}))}));
  frame();
  EXPECT_EQ(probe(ui, left).draw_calls, 2);
  EXPECT_EQ(probe(ui, right).draw_calls, 1);
  EXPECT_NE(ui.render_data().dump(), first);
}

TEST_F(Frame, MergedBufferIsTheCachesInTreeOrderWithDrawOnTopLast) {
  const Handle<UiNode> first = panel({0.0f, 0.0f}, {10.0f, 10.0f});
  const Handle<UiNode> on_top = box({1.0f, 1.0f}, {4.0f, 4.0f}, WidgetBuilder().with_draw_on_top(true));
  const Handle<UiNode> second = box({30.0f, 0.0f}, {10.0f, 10.0f});
  link(ui, on_top, first);
  (void)second;
  frame();
  const RenderData& data = ui.render_data();
  ASSERT_EQ(data.command_buffer.size(), 2u);
  // Vertices are local; the command's transform places them: the on-top child comes last.
  EXPECT_EQ(data.command_buffer[0].transform[2][0], 30.0f);
  EXPECT_EQ(data.command_buffer[1].transform[2][0], 1.0f);
  EXPECT_EQ(data.command_buffer[1].triangles.start, 2u);
  EXPECT_EQ(data.triangle_buffer[2][0], 4u);
}

// Widgets redrawn one after another keep buffers of their own drawing's size, not the whole frame's:
// with every widget holding a frame's worth, memory grew with the widget count times the frame.
TEST_F(Frame, RedrawnWidgetsKeepBuffersOfTheirOwnSize) {
  std::vector<Handle<UiNode>> boxes;
  for (int i = 0; i < 60; ++i)
    boxes.push_back(box({static_cast<f32>(i % 20) * 10.0f, static_cast<f32>(i / 20) * 10.0f}, {8.0f, 8.0f}));
  frame();
  for (int round = 0; round < 3; ++round)
    for (usize i = 0; i < boxes.size(); ++i) {
      const u8 shade = static_cast<u8>(round * 60 + i);
      const Brush brush = Brush::solid(Color{shade, 2, 3, 255});
      ui.send(boxes[i], WidgetMessage(WidgetMessage::Background{StyledProperty<Brush>(brush)}));
      frame();
    }
  const usize frame_vertices = ui.render_data().vertex_buffer.size();
  ASSERT_GE(frame_vertices, 4 * boxes.size());
  usize held = 0;
  for (const Handle<UiNode> b : boxes) {
    const WidgetRenderDataSet& set = ui.node(b).widget().render_data_set;
    held += set.draw_result.vertex_buffer.capacity() + set.post_draw_result.vertex_buffer.capacity();
  }
  EXPECT_LE(held, 2 * frame_vertices) << "a frame has " << frame_vertices << " vertices";
}

TEST_F(Frame, DisabledParentDrawsItsSubtreeAtFortyPercent) {
  const Handle<UiNode> parent = box({0.0f, 0.0f}, {50.0f, 50.0f}, WidgetBuilder().with_enabled(false));
  // (a probe draws itself; its child is centred in it)
  const Handle<UiNode> child = box({0.0f, 0.0f}, {10.0f, 10.0f}, WidgetBuilder().with_opacity(0.9f));
  const Handle<UiNode> sibling = box({60.0f, 0.0f}, {10.0f, 10.0f}, WidgetBuilder().with_opacity(0.9f));
  link(ui, child, parent);
  (void)sibling;
  frame();
  const auto& commands = ui.render_data().command_buffer;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].opacity, 0.4f);
  EXPECT_EQ(commands[1].opacity, 0.4f);
  EXPECT_EQ(commands[2].opacity, 0.9f);
}

TEST_F(Frame, OffScreenAndHiddenWidgetsAreLeftOutOfTheBuffer) {
  const Handle<UiNode> parent = panel({0.0f, 0.0f}, {50.0f, 50.0f});
  const Handle<UiNode> touching = box({50.0f, 0.0f}, {10.0f, 10.0f});
  const Handle<UiNode> hidden = box({0.0f, 0.0f}, {10.0f, 10.0f}, WidgetBuilder().with_visibility(false));
  link(ui, touching, parent);
  link(ui, hidden, parent);
  frame();
  EXPECT_FALSE(ui.is_on_screen(touching));
  EXPECT_TRUE(ui.render_data().command_buffer.empty());
}

TEST_F(Frame, WidgetsRemovedDuringTheUpdatePassAreSkipped) {
  const Handle<UiNode> a = ui.add_node(UiNode(Remover(WidgetBuilder().with_need_update(true).build(BuildContext(ui)))));
  const Handle<UiNode> b = ui.add_node(UiNode(Remover(WidgetBuilder().with_need_update(true).build(BuildContext(ui)))));
  ui.node_mut(a).cast<Remover>()->victim = b;
  ui.node_mut(b).cast<Remover>()->victim = a;
  frame();
  EXPECT_EQ(ui.is_valid_handle(a) + ui.is_valid_handle(b), 1);
  EXPECT_EQ(ui.methods_registry.on_update.size(), 1u);
  frame();
}

TEST_F(Frame, TooltipAppearsAfterTheDelayAndAnotherOwnerRestartsIt) {
  const Handle<UiNode> tip = box({0.0f, 0.0f}, {30.0f, 10.0f}, WidgetBuilder().with_visibility(false));
  const Handle<UiNode> tip2 = box({0.0f, 0.0f}, {30.0f, 10.0f}, WidgetBuilder().with_visibility(false));
  const Handle<UiNode> owner =
      box({10.0f, 10.0f}, {40.0f, 40.0f}, WidgetBuilder().with_tooltip(RcUiNodeHandle(tip, ui.sender())));
  const Handle<UiNode> other =
      box({100.0f, 10.0f}, {40.0f, 40.0f}, WidgetBuilder().with_tooltip(RcUiNodeHandle(tip2, ui.sender())));
  frame();
  ui.process_os_event(UiInputEvent::CursorMoved{{20.0f, 20.0f}});
  ui_test::drain(ui);
  ASSERT_EQ(ui.picked_node, owner);
  frame(0.01f);  // the pending entry starts with the whole delay
  frame(0.5f);
  EXPECT_FALSE(ui.node(tip).widget().visibility.get());
  ui.update(ui.screen_size, 0.1f);
  const std::vector<std::string> shown = ui_test::drain(ui);
  EXPECT_TRUE(ui.node(tip).widget().visibility.get());
  EXPECT_EQ(shown.at(0), fmt::format("To {} Visibility(true)", tip));
  EXPECT_EQ(shown.at(1), fmt::format("To {} Topmost", tip));
  EXPECT_EQ(shown.at(2), fmt::format("To {} DesiredPosition([20.0, 36.0])", tip));
  EXPECT_EQ(shown.at(3), fmt::format("To {} AdjustPositionToFit", tip));

  ui.process_os_event(UiInputEvent::CursorMoved{{110.0f, 20.0f}});
  ui_test::drain(ui);
  ASSERT_EQ(ui.picked_node, other);
  frame(0.01f);
  EXPECT_FALSE(ui.node(tip).widget().visibility.get());
  ASSERT_TRUE(ui.active_tooltip);
  EXPECT_FALSE(ui.active_tooltip->shown);
}

TEST_F(Frame, CursorDuringADragFollowsTheDropTargets) {
  const Handle<UiNode> target = panel({0.0f, 0.0f}, {100.0f, 100.0f}, WidgetBuilder().with_allow_drop(true));
  const Handle<UiNode> inner = box({0.0f, 0.0f}, {50.0f, 50.0f});
  link(ui, inner, target);
  frame();
  ui.picked_node = inner;
  ui.drag_context.is_dragging = true;
  ui.drag_context.drag_node = Handle<UiNode>(99, 1);
  frame();
  EXPECT_EQ(ui.cursor_icon, CursorIcon::Crosshair);
  ui.node_mut(target).widget_mut().allow_drop.get_mut() = false;
  frame();
  EXPECT_EQ(ui.cursor_icon, CursorIcon::NoDrop);
}

TEST_F(Frame, VisualDebugOutlinesTheFocusWhenNothingIsPicked) {
  box({0.0f, 0.0f}, {10.0f, 10.0f});
  frame();
  const usize plain = ui.render_data().command_buffer.size();
  ui.visual_debug = true;
  frame();
  ASSERT_EQ(ui.render_data().command_buffer.size(), plain + 1);
  EXPECT_EQ(ui.render_data().command_buffer.back().brush, Brush::solid(Color{0, 255, 0, 255}));
}

// One interface drawn and one not, built and driven alike: a button (text inside), a probe and a
// text that changes. The undrawn one must lay out, route and react exactly as the drawn one, clicks
// included (picking hits drawn shapes, so it draws changed widgets when the pointer needs them).
struct DrawSwitchScene {
  UserInterface ui{glm::vec2(320.0f, 200.0f)};
  Handle<UiNode> button, label, probe;

  DrawSwitchScene() {
    BuildContext ctx(ui);
    button = ButtonBuilder(WidgetBuilder().with_width(100.0f).with_height(30.0f).with_desired_local_position({10.0f, 10.0f}))
                 .with_text("Ready")
                 .build(ctx);
    label = TextBuilder(WidgetBuilder().with_desired_local_position({10.0f, 60.0f})).with_text("Round 1").build(ctx);
    probe = add_probe(ui, WidgetBuilder().with_desired_local_position({150.0f, 10.0f}).with_need_update(true),
                      glm::vec2(40.0f, 20.0f));
  }
  // The step each frame gets: a changed text, a resize, a click on the button, then a quiet frame.
  std::vector<std::string> step(int index) {
    switch (index % 4) {
      case 0: ui.send(label, TextMessage(TextMessage::Text{fmt::format("Round {} of 12", index + 2)})); break;
      case 1: ui.send(probe, WidgetMessage(WidgetMessage::Width{40.0f + static_cast<f32>(index)})); break;
      case 2:
        ui.process_os_event(UiInputEvent::CursorMoved{{40.0f, 20.0f}});
        ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
        ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
        break;
      default: break;
    }
    std::vector<std::string> seen = ui_test::drain(ui);
    ui.update(ui.screen_size, 0.016f);
    for (std::string& line : ui_test::drain(ui)) seen.push_back(std::move(line));
    return seen;
  }
  // Every node's place, size and clip after the frame.
  std::string layout() const {
    std::string out;
    for (auto [handle, node] : ui.nodes().iter_with_handles()) {
      const Widget& w = node.widget();
      const Rect<f32> b = w.screen_bounds();
      out += fmt::format("{} at ({},{}) size ({},{}) screen ({},{},{},{}) clip ({},{},{},{}) visible {}\n", handle,
                         w.actual_local_position.x, w.actual_local_position.y, w.actual_local_size.x,
                         w.actual_local_size.y, b.x(), b.y(), b.w(), b.h(), w.clip_bounds.x(), w.clip_bounds.y(),
                         w.clip_bounds.w(), w.clip_bounds.h(), w.global_visibility);
    }
    return out;
  }
};

TEST(UserInterfaceDrawSwitch, AnUndrawnInterfaceBuildsNoDrawingButLaysOutAndReactsAlike) {
  DrawSwitchScene drawn, undrawn;
  EXPECT_TRUE(undrawn.ui.drawing_enabled());
  undrawn.ui.set_drawing_enabled(false);
  EXPECT_FALSE(undrawn.ui.drawing_enabled());

  usize clicks = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(fmt::format("frame {}", i));
    const std::vector<std::string> messages = drawn.step(i);
    EXPECT_EQ(undrawn.step(i), messages);
    clicks += std::ranges::count_if(messages, [](const std::string& m) { return m.ends_with(" Click"); });
    EXPECT_EQ(undrawn.layout(), drawn.layout());
    EXPECT_EQ(undrawn.ui.picked_node, drawn.ui.picked_node);
    EXPECT_EQ(probe(undrawn.ui, undrawn.probe).updates, probe(drawn.ui, drawn.probe).updates);
    EXPECT_FALSE(drawn.ui.render_data().is_empty());
    EXPECT_TRUE(undrawn.ui.render_data().is_empty());
    // Nothing is drawn until pointer input needs the shapes to pick by (the first click, frame 2).
    if (i < 2) {
      EXPECT_EQ(probe(undrawn.ui, undrawn.probe).draw_calls, 0);
    }
  }
  EXPECT_LT(probe(undrawn.ui, undrawn.probe).draw_calls, probe(drawn.ui, drawn.probe).draw_calls);
  EXPECT_EQ(clicks, 2u) << "the button reports a click in each of the two clicking frames";
}

// Drawn again, the interface draws what one that was drawn all along draws, whether its widgets
// changed while it was off or not; and turned off after drawing, it drops the frame's buffer.
TEST(UserInterfaceDrawSwitch, DrawnAgainItDrawsAsOneThatWasAlwaysDrawn) {
  for (const bool drawn_first : {false, true}) {
    SCOPED_TRACE(drawn_first ? "drawn, then off, then on" : "off from the start, then on");
    DrawSwitchScene always, switched;
    if (drawn_first) {
      always.step(0);
      switched.step(0);
      ASSERT_EQ(switched.ui.render_data().dump(), always.ui.render_data().dump());
    }
    switched.ui.set_drawing_enabled(false);
    for (int i = 1; i < 6; ++i) {
      always.step(i);
      switched.step(i);
      EXPECT_TRUE(switched.ui.render_data().is_empty());
    }
    switched.ui.set_drawing_enabled(true);
    for (int i = 6; i < 8; ++i) {
      SCOPED_TRACE(fmt::format("frame {}", i));
      always.step(i);
      switched.step(i);
      EXPECT_FALSE(switched.ui.render_data().is_empty());
      EXPECT_EQ(switched.ui.render_data().dump(), always.ui.render_data().dump());
    }
  }
}

}  // namespace
}  // namespace torvu
