#include "torvu-ui/popup.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"

namespace torvu {
namespace {

struct PopupFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> target;
  Handle<UiNode> content;
  Handle<UiNode> popup;

  explicit PopupFixture(bool stays_open = false) {
    target = controls_test::sized(ui, {120.0f, 20.0f});
    ui.node_mut(target).widget_mut().desired_local_position.replace_and_mark({10.0f, 10.0f});
    content = controls_test::sized(ui, {50.0f, 40.0f});
    popup = PopupBuilder(WidgetBuilder()).with_content(content).stays_open(stays_open).build(BuildContext(ui));
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const Popup& get() const { return *ui.try_get_of<Popup>(popup); }
  std::vector<std::string> seen() {
    std::vector<std::string> out = controls_test::drain_of<PopupMessage>(ui);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    return out;
  }
  // A real press at a screen point, as the window system delivers it.
  void press(glm::vec2 at) {
    ui.process_os_event(UiInputEvent::CursorMoved{at});
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
  }
};

TEST(Popup, OpensBelowItsTargetAndClosesOnPressesElsewhere) {
  PopupFixture f;
  EXPECT_FALSE(f.ui.node(f.popup).widget().visibility.get());
  f.ui.send(f.popup, PopupMessage(PopupMessage::Placement{Placement::left_bottom(f.target)}));
  f.ui.send(f.popup, PopupMessage(PopupMessage::Open{}));
  f.ui.send(f.popup, PopupMessage(PopupMessage::Open{}));
  const std::vector<std::string> opened = f.seen();
  EXPECT_EQ(opened.size(), 5u);  // three requests, two answers
  EXPECT_EQ(opened.back(), "From Open");
  EXPECT_TRUE(f.get().is_open);
  EXPECT_TRUE(f.ui.node(f.popup).widget().visibility.get());
  EXPECT_EQ(controls_test::placed(f.ui, f.popup).position, glm::vec2(10.0f, 30.0f));
  ASSERT_EQ(f.ui.picking_stack.size(), 1u);

  f.press({20.0f, 40.0f});  // inside
  EXPECT_EQ(f.seen(), std::vector<std::string>{});
  f.press({300.0f, 250.0f});
  EXPECT_EQ(f.seen(), (std::vector<std::string>{"To Close", "From Close"}));
  EXPECT_FALSE(f.get().is_open);
  EXPECT_TRUE(f.ui.picking_stack.empty());

  PopupFixture open(true);
  open.ui.send(open.popup, PopupMessage(PopupMessage::Open{}));
  open.seen();
  open.press({300.0f, 250.0f});
  EXPECT_EQ(open.seen(), std::vector<std::string>{});
  EXPECT_TRUE(open.get().is_open);
}

TEST(Popup, SavedPopupsAndPlacementsReadBack) {
  PopupFixture f;
  Popup source = f.get();
  source.placement = Placement::at({3.0f, 4.0f}, f.target);
  source.stays_open = true;
  Visitor writer;
  ASSERT_TRUE(source.visit("Popup", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Popup read;
  ASSERT_TRUE(read.visit("Popup", reader).has_value());
  EXPECT_EQ(read.placement, source.placement);
  EXPECT_TRUE(read.stays_open);
  EXPECT_EQ(read.content, f.content);

  Visitor bad;
  {
    auto region = bad.enter_region("Placement");
    u32 id = 7;
    ASSERT_TRUE(torvu::visit("Id", id, bad).has_value());
  }
  Visitor bad_reader = ui_test::reader_of(bad, false);
  Placement placement;
  const VisitResult result = placement.visit("Placement", bad_reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().to_string().ends_with("Unknown ID for type `Placement`: `7`"));
}

}  // namespace
}  // namespace torvu
