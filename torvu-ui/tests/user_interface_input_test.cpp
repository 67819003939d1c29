// Window input: focus, double clicks, drag and drop, keys and the raw-input pass.
#include <gtest/gtest.h>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;

// Two 40x40 probes sit on a 200x100 screen: `left` covers x 0 to 40 and may be dragged, `right`
// covers x 100 to 140 and takes drops. Hence (10, 10) hits `left`, (110, 10) hits `right` and
// (150, 80) hits neither.
class Input : public ::testing::Test {
 protected:
  UserInterface ui{glm::vec2(200.0f, 100.0f)};
  Handle<UiNode> left, right;

  Handle<UiNode> at(glm::vec2 position, WidgetBuilder builder = WidgetBuilder()) {
    return add_probe(ui, std::move(builder).with_desired_local_position(position).with_width(40.0f).with_height(40.0f));
  }
  void SetUp() override {
    left = at({0.0f, 0.0f}, WidgetBuilder().with_allow_drag(true));
    right = at({100.0f, 0.0f}, WidgetBuilder().with_allow_drop(true));
    // Picking needs laid-out widgets, so one update runs before the first event. The drain then
    // discards what the setup posted, so that a test sees just the messages of its own events.
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  // Feeds one event through the user interface and returns the texts of the messages it caused, in
  // the order they were polled. The queue is empty afterwards, so results of successive calls
  // don't mix.
  std::vector<std::string> act(const UiInputEvent& event) {
    ui.process_os_event(event);
    return ui_test::drain(ui);
  }
  std::vector<std::string> move(glm::vec2 p) { return act(UiInputEvent::CursorMoved{p}); }
  // The event carries no position: the press lands wherever the last `move` left the cursor.
  std::vector<std::string> press(ButtonState state = ButtonState::Pressed) {
    return act(UiInputEvent::MouseInput{MouseButton::left(), state});
  }
};

TEST_F(Input, MoveEntersAndLeavesAndPressMovesFocus) {
  EXPECT_EQ(move({10.0f, 10.0f}),
            (std::vector<std::string>{fmt::format("From {} MouseEnter", left),
                                      fmt::format("From {} MouseMove {{ pos: [10.0, 10.0], state: MouseState {{ left: "
                                                  "Released, right: Released, middle: Released }} }}",
                                                  left)}));
  const std::vector<std::string> pressed = press();
  // The focus starts on the root canvas, so the first press has to take it from there before
  // `left` gets it.
  EXPECT_EQ(pressed.at(0), fmt::format("From {} Unfocus", ui.root_canvas));
  EXPECT_EQ(pressed.at(1), fmt::format("From {} Focus", left));
  EXPECT_EQ(pressed.at(2), fmt::format("From {} MouseDown {{ pos: [10.0, 10.0], button: Left }}", left));
  EXPECT_EQ(ui.keyboard_focus_node, left);
  press(ButtonState::Released);
  const std::vector<std::string> moved = move({150.0f, 80.0f});
  EXPECT_EQ(moved.at(0), fmt::format("From {} MouseLeave", left));
  // A press on empty space moves the focus to nothing: no MouseDown.
  EXPECT_EQ(press(), (std::vector<std::string>{fmt::format("From {} Unfocus", left)}));
  EXPECT_TRUE(ui.keyboard_focus_node.is_none());
  // Releasing over nothing posts nothing.
  EXPECT_TRUE(press(ButtonState::Released).empty());
}

TEST_F(Input, SecondPressWithinTheTimeSliceIsADoubleClickAndTheThirdStartsAnew) {
  move({10.0f, 10.0f});
  const auto count_double = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("DoubleClick") != std::string::npos; });
  };
  EXPECT_EQ(count_double(press()), 0);
  press(ButtonState::Released);
  // No update ran between the two presses, so no time has been counted down.
  EXPECT_EQ(count_double(press()), 1);
  press(ButtonState::Released);
  // The double click used up the count: this third press is a first one again, although still no
  // time has passed.
  EXPECT_EQ(count_double(press()), 0);
  press(ButtonState::Released);
  // Past the time slice (counted down by the update) the next press starts a new count.
  ui.update(ui.screen_size, 1.0f);
  ui_test::drain(ui);
  EXPECT_EQ(count_double(press()), 0);
  press(ButtonState::Released);
  // Moving onto another widget resets every count.
  move({110.0f, 10.0f});
  // This is the second press since the update and no time has passed, so just the change of widget
  // keeps it from being a double click.
  EXPECT_EQ(count_double(press()), 0);
}

TEST_F(Input, DragStartsStrictlyPastFivePixelsAndDropsOnTheNearestTarget) {
  move({10.0f, 10.0f});
  press();
  // The press merely remembers the candidate; dragging begins with a later move.
  EXPECT_TRUE(ui.drag_context.drag_node == left);
  // From the press at x = 10 this is exactly 5 pixels, which is not enough.
  move({15.0f, 10.0f});
  EXPECT_FALSE(ui.drag_context.is_dragging);
  // The distance counts from the press and not from the previous move: 15.1 - 10 = 5.1 is past the
  // limit, while the step itself is 0.1.
  const std::vector<std::string> started = move({15.1f, 10.0f});
  ASSERT_TRUE(ui.drag_context.is_dragging);
  EXPECT_NE(std::find(started.begin(), started.end(), fmt::format("From {} DragStarted({})", left, left)), started.end());
  const Handle<UiNode> preview = ui.drag_context.drag_preview;
  ASSERT_TRUE(ui.is_valid_handle(preview));
  EXPECT_EQ(ui.node(preview).widget().opacity.get(), 0.5f);
  // The preview must not be picked itself, or it could hide the drop target beneath the cursor.
  EXPECT_FALSE(ui.node(preview).widget().hit_test_visibility.get());
  EXPECT_EQ(ui.cursor_icon, CursorIcon::Crosshair);

  // The preview is a new node and needs a layout of its own. Draining here leaves `over` with just
  // the messages of the next move.
  ui.update(ui.screen_size, 0.0f);
  ui_test::drain(ui);
  const std::vector<std::string> over = move({110.0f, 10.0f});
  EXPECT_NE(std::find(over.begin(), over.end(), fmt::format("From {} DragOver({})", right, left)), over.end());
  const std::vector<std::string> dropped = press(ButtonState::Released);
  // The drop target sends the message and the dragged node is its payload.
  EXPECT_NE(std::find(dropped.begin(), dropped.end(), fmt::format("From {} Drop({})", right, left)), dropped.end());
  EXPECT_FALSE(ui.drag_context.is_dragging);
  EXPECT_FALSE(ui.is_valid_handle(preview));
}

TEST_F(Input, KeysGoToAVisibleFocusOnly) {
  // Setting the field directly posts no Focus or Unfocus, so the lists below hold key messages
  // alone.
  ui.keyboard_focus_node = left;
  EXPECT_EQ(act(UiInputEvent::KeyboardInput{KeyCode::KeyA, ButtonState::Pressed, "a"}),
            (std::vector<std::string>{fmt::format("From {} KeyDown(KeyA)", left), fmt::format("From {} Text(\"a\")", left)}));
  // An empty text yields no Text message, just the KeyDown.
  EXPECT_EQ(act(UiInputEvent::KeyboardInput{KeyCode::Enter, ButtonState::Pressed, ""}),
            (std::vector<std::string>{fmt::format("From {} KeyDown(Enter)", left)}));
  ui.send(left, WidgetMessage(WidgetMessage::Visibility{false}));
  ui_test::drain(ui);
  // The key test depends on the computed visibility, which the update refreshes after the request
  // has been applied.
  ui.update(ui.screen_size, 0.0f);
  EXPECT_TRUE(act(UiInputEvent::KeyboardInput{KeyCode::KeyA, ButtonState::Released, ""}).empty());
  // Modifiers are recorded in the user interface itself, so they change even while the focused
  // widget is hidden.
  act(UiInputEvent::KeyboardModifiersChanged{KeyboardModifiers{false, true, false, false}});
  EXPECT_TRUE(ui.keyboard_modifiers.shift);
}

// Counts raw events; registers a second widget for them while the pass runs.
class RawListener final : public ControlOf<RawListener> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0b2e6f1a-8c4d-4e3f-9a7b-5c6d7e8f9012");
  Widget widget;
  int events = 0;
  // While this is none, the listener just counts; otherwise it registers this handle on every
  // event it gets.
  Handle<UiNode> recruit;
  RawListener() = default;
  explicit RawListener(Widget w) : widget(std::move(w)) {}
  void handle_os_event(Handle<UiNode>, UserInterface& ui, const UiInputEvent&) override {
    ++events;
    // This inserts into the very set the running pass was started from, so the pass has to walk a
    // snapshot rather than the live set.
    if (recruit.is_some()) ui.methods_registry.handle_os_event.insert(recruit);
  }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(RawListener, "torvu_ui::test::RawListener", "torvu-ui", TORVU_FIELD(widget))
};

TEST_F(Input, RawInputPassSkipsDeadWidgetsAndDropsRegistrationsMadeDuringIt) {
  RawListener listener(WidgetBuilder().with_handle_os_events(true).build(BuildContext(ui)));
  // Must be set before the listener is moved into its node on the next line.
  listener.recruit = right;
  const Handle<UiNode> h = ui.add_node(UiNode(std::move(listener)));
  // No node lives under this handle; the pass has to skip it without failing.
  ui.methods_registry.handle_os_event.insert(Handle<UiNode>(90, 1));
  act(UiInputEvent::MouseWheel{0.0f, 1.0f});
  EXPECT_EQ(ui.node(h).cast<RawListener>()->events, 1);
  // `right` was inserted during the pass, and such an insertion does not outlast it.
  EXPECT_FALSE(ui.methods_registry.handle_os_event.contains(right));
  // A listener of the walked snapshot stays, alive or not.
  EXPECT_TRUE(ui.methods_registry.handle_os_event.contains(Handle<UiNode>(90, 1)));
  // The removed window's previously picked handle is passed over on the next move.
  move({10.0f, 10.0f});
  // `left` is still the picked node when it goes, so the next move starts with a dead handle as
  // its previous pick.
  ui.remove_node(left);
  move({110.0f, 10.0f});
  EXPECT_EQ(ui.picked_node, right);
}

}  // namespace
}  // namespace torvu
