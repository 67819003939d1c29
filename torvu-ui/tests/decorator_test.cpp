#include "torvu-ui/decorator.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

struct DecoratorFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> decorator;
  Handle<UiNode> child;

  explicit DecoratorFixture(bool selected = false, bool pressable = true) {
    decorator = DecoratorBuilder(BorderBuilder(WidgetBuilder().with_width(50.0f).with_height(20.0f)))
                    .with_selected(selected)
                    .with_pressable(pressable)
                    .build(BuildContext(ui));
    child = controls_test::sized(ui, {10.0f, 10.0f});
    ui_test::link(ui, child, decorator);
    ui_test::link(ui, decorator, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const Decorator& get() const { return *ui.try_get_of<Decorator>(decorator); }
  // The style entry of the brush shown now.
  std::string shown() const { return std::string(ui.node(decorator).widget().background.get().name.as_str()); }
  usize backgrounds_sent() {
    usize count = 0;
    while (auto m = ui.poll_message()) {
      const WidgetMessage* w = m->data<WidgetMessage>();
      count += w != nullptr && w->is<WidgetMessage::Background>();
    }
    return count;
  }
};

enum class DecoratorEvent { Enter, Leave, Down, RightDown, Up, Select, Deselect, Reset };

TEST(Decorator, TheShownBrushFollowsEnterPressReleaseLeaveAndSelection) {
  struct Case {
    bool selected;
    bool pressable;
    std::vector<DecoratorEvent> events;
    const char* shown;
  };
  using enum DecoratorEvent;
  const Case cases[] = {
      {false, true, {}, "Global.Brush.Light"},
      {true, true, {}, "Global.Brush.Bright"},
      {false, true, {Enter}, "Global.Brush.Lighter"},
      {false, true, {Enter, Down}, "Global.Brush.Lightest"},
      {false, true, {Enter, RightDown}, "Global.Brush.Lightest"},
      {false, true, {Enter, Down, Up}, "Global.Brush.Light"},  // not hover, though still inside
      {false, false, {Enter, Down}, "Global.Brush.Lighter"},
      {true, true, {Enter}, "Global.Brush.Bright"},
      {true, true, {Down, Up}, "Global.Brush.Bright"},
      {false, true, {Select, Leave}, "Global.Brush.Bright"},
      {false, true, {Select, Deselect}, "Global.Brush.Light"},
      {true, true, {Enter, Reset}, "Global.Brush.Light"},
  };
  for (const Case& c : cases) {
    DecoratorFixture d(c.selected, c.pressable);
    for (const DecoratorEvent e : c.events) {
      // Input reports reach the decorator from its child as well as from itself.
      const Handle<UiNode> from = e == Down ? d.child : d.decorator;
      switch (e) {
        case Enter: d.ui.post(from, WidgetMessage(WidgetMessage::MouseEnter{})); break;
        case Leave: d.ui.post(from, WidgetMessage(WidgetMessage::MouseLeave{})); break;
        case Down: d.ui.post(from, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Left})); break;
        case RightDown: d.ui.post(from, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Middle})); break;
        case Up: d.ui.post(from, WidgetMessage(WidgetMessage::MouseUp{{}, MouseButton::Kind::Left})); break;
        case Select: d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::Select{true})); break;
        case Deselect: d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::Select{false})); break;
        case Reset: d.ui.send(d.decorator, WidgetMessage(WidgetMessage::ResetVisual{})); break;
      }
      ui_test::drain(d.ui);
    }
    EXPECT_EQ(d.shown(), c.shown) << c.events.size();
  }
}

// Given brushes are kept and the style gives the rest; the background always starts as the shown
// brush, marked as set by the builder (modified and due to sync), whatever the caller put there.
TEST(Decorator, TheBuilderKeepsGivenBrushesAndStartsOnTheShownOne) {
  const auto named = [](const char* name) {
    return StyledProperty<Brush>(Brush::solid(Color(1, 2, 3, 255)), ImmutableString(name));
  };
  struct Case {
    bool selected;
    bool given;
    bool caller_background;
    const char* shown;
    const char* foreground;
  };
  const Case cases[] = {
      {false, false, false, "Global.Brush.Light", "Global.Brush.Darker"},
      {true, false, true, "Global.Brush.Bright", "Global.Brush.Darker"},
      {false, true, true, "Test.Normal", "Test.Foreground"},
      {true, true, false, "Test.Selected", "Test.Foreground"},
  };
  const VariableFlags set_here = VariableFlags::MODIFIED | VariableFlags::NEED_SYNC;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    UserInterface ui(glm::vec2(100.0f));
    WidgetBuilder base;
    if (c.caller_background) base.background = named("Test.Background");
    if (c.given) base.foreground = named("Test.Foreground");
    DecoratorBuilder builder(BorderBuilder(std::move(base)));
    if (c.given) {
      builder.normal_brush = named("Test.Normal");
      builder.hover_brush = named("Test.Hover");
      builder.pressed_brush = named("Test.Pressed");
      builder.selected_brush = named("Test.Selected");
    }
    const Handle<UiNode> h = std::move(builder).with_selected(c.selected).build(BuildContext(ui));
    const Decorator& d = *ui.try_get_of<Decorator>(h);
    EXPECT_EQ(d.border.widget.background.get().name.as_str(), c.shown);
    EXPECT_EQ(d.border.widget.background.get(), c.selected ? d.selected_brush.get() : d.normal_brush.get());
    EXPECT_EQ(d.border.widget.background.flags(), set_here);
    EXPECT_EQ(d.border.widget.foreground.get().name.as_str(), c.foreground);
    EXPECT_EQ(d.border.widget.foreground.flags(), VariableFlags::MODIFIED);
    using Names = std::vector<std::string_view>;
    const Names brushes = {d.normal_brush.get().name.as_str(), d.hover_brush.get().name.as_str(),
                           d.pressed_brush.get().name.as_str(), d.selected_brush.get().name.as_str()};
    const Names want = c.given ? Names{"Test.Normal", "Test.Hover", "Test.Pressed", "Test.Selected"}
                               : Names{"Global.Brush.Light", "Global.Brush.Lighter", "Global.Brush.Lightest",
                                       "Global.Brush.Bright"};
    EXPECT_EQ(brushes, want);
  }
}

TEST(Decorator, RedundantSelectionSendsNothingResetAlwaysSends) {
  DecoratorFixture selected(true);
  selected.ui.send(selected.decorator, DecoratorMessage(DecoratorMessage::Select{true}));
  EXPECT_EQ(selected.backgrounds_sent(), 0u);
  DecoratorFixture plain;
  plain.ui.send(plain.decorator, WidgetMessage(WidgetMessage::ResetVisual{}));
  EXPECT_EQ(plain.backgrounds_sent(), 1u);
  EXPECT_FALSE(plain.get().is_selected.get());
}

TEST(Decorator, RequestsForAnInnerDecoratorLeaveTheEnclosingOneAlone) {
  DecoratorFixture outer;
  const Handle<UiNode> inner = DecoratorBuilder(BorderBuilder(WidgetBuilder())).build(BuildContext(outer.ui));
  ui_test::link(outer.ui, inner, outer.decorator);
  ui_test::drain(outer.ui);
  outer.ui.send(inner, DecoratorMessage(DecoratorMessage::Select{true}));
  outer.ui.send(inner, DecoratorMessage(DecoratorMessage::NormalBrush{Brush::solid(Color(1, 2, 3, 255))}));
  ui_test::drain(outer.ui);
  EXPECT_TRUE(outer.ui.try_get_of<Decorator>(inner)->is_selected.get());
  EXPECT_EQ(outer.ui.node(inner).widget().background.get().name.as_str(), "Global.Brush.Bright");
  EXPECT_FALSE(outer.get().is_selected.get());
  EXPECT_EQ(outer.shown(), "Global.Brush.Light");
  EXPECT_EQ(outer.get().normal_brush.get().name.as_str(), "Global.Brush.Light");
}

TEST(Decorator, BrushRequestsShowOnlyWhereTheStateShowsThem) {
  const Brush red = Brush::solid(Color(255, 0, 0, 255));
  const StyledProperty<Brush> named(red, ImmutableString("Test.Hover"));
  {
    DecoratorFixture d;
    d.ui.picked_node = d.decorator;  // over a part no child covers
    d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::HoverBrush{named}));
    EXPECT_EQ(d.backgrounds_sent(), 0u);
    d.ui.picked_node = d.child;
    d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::HoverBrush{named}));
    ui_test::drain(d.ui);
    EXPECT_EQ(d.shown(), "Test.Hover");
  }
  {
    DecoratorFixture d(true);
    d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::NormalBrush{named}));
    d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::PressedBrush{named}));
    EXPECT_EQ(d.backgrounds_sent(), 0u);
    d.ui.send(d.decorator, DecoratorMessage(DecoratorMessage::SelectedBrush{named}));
    ui_test::drain(d.ui);
    EXPECT_EQ(d.shown(), "Test.Hover");
  }
  {
    // A new style is read into the four brushes; the background waits for the next change.
    DecoratorFixture d;
    Style style = Style::base_style();
    style.set("Global.Brush.Lighter", red);
    const StyleResource resource = StyleResource::new_embedded(std::move(style));
    d.ui.send(d.decorator, WidgetMessage(WidgetMessage::Style{resource}));
    EXPECT_EQ(d.backgrounds_sent(), 0u);
    EXPECT_EQ(d.get().hover_brush.get().get(), red);
    d.ui.post(d.decorator, WidgetMessage(WidgetMessage::MouseEnter{}));
    ui_test::drain(d.ui);
    EXPECT_EQ(d.ui.node(d.decorator).widget().background_brush(), red);
  }
}

TEST(Decorator, AnswersForItsBorderAndReadsBack) {
  DecoratorFixture d(false, false);
  EXPECT_EQ(d.ui.node(d.decorator).query_component<Border>(), &d.get().border);
  EXPECT_NE(d.ui.node(d.decorator).query_component<Decorator>(), nullptr);
  EXPECT_EQ(d.ui.node(d.decorator).query_component<Widget>(), nullptr);

  Decorator source = d.get();
  source.is_selected.replace_and_mark(true);
  source.border.corner_radius.replace_and_mark(3.0f);
  Visitor writer;
  ASSERT_TRUE(source.visit("Decorator", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Decorator read;
  ASSERT_TRUE(read.visit("Decorator", reader).has_value());
  EXPECT_TRUE(read.is_selected.get());
  EXPECT_FALSE(read.is_pressable.get());
  EXPECT_EQ(read.border.corner_radius.get().get(), 3.0f);
  EXPECT_EQ(read.hover_brush.get().get(), source.hover_brush.get().get());
}

}  // namespace
}  // namespace torvu
