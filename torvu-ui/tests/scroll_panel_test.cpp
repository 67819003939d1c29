/*
 * Tests how a scroll panel measures its children, shifts them by its scroll, and answers requests
 * to show a node or go to the end. The panel turns those two requests into plain scroll messages
 * to itself, so the tests compare the drained messages as well as the stored scroll. Layout has to
 * run before such a request, because the answer depends on the arranged positions and sizes.
 */
#include "torvu-ui/scroll_panel.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-ui/canvas.hpp"

namespace torvu {
namespace {

using controls_test::placed;
using controls_test::rect_text;
using PanelMsg = ScrollPanelMessage;

// A 100 x 100 panel over a 100 x 400 canvas holding items at y = 50, 300 and 380.
struct ScrollPanelFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> panel;
  Handle<UiNode> canvas;
  std::vector<Handle<UiNode>> items;

  explicit ScrollPanelFixture(bool horizontal = false) {
    for (const f32 y : {50.0f, 300.0f, 380.0f}) {
      // The items are built first, as the canvas takes their handles and the panel then takes the
      // canvas.
      items.push_back(
          ui_test::add_probe(ui, WidgetBuilder().with_desired_local_position({10.0f, y}), glm::vec2(20.0f)));
    }
    canvas = CanvasBuilder(WidgetBuilder().with_width(100.0f).with_height(400.0f).with_children(items))
                 .build(BuildContext(ui));
    panel = ScrollPanelBuilder(WidgetBuilder().with_width(100.0f).with_height(100.0f).with_child(canvas))
                .with_horizontal_scroll_allowed(horizontal)
                .build(BuildContext(ui));
    ui_test::link(ui, panel, ui.root_canvas);
    settle();
  }
  // The second update lays out again after the drained messages have had their effect, such as a
  // new scroll.
  void settle() {
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    ui.update(ui.screen_size, 0.0f);
  }
  const ScrollPanel& get() const { return *ui.try_get_of<ScrollPanel>(panel); }
  // The result starts with the request itself, followed by the scroll messages it caused.
  std::vector<std::string> ask(PanelMsg request) {
    ui.send(panel, std::move(request));
    return controls_test::drain_of<ScrollPanelMessage>(ui);
  }
};

TEST(ScrollPanel, ChildrenGetUnlimitedRoomOnScrolledAxesAndShiftByTheScroll) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> tall = controls_test::sized(ui, {250.0f, 250.0f});
  const Handle<UiNode> panel =
      ScrollPanelBuilder(WidgetBuilder().with_width(100.0f).with_height(100.0f).with_child(tall))
          .build(BuildContext(ui));
  controls_test::no_rounding(ui, panel);
  controls_test::lay_out(ui, panel, {100.0f, 100.0f}, {100.0f, 100.0f});
  // Infinite height lets the child report its full 250, while the width stays bound to the panel's
  // 100.
  EXPECT_EQ(ui_test::probe(ui, tall).last_measure_offer,
            glm::vec2(100.0f, std::numeric_limits<f32>::infinity()));
  // Only the vertical axis scrolls: the wide child is cut to the panel's width.
  EXPECT_EQ(rect_text(placed(ui, tall)), "(0, 0, 100, 250)");

  struct Case {
    f32 scroll;
    const char* rect;
  };
  for (const Case& c : {Case{-20.0f, "(0, 20, 100, 250)"}, Case{1000.0f, "(0, -1000, 100, 250)"},
                        Case{150.0f, "(0, -150, 100, 250)"}}) {
    // The child moves against the scroll, so 150 puts it at y = -150 and -20 at y = 20. The panel
    // takes any number as it is, so limits are up to the sender.
    ui.send(panel, PanelMsg(PanelMsg::VerticalScroll{c.scroll}));
    ui_test::drain(ui);
    EXPECT_EQ(ui.try_get_of<ScrollPanel>(panel)->scroll.y, c.scroll);  // never clamped
    // A new scroll must invalidate the arrangement, or the next layout would keep the child at its
    // old place.
    EXPECT_FALSE(ui.node(panel).widget().arrange_valid);
    controls_test::lay_out(ui, panel, {100.0f, 100.0f}, {100.0f, 100.0f});
    EXPECT_EQ(rect_text(placed(ui, tall)), c.rect) << c.scroll;
  }
}

TEST(ScrollPanel, BringIntoViewMovesTheTopEdgeUpToTheLargestUsefulScroll) {
  struct Case {
    const char* name;
    f32 start_scroll;
    int item;  // -1: the panel's canvas, -2: the empty handle, -3: a node outside
    std::vector<std::string> sent;
  };
  // The content is 400 high and the view 100, so the largest useful scroll is 300. The item at 380
  // is therefore brought to min(380, 300) = 300, not to the top edge. The item at 50 ends at 70
  // and is fully visible at scroll 0, so nothing is sent. From scroll 300 it lies above the view,
  // and its own top, 50, becomes the scroll.
  const Case cases[] = {
      {"below", 0.0f, 1, {"To BringIntoView(", "To VerticalScroll(300.0)"}},
      {"past the useful end", 0.0f, 2, {"To BringIntoView(", "To VerticalScroll(300.0)"}},
      {"already in view", 0.0f, 0, {"To BringIntoView("}},
      {"above", 300.0f, 0, {"To BringIntoView(", "To VerticalScroll(50.0)"}},
      {"the empty handle", 0.0f, -2, {"To BringIntoView("}},
      {"outside the panel", 0.0f, -3, {"To BringIntoView("}},
  };
  for (const Case& c : cases) {
    ScrollPanelFixture f;
    f.ask(PanelMsg(PanelMsg::VerticalScroll{c.start_scroll}));
    // The start scroll must be laid out before the request, so that the items' positions already
    // include it.
    f.settle();
    const Handle<UiNode> target = c.item >= 0    ? f.items[c.item]
                                  : c.item == -2 ? Handle<UiNode>()
                                                 : f.ui.root_canvas;
    const std::vector<std::string> sent = f.ask(PanelMsg(PanelMsg::BringIntoView{target}));
    ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
    // Only the beginning is compared, because the text goes on with the handle.
    EXPECT_TRUE(sent[0].starts_with(c.sent[0])) << c.name;
    if (sent.size() > 1) {
      EXPECT_EQ(sent[1], c.sent[1]) << c.name;
    }
    EXPECT_EQ(f.get().scroll.x, 0.0f) << c.name;
  }
}

TEST(ScrollPanel, ScrollToEndScrollsEachAllowedAxis) {
  ScrollPanelFixture f(true);
  // Vertical gives 400 - 100 = 300. The canvas is as wide as the panel, so the allowed horizontal
  // axis still gets its message, with 0.
  EXPECT_EQ(
      f.ask(PanelMsg(PanelMsg::ScrollToEnd{})),
      (std::vector<std::string>{"To ScrollToEnd", "To VerticalScroll(300.0)", "To HorizontalScroll(0.0)"}));
  EXPECT_EQ(f.get().scroll, glm::vec2(0.0f, 300.0f));

  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> empty =
      ScrollPanelBuilder(WidgetBuilder().with_width(50.0f).with_height(50.0f)).build(BuildContext(ui));
  ui_test::link(ui, empty, ui.root_canvas);
  ui.update(ui.screen_size, 0.0f);
  // With no children the end is 0 and not 0 - 50, and the horizontal axis, not allowed here, gets
  // no message.
  ui.send(empty, PanelMsg(PanelMsg::ScrollToEnd{}));
  EXPECT_EQ(controls_test::drain_of<ScrollPanelMessage>(ui),
            (std::vector<std::string>{"To ScrollToEnd", "To VerticalScroll(0.0)"}));
}

TEST(ScrollPanel, DrawsAnInvisibleHitAreaAndSavesItsScroll) {
  ScrollPanelFixture f;
  DrawingContext ctx;
  f.get().draw(ctx);
  ASSERT_EQ(ctx.render_data.command_buffer.size(), 1u);
  // The area is drawn with zero alpha: it leaves no mark on the screen but gives the panel
  // geometry to be hit between its children.
  EXPECT_EQ(ctx.render_data.command_buffer[0].brush, Brush::solid(Color(0, 0, 0, 0)));

  ScrollPanel source = f.get();
  source.scroll = glm::vec2(3.0f, 42.0f);
  source.horizontal_scroll_allowed = true;
  Visitor writer;
  ASSERT_TRUE(source.visit("Panel", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  ScrollPanel read;
  // Set against the saved value, so that the true found afterwards can only come from the data
  // read.
  read.vertical_scroll_allowed = false;
  ASSERT_TRUE(read.visit("Panel", reader).has_value());
  EXPECT_EQ(read.scroll, source.scroll);
  EXPECT_TRUE(read.vertical_scroll_allowed);
  EXPECT_TRUE(read.horizontal_scroll_allowed);
}

}  // namespace
}  // namespace torvu
