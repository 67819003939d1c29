#include "torvu-ui/window.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"

namespace torvu {
namespace {

TEST(Window, OpensCentredOrAtAPointModalUntilClosed) {
  struct Case {
    WindowAlignment alignment;
    bool modal;
    const char* placed;
  };
  const Case cases[] = {
      {{WindowAlignment::Kind::Center}, true, "(300, 200, 200, 200)"},
      {{WindowAlignment::Kind::Position, {12.0f, 34.0f}}, false, "(12, 34, 200, 200)"},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(800.0f, 600.0f));
    const Handle<UiNode> content = controls_test::sized(ui, {10.0f, 10.0f});
    const Handle<UiNode> window = WindowBuilder(WidgetBuilder().with_width(200.0f).with_height(200.0f))
                                      .with_title("Title")
                                      .with_content(content)
                                      .open(false)
                                      .build(BuildContext(ui));
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    EXPECT_FALSE(ui.node(window).widget().visibility.get());
    ui.send(window, WindowMessage(WindowMessage::Open{c.alignment, c.modal, true}));
    EXPECT_EQ(controls_test::drain_of<WindowMessage>(ui).size(), 2u);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    EXPECT_TRUE(ui.node(window).widget().visibility.get());
    EXPECT_EQ(controls_test::rect_text(controls_test::placed(ui, window)), c.placed);
    EXPECT_EQ(ui.picking_stack.size(), c.modal ? 1u : 0u);
    EXPECT_EQ(ui.keyboard_focus_node, content);
    ui.send(window, WindowMessage(WindowMessage::Close{}));
    ui.send(window, WindowMessage(WindowMessage::Close{}));
    EXPECT_EQ(controls_test::drain_of<WindowMessage>(ui),
              (std::vector<std::string>{"To Close", "To Close", "From Close"}));
    EXPECT_FALSE(ui.node(window).widget().visibility.get());
    EXPECT_TRUE(ui.picking_stack.empty());
  }
}

}  // namespace
}  // namespace torvu
