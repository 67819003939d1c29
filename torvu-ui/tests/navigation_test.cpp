/*
 * Checks how a navigation layer moves keyboard focus when Tab is pressed. The fixture makes a
 * layer, focusable() hangs probes with or without a tab index under it, and tab() sends the key
 * and returns whichever widget then holds the focus. The expected order sorts by tab index, wraps
 * at both ends and leaves out tab stops and hidden branches. The current focus lives in the
 * interface, so each call of tab() continues from where the last one stopped.
 */
#include "torvu-ui/navigation.hpp"

#include <gtest/gtest.h>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::link;

class Navigation : public ::testing::Test {
 protected:
  UserInterface ui{glm::vec2(100.0f)};
  Handle<UiNode> layer = NavigationLayerBuilder(WidgetBuilder()).build(BuildContext(ui));

  // Without a tab index the probe takes no place in the order, but it can still be a parent or
  // hold the focus.
  Handle<UiNode> focusable(std::optional<usize> tab_index, Handle<UiNode> parent, WidgetBuilder builder = WidgetBuilder()) {
    const Handle<UiNode> h = add_probe(ui, std::move(builder).with_tab_index(tab_index));
    link(ui, h, parent);
    return h;
  }
  // Presses Tab (with Shift or not) on the focused widget; answers the widget that got focus.
  Handle<UiNode> tab(bool shift = false) {
    ui.update(ui.screen_size, 0.0f);
    // Shift is read from the interface and not from the key message. It is set on each call, so an
    // earlier tab(true) does not affect a later plain tab().
    ui.keyboard_modifiers.shift = shift;
    // With nothing focused the key goes straight to the layer, so the first Tab has somewhere to
    // land.
    ui.send(ui.keyboard_focus_node.is_some() ? ui.keyboard_focus_node : layer, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Tab}));
    ui_test::drain(ui);
    return ui.keyboard_focus_node;
  }
};

TEST_F(Navigation, TabCyclesByTabIndexAndShiftGoesBack) {
  // Made in the order 2, 0, 1, so that a walk in creation order would fail the checks.
  const Handle<UiNode> two = focusable(2, layer);
  const Handle<UiNode> zero = focusable(0, layer);
  const Handle<UiNode> one = focusable(1, layer);
  ui.keyboard_focus_node = zero;
  EXPECT_EQ(tab(), one);
  EXPECT_EQ(tab(), two);
  EXPECT_EQ(tab(), zero);
  EXPECT_EQ(tab(true), two);
}

TEST_F(Navigation, FocusOutsideTheOrderStartsAtThePositionAfterTheFirst) {
  focusable(0, layer);
  const Handle<UiNode> one = focusable(1, layer);
  const Handle<UiNode> two = focusable(2, layer);
  const Handle<UiNode> none = focusable(std::nullopt, layer);
  ui.keyboard_focus_node = none;
  EXPECT_EQ(tab(), one);
  ui.keyboard_focus_node = none;
  // A focus outside the order counts as position 0. Tab gives 0 + 1 = 1, and Shift+Tab steps back
  // from 0 and wraps to the last position, 2.
  EXPECT_EQ(tab(true), two);
}

TEST_F(Navigation, SkipsTabStopsAndHiddenWidgetsAndKeepsDiscoveryOrderForTies) {
  const Handle<UiNode> group = focusable(std::nullopt, layer);
  const Handle<UiNode> first = focusable(5, group);
  const Handle<UiNode> second = focusable(5, group);
  // The tab stop with index 1 and the hidden child with index 2 would sort ahead of the two fives.
  // If either were let in, position 1 would no longer be the first probe.
  focusable(1, layer, WidgetBuilder().with_tab_stop(true));
  const Handle<UiNode> hidden_parent = focusable(std::nullopt, layer, WidgetBuilder().with_visibility(false));
  focusable(2, hidden_parent);
  ui.keyboard_focus_node = Handle<UiNode>::NONE;
  // The later sibling is met first by the walk; with the focus outside, Tab picks position 1.
  EXPECT_EQ(tab(), first);
  // The order is second, first; stepping on from position 1 wraps to position 0.
  EXPECT_EQ(tab(), second);
}

TEST_F(Navigation, OnlyTabKeyDownsMoveTheFocus) {
  const Handle<UiNode> only = focusable(3, layer);
  ui.keyboard_focus_node = only;
  // In an order of one, the next position wraps to the same widget, so the focus stays.
  EXPECT_EQ(tab(), only);
  ui.keyboard_focus_node = Handle<UiNode>::NONE;
  ui.send(layer, WidgetMessage(WidgetMessage::KeyUp{KeyCode::Tab}));
  ui.send(layer, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Enter}));
  ui_test::drain(ui);
  EXPECT_TRUE(ui.keyboard_focus_node.is_none());
  // The key is posted to the probe while nothing is focused, and the layer above it still handles
  // it.
  ui.post(only, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Tab}));
  ui_test::drain(ui);
  EXPECT_EQ(ui.keyboard_focus_node, only);
}

TEST_F(Navigation, SavedFormHoldsTheWidgetAndTheFlag) {
  NavigationLayer* nav = ui.node_mut(layer).cast<NavigationLayer>();
  // Set by hand so that the text searched for below does not depend on the default.
  nav->bring_into_view.get_mut() = false;
  Visitor writer;
  ASSERT_TRUE(nav->visit("Layer", writer));
  const std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("Widget["), std::string::npos);
  EXPECT_NE(text.find("BringIntoView[Value<bool:false>"), std::string::npos);
}

}  // namespace
}  // namespace torvu
