/*
 * Checks the measuring and arranging of the stack and wrap panels, mostly by calling their layout
 * overrides directly with chosen sizes. One fixture template serves both panels and fills them
 * with probe children of fixed size. Measuring comes first, because arranging works from the sizes
 * the children asked for; the tests then compare what each child was offered, the cell it received
 * and the size the panel returned. Changes of orientation and the saved form are tested
 * separately.
 */
#include "torvu-ui/stack_panel.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

using controls_test::rect_text;
using controls_test::sized;
// Infinity as an offered size leaves that axis unbounded for the child.
constexpr f32 kStackInf = std::numeric_limits<f32>::infinity();
// NaN as a width means that none was set, so the size falls back to the available space and the
// limits.
constexpr f32 kStackNaN = std::numeric_limits<f32>::quiet_NaN();

// Holds a panel built by the given builder, with one probe child per entry in `sizes`. The panel
// is not linked to the root canvas, so its layout runs when a test asks for it. Rounding is
// switched off to keep the compared rectangles exact.
template <class Builder>
struct PanelFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> panel;
  std::vector<Handle<UiNode>> children;

  PanelFixture(Orientation orientation, std::vector<glm::vec2> sizes, WidgetBuilder base = WidgetBuilder()) {
    panel = Builder(std::move(base)).with_orientation(orientation).build(BuildContext(ui));
    controls_test::no_rounding(ui, panel);
    for (const glm::vec2 size : sizes) {
      children.push_back(sized(ui, size));
      ui_test::link(ui, children.back(), panel);
    }
  }
  // Gives the rectangle the panel last assigned to a child, which can be larger than the size the
  // child wanted.
  std::string cell(usize i) const { return rect_text(ui.node(children[i]).widget().prev_arrange); }
  // Calls the panel's own arrange step and returns its unadjusted answer. If there are children,
  // measure the panel first.
  glm::vec2 arranged(glm::vec2 final_size) const {
    return ui.node(panel)->arrange_override(ui, final_size);
  }
};
using StackFixture = PanelFixture<StackPanelBuilder>;
using WrapFixture = PanelFixture<WrapPanelBuilder>;

TEST(StackPanel, ChildrenStackAlongTheAxisAndShareTheWidestCross) {
  StackFixture v(Orientation::Vertical, {{50.0f, 20.0f}, {80.0f, 30.0f}});
  v.ui.measure_node(v.panel, glm::vec2(200.0f, 100.0f));
  // Across the stack a child is offered the available 200; along it the offer is infinite, so each
  // child reports its natural length.
  EXPECT_EQ(ui_test::probe(v.ui, v.children[0]).last_measure_offer, glm::vec2(200.0f, kStackInf));
  EXPECT_EQ(v.ui.node(v.panel).widget().desired_size, glm::vec2(80.0f, 50.0f));
  // The content needs max(50, 80) = 80 by 20 + 30 = 50. Given only 60 by 10, the panel returns the
  // larger value on each axis. Cells are widened separately: the first gets max(60, 50) = 60 and
  // the second max(60, 80) = 80.
  EXPECT_EQ(v.arranged({60.0f, 10.0f}), glm::vec2(80.0f, 50.0f));
  EXPECT_EQ(v.cell(0), "(0, 0, 60, 20)");
  EXPECT_EQ(v.cell(1), "(0, 20, 80, 30)");

  StackFixture h(Orientation::Horizontal, {{50.0f, 20.0f}, {80.0f, 30.0f}});
  // The panel's own answer, before the core fits it into the available size.
  EXPECT_EQ(h.ui.node(h.panel)->measure_override(h.ui, glm::vec2(100.0f, 40.0f)), glm::vec2(130.0f, 30.0f));
  EXPECT_EQ(ui_test::probe(h.ui, h.children[1]).last_measure_offer, glm::vec2(kStackInf, 40.0f));
  EXPECT_EQ(h.arranged({100.0f, 25.0f}), glm::vec2(130.0f, 30.0f));
  EXPECT_EQ(h.cell(0), "(0, 0, 50, 25)");
  EXPECT_EQ(h.cell(1), "(50, 0, 80, 30)");

  StackFixture empty(Orientation::Vertical, {});
  // Without children the content is zero, so the given size comes back unchanged.
  EXPECT_EQ(empty.arranged({40.0f, 10.0f}), glm::vec2(40.0f, 10.0f));
}

TEST(StackPanel, CrossConstraintFollowsTheExplicitSizeAndTolerantLimits) {
  struct Case {
    f32 width;
    glm::vec2 min_size;
    glm::vec2 max_size;
    f32 offered;
  };
  // The space available is 200. A maximum of 120 cuts it to 120. With minimum 90 and maximum 40 it
  // is first cut to 40 and then raised to 90, so the minimum has the last word.
  const Case cases[] = {
      {150.0f, {0.0f, 0.0f}, {kStackInf, kStackInf}, 150.0f},  // the explicit width wins over 200
      {kStackNaN, {0.0f, 0.0f}, {120.0f, kStackInf}, 120.0f},
      {kStackNaN, {90.0f, 0.0f}, {40.0f, kStackInf}, 90.0f},  // min above max: the larger bound
      {kStackNaN, {kStackNaN, 0.0f}, {kStackNaN, kStackInf}, 200.0f},  // NaN limits: unbounded
  };
  for (const Case& c : cases) {
    StackFixture v(Orientation::Vertical, {{10.0f, 10.0f}}, WidgetBuilder().with_width(c.width));
    Widget& w = v.ui.node_mut(v.panel).widget_mut();
    w.min_size.replace_and_mark(c.min_size);
    w.max_size.replace_and_mark(c.max_size);
    const StackPanel& panel = *v.ui.try_get_of<StackPanel>(v.panel);
    // The result is ignored; the call matters for the offer it leaves in the probe. Calling the
    // override directly shows the panel's own handling of width and limits, without the core's.
    panel.measure_override(v.ui, glm::vec2(200.0f, 100.0f));
    EXPECT_EQ(ui_test::probe(v.ui, v.children[0]).last_measure_offer.x, c.offered) << c.width;
  }
}

TEST(StackPanel, OnlyADifferentOrientationRelaysOut) {
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types and could not share one list otherwise.
  for (auto make : {+[](UserInterface& ui) { return StackPanelBuilder(WidgetBuilder()).build(BuildContext(ui)); },
                    +[](UserInterface& ui) { return WrapPanelBuilder(WidgetBuilder()).build(BuildContext(ui)); }}) {
    UserInterface ui(glm::vec2(800.0f, 600.0f));
    const Handle<UiNode> h = make(ui);
    ui_test::link(ui, h, ui.root_canvas);
    // The layout must be valid before the messages go out, or the final check for an invalid
    // measure would prove nothing.
    ui.update(ui.screen_size, 0.0f);
    // Both kinds of message go to both panels, so one of each pair is foreign to the receiver. The
    // builders start out vertical, which makes this first pair a request for no change, and the
    // layout has to stay valid.
    ui.send(h, StackPanelMessage(StackPanelMessage::Orientation{Orientation::Vertical}));
    ui.send(h, WrapPanelMessage(WrapPanelMessage::Orientation{Orientation::Vertical}));
    ui_test::drain(ui);
    EXPECT_TRUE(ui.node(h).widget().measure_valid);
    ui.send(h, StackPanelMessage(StackPanelMessage::Orientation{Orientation::Horizontal}));
    ui.send(h, WrapPanelMessage(WrapPanelMessage::Orientation{Orientation::Horizontal}));
    EXPECT_EQ(ui_test::drain(ui).size(), 2u);  // no answers
    EXPECT_FALSE(ui.node(h).widget().measure_valid);
  }
}

TEST(WrapPanel, ChildrenBreakIntoLinesThatOverflowTheLimit) {
  struct Case {
    Orientation orientation;
    std::vector<glm::vec2> sizes;
    glm::vec2 limit;
    glm::vec2 desired;
    glm::vec2 reported;
    std::vector<std::string> lines;
    std::vector<std::string> cells;
  };
  // In the first case 40 + 40 = 80 fits into 100, but a third 40 would make 120, so it starts a
  // new line. The first line is max(10, 20) = 20 high and the second starts at y = 20, giving 80
  // by 35. Arranging reports the full limit along the lines and the content size across them,
  // hence 100 by 35.
  const Case cases[] = {
      {Orientation::Horizontal, {{40, 10}, {40, 20}, {40, 15}}, {100, 100}, {80, 35}, {100, 35},
       {"(0, 0, 80, 20) [0, 2)", "(0, 20, 40, 15) [2, 3)"}, {"(0, 0, 40, 20)", "(40, 0, 40, 20)", "(0, 20, 40, 15)"}},
      // Equal to the limit fits.
      {Orientation::Horizontal, {{50, 10}, {50, 10}}, {100, 100}, {100, 10}, {100, 10}, {"(0, 0, 100, 10) [0, 2)"},
       {"(0, 0, 50, 10)", "(50, 0, 50, 10)"}},
      // An oversized first child: an empty line first, the width follows the last line.
      {Orientation::Horizontal, {{150, 10}, {60, 5}}, {100, 100}, {150, 15}, {100, 15},
       {"(0, 0, 0, 0) [0, 0)", "(0, 0, 150, 10) [0, 1)", "(0, 10, 60, 5) [1, 2)"},
       {"(0, 0, 150, 10)", "(0, 10, 60, 5)"}},
      {Orientation::Vertical, {{10, 40}, {20, 40}, {15, 40}}, {100, 100}, {35, 80}, {35, 100},
       {"(0, 0, 20, 80) [0, 2)", "(20, 0, 15, 40) [2, 3)"}, {"(0, 0, 20, 40)", "(0, 40, 20, 40)", "(20, 0, 15, 40)"}},
      {Orientation::Horizontal, {}, {70, 30}, {0, 0}, {70, 0}, {"(0, 0, 0, 0) [0, 0)"}, {}},
      {Orientation::Vertical, {}, {70, 30}, {0, 0}, {0, 30}, {"(0, 0, 0, 0) [0, 0)"}, {}},
  };
  for (const Case& c : cases) {
    WrapFixture w(c.orientation, c.sizes);
    const glm::vec2 desired = w.ui.node(w.panel)->measure_override(w.ui, c.limit);
    for (const Handle<UiNode> child : w.children) {
      // Children are measured without bounds on both axes; the limit only decides where lines
      // break.
      EXPECT_EQ(ui_test::probe(w.ui, child).last_measure_offer, glm::vec2(kStackInf));
    }
    EXPECT_EQ(desired, c.desired) << c.sizes.size();
    EXPECT_EQ(w.arranged(c.limit), c.reported) << c.sizes.size();
    std::vector<std::string> lines;
    for (const WrapLine& line : w.ui.try_get_of<WrapPanel>(w.panel)->lines) {
      // The range is half open: [0, 2) covers children 0 and 1, and [0, 0) is a line without
      // children.
      lines.push_back(fmt::format("{} [{}, {})", rect_text(line.bounds), line.start, line.end));
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<std::string> cells;
    for (usize i = 0; i < w.children.size(); ++i) cells.push_back(w.cell(i));
    EXPECT_EQ(cells, c.cells);
  }
}

TEST(StackPanel, OrientationReadsBack) {
  StackPanel stack;
  stack.orientation.replace_and_mark(Orientation::Horizontal);
  WrapPanel wrap;
  wrap.orientation.replace_and_mark(Orientation::Horizontal);
  Visitor writer;
  ASSERT_TRUE(stack.visit("StackFixture", writer).has_value());
  // The two panels use different region names, so they can share one writer without clashing.
  ASSERT_TRUE(wrap.visit("WrapFixture", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  StackPanel stack_read;
  WrapPanel wrap_read;
  ASSERT_TRUE(stack_read.visit("StackFixture", reader).has_value());
  ASSERT_TRUE(wrap_read.visit("WrapFixture", reader).has_value());
  EXPECT_EQ(stack_read.orientation.get(), Orientation::Horizontal);
  EXPECT_EQ(wrap_read.orientation.get(), Orientation::Horizontal);
}

}  // namespace
}  // namespace torvu
