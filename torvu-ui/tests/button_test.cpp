/*
 * Drives a button through the UserInterface message queue and counts the clicks it reports back.
 * ButtonFixture builds and lays out one button, and its press and release only feed input. The
 * effects appear once clicks() or a drain has polled the queue, so tests poll after each step.
 * Held clicks also need ui.update, which advances time. The last tests cover setting requests,
 * content replacement and reading saved data with and without the repeat keys.
 */
#include "torvu-ui/button.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

struct ButtonFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> button;

  explicit ButtonFixture(bool repeat = false, f32 interval = 0.1f) {
    // The button covers x 10 to 110 and y 10 to 30 once the first update has laid it out; the
    // release positions in the tests rely on these numbers. The drain then drops messages from the
    // setup, so later counts start from an empty queue.
    button = ButtonBuilder(WidgetBuilder().with_width(100.0f).with_height(20.0f).with_desired_local_position({10.0f, 10.0f}))
                 .with_text("OK")
                 .with_repeat_clicks_on_hold(repeat)
                 .with_repeat_interval(interval)
                 .build(BuildContext(ui));
    ui_test::link(ui, button, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const Button& get() const { return *ui.try_get_of<Button>(button); }
  // Routes the queue; counts the clicks reported.
  int clicks() {
    int count = 0;
    while (auto m = ui.poll_message()) {
      const ButtonMessage* b = m->data<ButtonMessage>();
      // Adds 0 or 1. Other message types give a null b, which the first test stops at, and a click
      // sent towards the button as a request isn't counted.
      count += b != nullptr && b->as<ButtonMessage::Click>() && m->direction() == MessageDirection::FromWidget;
    }
    return count;
  }
  void press(Handle<UiNode> where) { ui.post(where, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Left})); }
  void release(glm::vec2 cursor, bool handled = false) {
    // The cursor is set both on the UI and in the message, so the two agree on where the release
    // happened. The message is sent from the button even when the cursor lies outside it, as in
    // the moved-out case.
    ui.cursor_position = cursor;
    ui.send_message(UiMessage::from_widget(button, WidgetMessage(WidgetMessage::MouseUp{cursor, MouseButton::Kind::Left}))
                        .with_handled(handled));
  }
};

TEST(Button, AClickIsAReleaseOverTheButtonThatNobodyHandled) {
  struct Case {
    const char* name;
    bool press;
    glm::vec2 release_at;
    bool handled;
    int clicks;
  };
  // The far edge counts as inside: 10 + 100 = 110 and 10 + 20 = 30. A release inside clicks even
  // without a press, so it is the release that decides.
  const Case cases[] = {
      {"press and release inside", true, {50.0f, 20.0f}, false, 1},
      {"release on the far edge", true, {110.0f, 30.0f}, false, 1},
      {"moved out before release", true, {150.0f, 20.0f}, false, 0},
      {"release without a press", false, {50.0f, 20.0f}, false, 1},
      {"release handled inside", true, {50.0f, 20.0f}, true, 0},
  };
  for (const Case& c : cases) {
    ButtonFixture b;
    const Handle<UiNode> decorator = b.get().decorator.get();
    if (c.press) {
      b.press(decorator);
      // Polling here routes the press, which has to happen before the capture can be checked. The
      // press itself reports no click.
      EXPECT_EQ(b.clicks(), 0) << c.name;
      EXPECT_EQ(b.ui.captured_node, decorator) << c.name;  // the pressed node takes the capture
    }
    b.release(c.release_at, c.handled);
    EXPECT_EQ(b.clicks(), c.clicks) << c.name;
    // Capture must be gone after every release, including those that were handled or fell outside
    // and gave no click.
    EXPECT_TRUE(b.ui.captured_node.is_none()) << c.name;
  }
}

TEST(Button, HoldingRepeatsClicksAtTheInterval) {
  {
    ButtonFixture b(true, 0.1f);
    b.press(b.button);
    b.clicks();
    int held = 0;
    // Seven steps of 0.05 make 0.35 seconds, halfway between the third and fourth repeat at 0.1,
    // so small rounding errors don't change the count of 3.
    for (int step = 0; step < 7; ++step) {
      b.ui.update(b.ui.screen_size, 0.05f);
      held += b.clicks();
    }
    EXPECT_EQ(held, 3);
    // The release adds its own click to the repeats and clears the timer, so a further half second
    // yields nothing.
    b.release({50.0f, 20.0f});
    EXPECT_EQ(b.clicks(), 1);
    EXPECT_FALSE(b.get().repeat_timer.has_value());
    b.ui.update(b.ui.screen_size, 0.5f);
    EXPECT_EQ(b.clicks(), 0);
  }
  {
    // A zero interval gives one click per update, however short the step, and must not loop
    // without end inside one update.
    ButtonFixture b(true, 0.0f);
    b.press(b.button);
    b.clicks();
    for (int step = 0; step < 3; ++step) {
      b.ui.update(b.ui.screen_size, 0.001f);
      EXPECT_EQ(b.clicks(), 1);
    }
  }
}

TEST(Button, EnterSpaceAndNumpadEnterClick) {
  const std::pair<KeyCode, int> cases[] = {
      {KeyCode::Enter, 1}, {KeyCode::Space, 1}, {KeyCode::NumpadEnter, 1}, {KeyCode::Escape, 0}, {KeyCode::Tab, 0}};
  for (const auto& [key, clicks] : cases) {
    ButtonFixture b;
    // Key down alone is enough; no key up is sent. Each key gets a new fixture, so no state
    // carries over.
    b.ui.post(b.button, WidgetMessage(WidgetMessage::KeyDown{key}));
    EXPECT_EQ(b.clicks(), clicks) << static_cast<int>(key);
  }
}

TEST(Button, RequestsChangeSettingsAndContent) {
  ButtonFixture b;
  // These equal the fixture's defaults, so just the two requests themselves are drained.
  b.ui.send(b.button, ButtonMessage(ButtonMessage::RepeatInterval{0.1f}));
  b.ui.send(b.button, ButtonMessage(ButtonMessage::RepeatClicksOnHold{false}));
  EXPECT_EQ(controls_test::drain_of<ButtonMessage>(b.ui).size(), 2u);  // no answers
  b.ui.send(b.button, ButtonMessage(ButtonMessage::RepeatInterval{0.25f}));
  b.ui.send(b.button, ButtonMessage(ButtonMessage::RepeatClicksOnHold{true}));
  // Both requests are queued before polling starts, so the replies line up behind the second
  // request instead of alternating.
  EXPECT_EQ(controls_test::drain_of<ButtonMessage>(b.ui),
            (std::vector<std::string>{"To RepeatInterval(0.25)", "To RepeatClicksOnHold(true)",
                                      "From RepeatInterval(0.25)", "From RepeatClicksOnHold(true)"}));

  // The old handle is kept to show that replacing the content removes the old node from the UI.
  // The new node is linked under the decorator, not directly under the button.
  const Handle<UiNode> old_content = b.get().content.get();
  ASSERT_NE(b.ui.try_get_of<Text>(old_content), nullptr);
  const Handle<UiNode> icon = controls_test::sized(b.ui, {8.0f, 8.0f});
  b.ui.send(b.button, ButtonMessage(ButtonMessage::Content{ButtonContent::node(icon)}));
  ui_test::drain(b.ui);
  EXPECT_EQ(b.ui.try_get(old_content), nullptr);
  EXPECT_EQ(b.get().content.get(), icon);
  EXPECT_EQ(b.ui.node(icon).parent(), b.get().decorator.get());
}

TEST(Button, BuiltFromAStyledDecoratorAndReadsBackWithoutRepeatKeys) {
  ButtonFixture b;
  const Decorator* body = b.ui.try_get_of<Decorator>(b.get().decorator.get());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->border.corner_radius.get().name.as_str(), "Button.CornerRadius");
  EXPECT_EQ(body->border.corner_radius.get().get(), 4.0f);
  EXPECT_FALSE(body->border.pad_by_corner_radius.get());
  EXPECT_EQ(body->border.widget.foreground.get().name.as_str(), "Global.Brush.Darker");
  const Text* caption = b.ui.try_get_of<Text>(b.get().content.get());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->formatted_text.horizontal_alignment.get(), HorizontalAlignment::Center);
  // Updates are requested even though this button has repeating switched off.
  EXPECT_TRUE(b.get().widget.need_update);
  EXPECT_TRUE(b.get().widget.accepts_input);

  Button source = b.get();
  source.repeat_interval.replace_and_mark(0.5f);
  source.repeat_timer = 0.2f;
  Visitor writer;
  ASSERT_TRUE(source.visit("Button", writer).has_value());
  {
    // This region holds only the widget, decorator and content, so the repeat keys are absent when
    // it is read. The braces end the region's lifetime before the reader is made.
    auto region = writer.enter_region("Old");
    ASSERT_TRUE(region.has_value());
    ASSERT_TRUE(source.widget.visit("Widget", writer).has_value());
    ASSERT_TRUE(source.decorator.visit("Decorator", writer).has_value());
    ASSERT_TRUE(source.content.visit("Content", writer).has_value());
  }
  Visitor reader = ui_test::reader_of(writer, false);
  Button read;
  ASSERT_TRUE(read.visit("Button", reader).has_value());
  EXPECT_EQ(read.repeat_interval.get(), 0.5f);
  EXPECT_EQ(read.repeat_timer, std::optional<f32>(0.2f));
  EXPECT_EQ(read.decorator.get(), source.decorator.get());
  Button old;
  // Set to 0.3 beforehand so that the check can tell a kept value from a reset one: a missing key
  // must leave the field as it was, and visit must still succeed.
  old.repeat_interval.replace_and_mark(0.3f);
  ASSERT_TRUE(old.visit("Old", reader).has_value());
  EXPECT_EQ(old.repeat_interval.get(), 0.3f);
  EXPECT_EQ(old.content.get(), source.content.get());
}

}  // namespace
}  // namespace torvu
