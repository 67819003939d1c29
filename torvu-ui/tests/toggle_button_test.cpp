/*
 * Sends mouse input and requests to a toggle button and checks its state, its messages and the
 * look of its decorator. A press on the decorator bubbles up to the button, and the release that
 * ends this press leads to a Toggled request; handling it flips is_toggled, selects the decorator
 * and sends an answer. The fixture adds a second widget that can hold the mouse capture instead,
 * and drains the queue so that tests count only their own messages.
 */
#include "torvu-ui/toggle_button.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

struct ToggleFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> toggle;
  Handle<UiNode> other;

  explicit ToggleFixture(bool toggled = false) {
    toggle = ToggleButtonBuilder(WidgetBuilder().with_width(40.0f).with_height(20.0f)).with_toggled(toggled).build(BuildContext(ui));
    other = controls_test::sized(ui, {5.0f, 5.0f});
    ui_test::link(ui, toggle, ui.root_canvas);
    ui_test::link(ui, other, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const ToggleButton& get() const { return *ui.try_get_of<ToggleButton>(toggle); }
  bool decorator_selected() const { return ui.try_get_of<Decorator>(get().decorator)->is_selected.get(); }
};

TEST(ToggleButton, AReleaseThatEndsItsOwnPressToggles) {
  struct Case {
    const char* name;
    bool press_on_toggle;
    bool someone_else_captures;
    MouseButton::Kind button;
    bool toggles;
  };
  // A release toggles only after a press on the button itself. Without one it is ignored, whether
  // nobody holds the capture or another widget does. The middle button works like the left one.
  const Case cases[] = {
      {"press and release", true, false, MouseButton::Kind::Left, true},
      {"middle button", true, false, MouseButton::Kind::Middle, true},
      {"press elsewhere, nothing captured", false, false, MouseButton::Kind::Left, false},
      {"press elsewhere, captured there", false, true, MouseButton::Kind::Left, false},
  };
  for (const Case& c : cases) {
    ToggleFixture t;
    if (c.someone_else_captures) t.ui.captured_node = t.other;
    if (c.press_on_toggle) t.ui.post(t.get().decorator, WidgetMessage(WidgetMessage::MouseDown{{}, c.button}));
    // Requests going to the button are not input.
    t.ui.send(t.toggle, WidgetMessage(WidgetMessage::MouseUp{{}, c.button}));
    t.ui.post(t.toggle, WidgetMessage(WidgetMessage::MouseUp{{}, c.button}));
    const std::vector<std::string> seen = controls_test::drain_of<ToggleButtonMessage>(t.ui);
    EXPECT_EQ(t.get().is_toggled, c.toggles) << c.name;
    EXPECT_EQ(t.decorator_selected(), c.toggles) << c.name;
    EXPECT_EQ(seen.size(), c.toggles ? 2u : 0u) << c.name;  // the request and its answer
  }
}

TEST(ToggleButton, RedundantRequestsDoNothingContentIsReplaced) {
  ToggleFixture t(true);
  EXPECT_TRUE(t.decorator_selected());
  t.ui.send(t.toggle, ToggleButtonMessage(ToggleButtonMessage::Toggled{true}));
  // The one message is the request itself; the state was already true, so no answer follows.
  EXPECT_EQ(ui_test::drain(t.ui).size(), 1u);

  const Handle<UiNode> first = controls_test::sized(t.ui, {3.0f, 3.0f});
  const Handle<UiNode> second = controls_test::sized(t.ui, {3.0f, 3.0f});
  t.ui.send(t.toggle, ToggleButtonMessage(ToggleButtonMessage::Content{first}));
  ui_test::drain(t.ui);
  EXPECT_EQ(t.ui.node(first).parent(), t.get().decorator);
  t.ui.send(t.toggle, ToggleButtonMessage(ToggleButtonMessage::Content{second}));
  ui_test::drain(t.ui);
  // The old content is removed from the interface when it is replaced, not just unlinked from the
  // decorator.
  EXPECT_EQ(t.ui.try_get(first), nullptr);
  EXPECT_EQ(t.get().content, second);

  ToggleButton source = t.get();
  Visitor writer;
  ASSERT_TRUE(source.visit("Toggle", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ToggleButton read;
  ASSERT_TRUE(read.visit("Toggle", reader).has_value());
  EXPECT_TRUE(read.is_toggled);
  // Handles are saved as they are, so the reader, with no interface behind it, must get equal
  // ones.
  EXPECT_EQ(read.content, second);
  EXPECT_EQ(read.decorator, source.decorator);
}

}  // namespace
}  // namespace torvu
