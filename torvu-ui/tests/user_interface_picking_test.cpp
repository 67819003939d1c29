// Picking by the triangles of the last drawing, the clip test and the restrictions.
#include <gtest/gtest.h>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::link;

// root canvas 200x100: A at (0,0) 100x100 holding A1 (10,10 20x20) and A2 (20,20 20x20,
// overlapping A1 and later in the list); B at (120,0) 50x50 with hit testing off, holding B1.
class Picking : public ::testing::Test {
 public:
  UserInterface ui{glm::vec2(200.0f, 100.0f)};
  Handle<UiNode> a, a1, a2, b, b1;

  Handle<UiNode> at(glm::vec2 position, glm::vec2 size, WidgetBuilder builder = WidgetBuilder()) {
    return add_probe(ui, std::move(builder).with_desired_local_position(position).with_width(size.x).with_height(size.y)
                             .with_horizontal_alignment(HorizontalAlignment::Left)
                             .with_vertical_alignment(VerticalAlignment::Top));
  }

  void SetUp() override {
    a = CanvasBuilder(WidgetBuilder().with_width(100.0f).with_height(100.0f)).build(BuildContext(ui));
    a1 = at({10.0f, 10.0f}, {20.0f, 20.0f});
    a2 = at({20.0f, 20.0f}, {20.0f, 20.0f});
    link(ui, a1, a);
    link(ui, a2, a);
    b = at({120.0f, 0.0f}, {50.0f, 50.0f}, WidgetBuilder().with_hit_test_visibility(false));
    b1 = at({0.0f, 0.0f}, {10.0f, 10.0f});
    link(ui, b1, b);
    ui.update(ui.screen_size, 0.0f);
  }
};

TEST_F(Picking, LastHitInPreOrderWins) {
  struct Case {
    glm::vec2 point;
    Handle<UiNode> Picking::*expected;
  };
  const Case cases[] = {
      {{15.0f, 15.0f}, &Picking::a1},
      {{25.0f, 25.0f}, &Picking::a2},  // the later sibling over the earlier one
      {{35.0f, 35.0f}, &Picking::a2},
      {{10.0f, 10.0f}, &Picking::a1},  // a corner vertex: on the edges from it
      {{5.0f, 5.0f}, nullptr},         // the canvas itself draws nothing
      {{125.0f, 5.0f}, nullptr},       // hit testing off hides the whole subtree
  };
  for (const Case& c : cases) {
    const Handle<UiNode> expected = c.expected ? this->*c.expected : Handle<UiNode>::NONE;
    EXPECT_EQ(ui.hit_test(c.point), expected) << c.point.x << ", " << c.point.y;
  }
}

TEST_F(Picking, CapturedNodeAndRestrictionsOverrideGeometry) {
  ui.captured_node = a1;
  EXPECT_EQ(ui.hit_test({190.0f, 90.0f}), a1);
  ui.captured_node = Handle<UiNode>(50, 1);  // dead: ignored
  EXPECT_EQ(ui.hit_test({15.0f, 15.0f}), a1);
  ui.captured_node = Handle<UiNode>::NONE;

  ui.push_picking_restriction({a2, true});
  EXPECT_EQ(ui.hit_test({15.0f, 15.0f}), Handle<UiNode>::NONE);
  EXPECT_EQ(ui.hit_test({35.0f, 35.0f}), a2);
  ui.push_picking_restriction({a1, false});
  EXPECT_EQ(ui.hit_test({15.0f, 15.0f}), a1);
  EXPECT_EQ(ui.hit_test({35.0f, 35.0f}), a2);
  ui.picking_stack = {{Handle<UiNode>(60, 1), false}};
  EXPECT_EQ(ui.hit_test({15.0f, 15.0f}), Handle<UiNode>::NONE);
}

TEST_F(Picking, ClipBoundsAndDisabledWidgetsHideHits) {
  // A1 moved so that it pokes out of A: the part outside A's clip is not hit.
  ui.send(a1, WidgetMessage(WidgetMessage::DesiredPosition{{90.0f, 10.0f}}));
  ui_test::drain(ui);
  ui.update(ui.screen_size, 0.0f);
  EXPECT_EQ(ui.hit_test({95.0f, 15.0f}), a1);
  EXPECT_EQ(ui.hit_test({100.0f, 15.0f}), a1);  // on the clip edge: not clipped
  EXPECT_EQ(ui.hit_test({105.0f, 15.0f}), Handle<UiNode>::NONE);
  ui.send(a, WidgetMessage(WidgetMessage::Enabled{false}));
  ui_test::drain(ui);
  ui.update(ui.screen_size, 0.0f);
  EXPECT_EQ(ui.hit_test({95.0f, 15.0f}), Handle<UiNode>::NONE);
}

}  // namespace
}  // namespace torvu
