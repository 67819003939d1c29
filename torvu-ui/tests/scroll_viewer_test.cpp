/*
 * Tests a scroll viewer as the link between a scroll panel and its two scroll bars. Layout passes
 * the content's size on to the bars as a range and a ratio. Wheel turns and scroll requests go
 * through the bars, which clamp them before the panel moves, while requests to show a node or go
 * to the end start at the panel and the bar follows. Since one message leads to another, the tests
 * settle over several updates before they compare bar and panel.
 */
#include "torvu-ui/scroll_viewer.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"

namespace torvu {
namespace {

using ViewerMsg = ScrollViewerMessage;

// A 200 x 200 viewer over a probe of the given size.
struct ScrollViewerFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> viewer;
  Handle<UiNode> content;

  explicit ScrollViewerFixture(glm::vec2 content_size, bool horizontal = false) {
    content = controls_test::sized(ui, content_size);
    viewer = ScrollViewerBuilder(WidgetBuilder().with_width(200.0f).with_height(200.0f))
                 .with_content(content)
                 .with_horizontal_scroll_allowed(horizontal)
                 .build(BuildContext(ui));
    ui_test::link(ui, viewer, ui.root_canvas);
    settle();
  }
  // Sizes, bar ranges and visibility depend on each other through messages, so a single update
  // with one drain isn't enough to rely on.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      ui_test::drain(ui);
    }
  }
  const ScrollViewer& get() const { return *ui.try_get_of<ScrollViewer>(viewer); }
  const ScrollBar& bar(bool vertical) const { return *ui.try_get_of<ScrollBar>(vertical ? get().v_scroll_bar : get().h_scroll_bar); }
  f32 panel_scroll() const { return ui.try_get_of<ScrollPanel>(get().scroll_panel)->scroll.y; }
  // Whether the wheel turn came out of routing marked handled.
  bool wheel(Handle<UiNode> over, f32 amount) {
    // Polls the queue by hand, because the handled flag is only known once the message has been
    // routed, and a drained text wouldn't show it.
    ui.post(over, WidgetMessage(WidgetMessage::MouseWheel{{}, amount}));
    bool handled = false;
    while (auto m = ui.poll_message()) {
      if (const auto* w = m->data<WidgetMessage>(); w && w->is<WidgetMessage::MouseWheel>()) handled = m->handled();
    }
    return handled;
  }
};

TEST(ScrollViewer, TheBarsFollowTheContentAndHideWithNothingToScroll) {
  struct Case {
    f32 height;
    f32 max;
    const char* ratio;
    bool shown;
  };
  // Content of 500 in a view of 200 leaves 300 to scroll and shows 200 / 500 = 0.4 of itself.
  // Content of 100 fits, so the range is empty, the ratio is 1 and the bar is hidden. The first
  // ratio is matched by its beginning only, which leaves out how the float is rounded.
  for (const Case& c : {Case{500.0f, 300.0f, "To SizeRatio(0.4", true}, Case{100.0f, 0.0f, "To SizeRatio(1.0)", false}}) {
    ScrollViewerFixture f({100.0f, c.height});
    EXPECT_EQ(f.bar(true).max.get(), c.max) << c.height;
    EXPECT_EQ(f.ui.node(f.get().v_scroll_bar).widget().is_visible(), c.shown) << c.height;
    EXPECT_FALSE(f.ui.node(f.get().h_scroll_bar).widget().is_visible());
    // The fixture has already drained the earlier messages, so a new arrangement is forced to have
    // the ratio sent again.
    f.ui.node(f.viewer).widget().invalidate_layout();
    f.ui.update(f.ui.screen_size, 0.0f);
    const std::vector<std::string> sent = controls_test::drain_of<ScrollBarMessage>(f.ui);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const std::string& m) { return m.starts_with(c.ratio); }))
        << c.height;
  }

  // Without content the bars are left alone.
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> empty = ScrollViewerBuilder(WidgetBuilder().with_width(100.0f).with_height(100.0f)).build(BuildContext(ui));
  ui_test::link(ui, empty, ui.root_canvas);
  ui.update(ui.screen_size, 0.0f);
  EXPECT_TRUE(controls_test::drain_of<ScrollBarMessage>(ui).empty());
}

TEST(ScrollViewer, TheWheelScrollsTheAxisOfItsModifier) {
  struct Case {
    f32 amount;
    bool shift;
    f32 vertical, horizontal;
    bool handled;
  };
  // One notch moves by the default speed of 30 against its sign: -1 gives 30, and -2 with shift
  // gives 60 on the horizontal axis. A turn of 0 isn't handled and stays free for other nodes.
  const Case cases[] = {
      {-1.0f, false, 30.0f, 0.0f, true},
      {1.0f, false, 0.0f, 0.0f, true},  // already at the start: still handled
      {-2.0f, true, 0.0f, 60.0f, true},
      {0.0f, false, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    ScrollViewerFixture f({500.0f, 500.0f}, true);
    f.ui.keyboard_modifiers.shift = c.shift;
    EXPECT_EQ(f.wheel(f.content, c.amount), c.handled) << c.amount;
    f.settle();
    EXPECT_EQ(f.bar(true).value.get(), c.vertical) << c.amount;
    EXPECT_EQ(f.bar(false).value.get(), c.horizontal) << c.amount;
    EXPECT_EQ(f.panel_scroll(), c.vertical) << c.amount;
  }
}

TEST(ScrollViewer, AnInnerViewerKeepsTheWheelFromTheOuterOne) {
  ScrollViewerFixture outer({10.0f, 10.0f});
  const Handle<UiNode> inner_content = controls_test::sized(outer.ui, {100.0f, 300.0f});
  const Handle<UiNode> inner =
      ScrollViewerBuilder(WidgetBuilder().with_height(600.0f)).with_content(inner_content).build(BuildContext(outer.ui));
  // Replacing the content removes the old node and links the new one under the scroll panel.
  outer.ui.send(outer.viewer, ViewerMsg(ViewerMsg::Content{inner}));
  // The bar's range has to grow first. The old content of 10 left it at 0 to 0, where a request
  // for 90 would be clamped away; the new one allows 600 - 200 = 400.
  outer.settle();
  outer.ui.send(outer.viewer, ViewerMsg(ViewerMsg::VerticalScroll{90.0f}));
  outer.settle();
  ASSERT_EQ(outer.bar(true).value.get(), 90.0f);
  EXPECT_EQ(outer.get().content, inner);
  EXPECT_EQ(outer.ui.node(inner).parent(), outer.get().scroll_panel);
  EXPECT_FALSE(outer.ui.try_get(outer.content));  // the old content went

  // The inner viewer has nothing to scroll but still marks the turn as handled. If the outer one
  // acted on it too, its bar would go from 90 to 60.
  EXPECT_TRUE(outer.wheel(inner_content, 1.0f));  // the inner bar is at its start
  outer.settle();
  EXPECT_EQ(outer.bar(true).value.get(), 90.0f);
}

TEST(ScrollViewer, RequestsScrollThroughTheBarsWhichClamp) {
  ScrollViewerFixture f({100.0f, 500.0f});
  // The bar cuts 1000 to its max of 500 - 200 = 300 and the panel follows the bar, so the two
  // agree although the panel itself has no limit.
  f.ui.send(f.viewer, ViewerMsg(ViewerMsg::VerticalScroll{1000.0f}));
  f.settle();
  EXPECT_EQ(f.bar(true).value.get(), 300.0f);
  EXPECT_EQ(f.panel_scroll(), 300.0f);

  // Scrolling the panel moves the bar once, without scrolling the panel again.
  ScrollViewerFixture end({100.0f, 500.0f});
  end.ui.send(end.viewer, ViewerMsg(ViewerMsg::ScrollToEnd{}));
  const std::vector<std::string> panel = controls_test::drain_of<ScrollPanelMessage>(end.ui);
  // A third message here would mean that the bar's new value was sent back to the panel, which
  // could start a loop between them.
  EXPECT_EQ(panel, (std::vector<std::string>{"To ScrollToEnd", "To VerticalScroll(300.0)"}));
  EXPECT_EQ(end.bar(true).value.get(), 300.0f);
  EXPECT_EQ(end.panel_scroll(), 300.0f);

  // The content starts above the view, which is now at 300, so its top edge at 0 becomes the
  // scroll.
  end.ui.send(end.viewer, ViewerMsg(ViewerMsg::BringIntoView{end.content}));
  EXPECT_EQ(controls_test::drain_of<ScrollPanelMessage>(end.ui),
            (std::vector<std::string>{fmt::format("To BringIntoView({})", end.content), "To VerticalScroll(0.0)"}));
}

TEST(ScrollViewer, SpeedRequestsAreAnsweredOnlyWhenTheyChangeIt) {
  ScrollViewerFixture f({100.0f, 100.0f});
  struct Case {
    ViewerMsg request;
    std::vector<std::string> messages;
  };
  // The cases share one viewer and run in order. The first repeats the default speed of 30 and
  // gets no report, while the later two change a speed and are each confirmed once.
  const Case cases[] = {
      {ViewerMsg::VScrollSpeed{30.0f}, {"To VScrollSpeed(30.0)"}},
      {ViewerMsg::VScrollSpeed{12.0f}, {"To VScrollSpeed(12.0)", "From VScrollSpeed(12.0)"}},
      {ViewerMsg::HScrollSpeed{5.0f}, {"To HScrollSpeed(5.0)", "From HScrollSpeed(5.0)"}},
  };
  for (const Case& c : cases) {
    f.ui.send(f.viewer, c.request);
    EXPECT_EQ(controls_test::drain_of<ScrollViewerMessage>(f.ui), c.messages);
  }
  EXPECT_EQ(std::pair(f.get().v_scroll_speed, f.get().h_scroll_speed), std::pair(12.0f, 5.0f));

  ScrollViewer source = f.get();
  Visitor writer;
  ASSERT_TRUE(source.visit("Viewer", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  // A new viewer has neither these handles nor these speeds, so matching values show that they
  // were saved and read back.
  ScrollViewer read;
  ASSERT_TRUE(read.visit("Viewer", reader).has_value());
  EXPECT_EQ(read.content, source.content);
  EXPECT_EQ(read.scroll_panel, source.scroll_panel);
  EXPECT_EQ(read.v_scroll_bar, source.v_scroll_bar);
  EXPECT_EQ(read.h_scroll_bar, source.h_scroll_bar);
  EXPECT_EQ(std::pair(read.v_scroll_speed, read.h_scroll_speed), std::pair(12.0f, 5.0f));
}

}  // namespace
}  // namespace torvu
