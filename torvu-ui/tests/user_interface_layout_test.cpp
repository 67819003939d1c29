// The layout pass of a user interface: measure and arrange rules, transforms, visibility, clip
// bounds and z order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <glm/trigonometric.hpp>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::probe;
constexpr f32 kLayoutInf = std::numeric_limits<f32>::infinity();
// NaN differs from itself, which makes it an input that no comparison with a cached value can
// match.
constexpr f32 kLayoutNaN = std::numeric_limits<f32>::quiet_NaN();

// Builds a rotation about the origin. glm indexes by column first, so m[0] is the image of the x
// axis: at 90 degrees (1, 0) becomes (0, 1).
glm::mat3 rotation(f32 degrees) {
  const f32 r = glm::radians(degrees);
  glm::mat3 m(1.0f);
  m[0][0] = std::cos(r);
  m[0][1] = std::sin(r);
  m[1][0] = -std::sin(r);
  m[1][1] = std::cos(r);
  return m;
}

class Layout : public ::testing::Test {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};

  // The margins take 1 + 3 = 4 in width and 2 + 4 = 6 in height. The fractional content width of
  // 10.2 makes the rounding of the measure visible.
  Handle<UiNode> margin_probe(HorizontalAlignment h, VerticalAlignment v) {
    return add_probe(ui, WidgetBuilder()
                             .with_margin(Thickness::left_top_right_bottom(1.0f, 2.0f, 3.0f, 4.0f))
                             .with_horizontal_alignment(h)
                             .with_vertical_alignment(v),
                     glm::vec2(10.2f, 5.0f));
  }
};

TEST_F(Layout, MeasureSubtractsMarginsAndRoundsUp) {
  const Handle<UiNode> h = margin_probe(HorizontalAlignment::Left, VerticalAlignment::Top);
  ui.measure_node(h, {100.0f, 100.0f});
  // The content is offered what the margins leave: 100 - 4 = 96 by 100 - 6 = 94.
  EXPECT_EQ(probe(ui, h).last_measure_offer, glm::vec2(96.0f, 94.0f));
  // The margins come back on top before rounding: 10.2 + 4 = 14.2 becomes 15, and 5 + 6 = 11
  // stays.
  EXPECT_EQ(ui.node(h).widget().desired_size, glm::vec2(15.0f, 11.0f));
}

TEST_F(Layout, ArrangeAlignsInsideTheMarginsAndFloorsThePosition) {
  struct Case {
    HorizontalAlignment h;
    VerticalAlignment v;
    glm::vec2 offer;
    glm::vec2 position;
  };
  // Without stretching, the offer is the desired size less the margins: 15 - 4 = 11 by 11 - 6 = 5.
  // Centered, x is 1 + (96 - 11) / 2 = 43.5, floored to 43, and y is 2 + (94 - 5) / 2 = 46.5,
  // floored to 46. Right and bottom give 100 - 3 - 11 = 86 and 100 - 4 - 5 = 91. Stretching offers
  // the full 96 by 94.
  const Case cases[] = {
      {HorizontalAlignment::Left, VerticalAlignment::Top, {11.0f, 5.0f}, {1.0f, 2.0f}},
      {HorizontalAlignment::Center, VerticalAlignment::Center, {11.0f, 5.0f}, {43.0f, 46.0f}},
      {HorizontalAlignment::Right, VerticalAlignment::Bottom, {11.0f, 5.0f}, {86.0f, 91.0f}},
      {HorizontalAlignment::Stretch, VerticalAlignment::Stretch, {96.0f, 94.0f}, {1.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    const Handle<UiNode> h = margin_probe(c.h, c.v);
    probe(ui, h).arrange_answer = glm::vec2(11.0f, 5.0f);
    // A fixed answer of 11x5 would not fill the 96x94 slot that stretching offers, so this case
    // goes without one.
    if (c.h == HorizontalAlignment::Stretch) probe(ui, h).arrange_answer.reset();
    // Arranging uses the desired size, so the measure has to come first.
    ui.measure_node(h, {100.0f, 100.0f});
    ui.arrange_node(h, Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_EQ(probe(ui, h).last_arrange_offer, c.offer);
    EXPECT_EQ(ui.node(h).widget().actual_local_position, c.position);
  }
}

TEST_F(Layout, CachesHoldForEqualInputsOnlyAndHiddenWidgetsTakeNoRoom) {
  const Handle<UiNode> h = add_probe(ui, WidgetBuilder(), glm::vec2(10.0f));
  ui.measure_node(h, {100.0f, 100.0f});
  ui.measure_node(h, {100.0f, 100.0f});
  EXPECT_EQ(probe(ui, h).measure_calls, 1);
  ui.measure_node(h, {kLayoutNaN, 100.0f});
  ui.measure_node(h, {kLayoutNaN, 100.0f});
  // Both NaN calls miss the cache, the second one too although its argument looks the same: 1 + 2
  // = 3.
  EXPECT_EQ(probe(ui, h).measure_calls, 3);

  ui.arrange_node(h, Rect<f32>(5.0f, 5.0f, 10.0f, 10.0f));
  const glm::vec2 position = ui.node(h).widget().actual_local_position;
  ui.node_mut(h).widget_mut().visibility.get_mut() = false;
  // The visibility was written directly, without a message, so the measure is invalidated by hand.
  // The size offered below equals an earlier one, and a valid cache could otherwise answer with
  // the old 10x10.
  ui.node(h).widget().measure_valid = false;
  ui.measure_node(h, {100.0f, 100.0f});
  EXPECT_EQ(ui.node(h).widget().desired_size, glm::vec2(0.0f));
  ui.arrange_node(h, Rect<f32>(50.0f, 50.0f, 10.0f, 10.0f));
  // Arranging a hidden widget leaves its position alone: it stays where the rectangle at (5, 5)
  // put it, not at (50, 50).
  EXPECT_EQ(ui.node(h).widget().actual_local_position, position);
}

TEST_F(Layout, ExplicitSizeMeetsTheLimits) {
  const Handle<UiNode> wide = add_probe(
      ui, WidgetBuilder().with_width(50.0f).with_min_size({60.0f, 0.0f}).with_margin(Thickness::uniform(2.0f)),
      glm::vec2(10.0f));
  ui.measure_node(wide, {200.0f, 200.0f});
  // The minimum wins over the explicit width: 50 is raised to 60 before the content gets its
  // offer.
  EXPECT_EQ(probe(ui, wide).last_measure_offer.x, 60.0f);
  // 60 plus a margin of 2 on both sides.
  EXPECT_EQ(ui.node(wide).widget().desired_size.x, 64.0f);

  const Handle<UiNode> zero = add_probe(
      ui, WidgetBuilder().with_width(0.0f).with_min_size({8.0f, 0.0f}).with_margin(Thickness::uniform(2.0f)),
      glm::vec2(30.0f));
  ui.measure_node(zero, {200.0f, 200.0f});
  // An explicit width of zero does not narrow the offer; the content still gets 200 - 4 = 196.
  EXPECT_EQ(probe(ui, zero).last_measure_offer.x, 196.0f);
  // The result does obey the zero width: the content's 30 is dropped, the minimum raises 0 to 8,
  // and the margins add 4.
  EXPECT_EQ(ui.node(zero).widget().desired_size.x, 12.0f);

  const Handle<UiNode> open = add_probe(ui, WidgetBuilder().with_max_size({20.0f, kLayoutInf}).with_margin(Thickness::uniform(1.0f)),
                                        glm::vec2(50.0f, 5.0f));
  ui.measure_node(open, {kLayoutInf, kLayoutInf});
  // A finite maximum of 20 does not cap an infinite offer.
  EXPECT_EQ(probe(ui, open).last_measure_offer.x, kLayoutInf);
  // The maximum applies to the answer instead: 50 is cut to 20, plus 2 of margin gives 22. The
  // height has no limit and becomes 5 + 2 = 7.
  EXPECT_EQ(ui.node(open).widget().desired_size, glm::vec2(22.0f, 7.0f));
}

TEST(LayoutTransformSize, FitsTheAvailableSize) {
  struct Case {
    glm::vec2 size;
    glm::mat3 transform;
    glm::vec2 expected;
  };
  // A width close to zero, like a matrix that flattens everything, brings both axes to zero. An
  // infinite axis stays infinite, and a quarter turn swaps the two axes.
  const Case cases[] = {
      {{0.000001f, 100.0f}, glm::mat3(1.0f), {0.0f, 0.0f}},
      {{kLayoutInf, kLayoutInf}, rotation(30.0f), {kLayoutInf, kLayoutInf}},
      {{kLayoutInf, 50.0f}, glm::mat3(1.0f), {kLayoutInf, 50.0f}},
      {{100.0f, 50.0f}, glm::mat3(0.0f), {0.0f, 0.0f}},
      {{100.0f, 50.0f}, rotation(90.0f), {50.0f, 100.0f}},
      {{100.0f, 50.0f}, glm::mat3(1.0f), {100.0f, 50.0f}},
  };
  for (const Case& c : cases) {
    const glm::vec2 r = UserInterface::transform_size(c.size, c.transform);
    for (int axis = 0; axis < 2; ++axis) {
      // Infinity minus infinity is NaN, which no tolerance check accepts, so infinite axes are
      // compared exactly.
      if (std::isinf(c.expected[axis])) {
        EXPECT_EQ(r[axis], c.expected[axis]) << c.size.x << " " << c.size.y;
      } else {
        EXPECT_NEAR(r[axis], c.expected[axis], 1e-3f) << c.size.x << " " << c.size.y;
      }
    }
  }
  // A square of side s turned by 45 degrees needs a box of side s * 1.4142, so 100 leaves s =
  // 70.71.
  const glm::vec2 diagonal = UserInterface::transform_size({100.0f, 100.0f}, rotation(45.0f));
  EXPECT_NEAR(diagonal.x, 70.71f, 0.01f);
  EXPECT_NEAR(diagonal.y, 70.71f, 0.01f);
}

TEST_F(Layout, NestedWidgetsGetHandComputedRectanglesTransformsAndClips) {
  const Handle<UiNode> outer = add_probe(
      ui, WidgetBuilder().with_width(100.0f).with_height(50.0f).with_desired_local_position({10.0f, 20.0f}));
  const Handle<UiNode> inner = add_probe(ui,
                                         WidgetBuilder()
                                             .with_margin(Thickness::uniform(5.0f))
                                             .with_horizontal_alignment(HorizontalAlignment::Right)
                                             .with_vertical_alignment(VerticalAlignment::Bottom),
                                         glm::vec2(20.0f, 10.0f));
  // At 300 wide it reaches far beyond the 100 of `outer`, so a clip of its own bounds would differ
  // from the inherited one.
  const Handle<UiNode> escaping = add_probe(
      ui, WidgetBuilder().with_width(300.0f).with_height(10.0f).with_horizontal_alignment(HorizontalAlignment::Left)
              .with_vertical_alignment(VerticalAlignment::Top).with_clip_to_bounds(false));
  ui_test::link(ui, inner, outer);
  ui_test::link(ui, escaping, outer);
  ui.update_layout(ui.screen_size);

  const Widget& o = ui.node(outer).widget();
  const Widget& i = ui.node(inner).widget();
  EXPECT_EQ(o.desired_size, glm::vec2(100.0f, 50.0f));
  EXPECT_EQ(o.actual_local_position, glm::vec2(10.0f, 20.0f));
  // The content of 20x10 plus 5 of margin on every side.
  EXPECT_EQ(i.desired_size, glm::vec2(30.0f, 20.0f));
  // Aligned to the right and bottom inside the margins: 100 - 5 - 20 = 75 and 50 - 5 - 10 = 35.
  EXPECT_EQ(i.actual_local_position, glm::vec2(75.0f, 35.0f));
  EXPECT_EQ(i.actual_local_size, glm::vec2(20.0f, 10.0f));
  // The position of `outer` is added to the local one: 10 + 75 = 85 and 20 + 35 = 55.
  EXPECT_EQ(i.screen_bounds(), Rect<f32>(85.0f, 55.0f, 20.0f, 10.0f));
  EXPECT_EQ(i.clip_bounds, Rect<f32>(85.0f, 55.0f, 20.0f, 10.0f));
  EXPECT_EQ(o.clip_bounds, Rect<f32>(10.0f, 20.0f, 100.0f, 50.0f));
  // Not clipping to its own bounds: the parent's clip bounds (the screen clipped to the parent).
  EXPECT_EQ(ui.node(escaping).widget().clip_bounds, Rect<f32>(10.0f, 20.0f, 100.0f, 50.0f));

  // A rotated layout keeps its arranged position as the visual translation.
  ui.send(inner, WidgetMessage(WidgetMessage::LayoutTransform{rotation(90.0f)}));
  // A request takes effect when it is polled, so the drain has to precede the layout.
  ui_test::drain(ui);
  ui.update_layout(ui.screen_size);
  const Widget& rotated = ui.node(inner).widget();
  // Rotation changes the size and with it the aligned position, which is therefore read back. The
  // 10 is the screen position of `outer`.
  EXPECT_EQ(rotated.visual_transform[2][0], 10.0f + rotated.actual_local_position.x);
  EXPECT_EQ(rotated.visual_transform[2][1], 20.0f + rotated.actual_local_position.y);
}

TEST_F(Layout, UnchangedPassTouchesNothingAndHidingRecomputesVisibility) {
  const Handle<UiNode> parent = add_probe(ui, WidgetBuilder().with_width(50.0f).with_height(50.0f));
  const Handle<UiNode> child = add_probe(ui, WidgetBuilder(), glm::vec2(10.0f));
  ui_test::link(ui, child, parent);
  ui.update_layout(ui.screen_size);
  // A baseline, so the check does not depend on how many measures the first pass takes.
  const int calls = probe(ui, child).measure_calls;
  const glm::mat3 transform = ui.node(child).widget().visual_transform;
  ui.update_layout(ui.screen_size);
  EXPECT_EQ(probe(ui, child).measure_calls, calls);
  EXPECT_EQ(ui.node(child).widget().visual_transform, transform);

  ui.send(parent, WidgetMessage(WidgetMessage::Visibility{false}));
  ui_test::drain(ui);
  ui.update_layout(ui.screen_size);
  EXPECT_FALSE(ui.node(parent).widget().global_visibility);
  // The child's own visibility was never changed; its global one follows from the hidden parent.
  EXPECT_FALSE(ui.node(child).widget().global_visibility);
  ui.send(parent, WidgetMessage(WidgetMessage::Visibility{true}));
  ui_test::drain(ui);
  ui.update_layout(ui.screen_size);
  EXPECT_TRUE(ui.node(child).widget().global_visibility);
}

// Sibling leaves share their chain to the root; each pass must clear every flag on it again.
TEST_F(Layout, InvalidationsOfSiblingLeavesReachTheRootInEveryPass) {
  const Handle<UiNode> outer = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> inner = add_probe(ui, WidgetBuilder());
  ui_test::link(ui, inner, outer);
  std::vector<Handle<UiNode>> leaves;
  for (int i = 0; i < 3; ++i) {
    leaves.push_back(add_probe(ui, WidgetBuilder(), glm::vec2(5.0f)));
    ui_test::link(ui, leaves.back(), inner);
  }
  ui.update_layout(ui.screen_size);
  const std::vector<Handle<UiNode>> chain{ui.root_canvas, outer, inner};
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const int outer_calls = probe(ui, outer).measure_calls;
    const int last_leaf_calls = probe(ui, leaves[2]).measure_calls;
    // Set by hand, so that a false after the pass comes from this round's invalidations and not
    // from an earlier one.
    for (const Handle<UiNode> h : chain) ui.node(h).widget().visual_valid = true;
    // Two leaves of each kind, the last one only on the second and later passes.
    ui.node(leaves[0]).widget().invalidate_visual();
    ui.node(leaves[1]).widget().invalidate_visual();
    ui.node(leaves[1]).widget().invalidate_measure();
    ui.node(leaves[0]).widget().invalidate_arrange();
    // Leaving the third leaf valid in the first round shows that measuring its ancestors again
    // does not by itself measure it again.
    if (pass > 0) ui.node(leaves[2]).widget().invalidate_measure();
    ui.update_layout(ui.screen_size);
    for (const Handle<UiNode> h : chain) EXPECT_FALSE(ui.node(h).widget().visual_valid);
    // Several leaves were invalidated, yet the shared ancestor is measured once per pass.
    EXPECT_EQ(probe(ui, outer).measure_calls, outer_calls + 1);
    EXPECT_EQ(probe(ui, leaves[2]).measure_calls, last_leaf_calls + (pass > 0 ? 1 : 0));
  }
}

TEST_F(Layout, ZIndexSortsSiblingsStably) {
  const Handle<UiNode> a = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> b = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> c = add_probe(ui, WidgetBuilder());
  ui.update_layout(ui.screen_size);
  // `a` now ranks above its siblings and moves to the end of the list. `b` and `c` tie at their
  // unchanged index and keep their order.
  ui.send(a, WidgetMessage(WidgetMessage::ZIndex{1}));
  ui_test::drain(ui);
  ui.update_layout(ui.screen_size);
  EXPECT_EQ(ui.node(ui.root_canvas).widget().children, (std::vector<Handle<UiNode>>{b, c, a}));
}

}  // namespace
}  // namespace torvu
