/*
 * Checks that a screen node hands the size of the user interface to its children, and that a
 * change of that size invalidates its measure just once. The tests link the node under the root
 * canvas first, then drive measuring and arranging through updates.
 */
#include "torvu-ui/screen.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

TEST(Screen, ChildrenGetTheScreenSizeInLocalSpace) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const Handle<UiNode> screen = ScreenBuilder(WidgetBuilder()).build(BuildContext(ui));
  const Handle<UiNode> child = controls_test::sized(ui, {10.0f, 10.0f});
  ui_test::link(ui, child, screen);
  ui_test::link(ui, screen, ui.root_canvas);
  ui.update(ui.screen_size, 0.0f);
  EXPECT_EQ(ui_test::probe(ui, child).last_measure_offer, glm::vec2(1280.0f, 720.0f));
  EXPECT_EQ(ui.node(screen).widget().desired_size, glm::vec2(1280.0f, 720.0f));

  // The size is divided by the transform's scale: 1280 / 2 = 640 and 720 / 2 = 360. A zero matrix
  // has no inverse, and must give zero rather than infinity or NaN.
  glm::mat3 scaled(1.0f);
  scaled[0][0] = 2.0f;
  scaled[1][1] = 2.0f;
  scaled[2][0] = 300.0f;  // a translation plays no part
  EXPECT_EQ(screen_size_in_local_space({1280.0f, 720.0f}, scaled), glm::vec2(640.0f, 360.0f));
  EXPECT_EQ(screen_size_in_local_space({1280.0f, 720.0f}, glm::mat3(0.0f)), glm::vec2(0.0f));
}

TEST(Screen, AResizeRelaysOutOnceAtTheNextUpdate) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> screen = ScreenBuilder(WidgetBuilder()).build(BuildContext(ui));
  ui_test::link(ui, screen, ui.root_canvas);
  EXPECT_TRUE(ui.node(screen).widget().need_update);
  ui.update(ui.screen_size, 0.0f);
  ui.update(ui.screen_size, 0.0f);
  const Screen& s = *ui.try_get_of<Screen>(screen);
  EXPECT_EQ(s.last_screen_size, glm::vec2(800.0f, 600.0f));
  EXPECT_TRUE(ui.node(screen).widget().measure_valid);

  Screen& m = *ui.try_get_of_mut<Screen>(screen);
  ui.screen_size = glm::vec2(1024.0f, 768.0f);
  // Called directly so that the invalid measure can be seen before a layout restores it. The
  // second call meets an unchanged size and must leave the measure valid.
  m.update(0.0f, ui);
  EXPECT_FALSE(ui.node(screen).widget().measure_valid);
  ui.update_layout(ui.screen_size);
  m.update(0.0f, ui);
  EXPECT_TRUE(ui.node(screen).widget().measure_valid);
  EXPECT_EQ(ui.node(screen).widget().actual_local_size, glm::vec2(1024.0f, 768.0f));
}

}  // namespace
}  // namespace torvu
