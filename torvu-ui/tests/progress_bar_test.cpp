/*
 * Checks that a progress bar sizes its indicator as a share of its own width, clamps requested
 * values, and skips layout work for an unchanged one. BarFixture builds a 200 x 20 bar on the root
 * canvas and brings it to a settled layout, after which the tests read the indicator or send
 * requests. The second test deliberately runs no update after a request, so the measure flag still
 * shows what the request did. The saved form is read back at the end.
 */
#include "torvu-ui/progress_bar.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/canvas.hpp"

namespace torvu {
namespace {

struct BarFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> bar;

  explicit BarFixture(f32 progress) {
    bar = ProgressBarBuilder(WidgetBuilder().with_width(200.0f).with_height(20.0f)).with_progress(progress).build(BuildContext(ui));
    ui_test::link(ui, bar, ui.root_canvas);
    // The indicator's size depends on the arranged size of the bar, so one round of layout and
    // messages is not taken as enough: the second lays out what the first one changed.
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const ProgressBar& get() const { return *ui.try_get_of<ProgressBar>(bar); }
};

TEST(ProgressBar, TheIndicatorFollowsTheProgressAfterArrange) {
  // The bar is 200 wide, so 0.25 gives 0.25 * 200 = 50. The height is always the bar's full 20,
  // even at zero progress.
  const std::pair<f32, f32> cases[] = {{0.25f, 50.0f}, {0.0f, 0.0f}, {1.0f, 200.0f}};
  for (const auto& [progress, width] : cases) {
    BarFixture b(progress);
    const Widget& indicator = b.ui.node(b.get().indicator.get()).widget();
    EXPECT_EQ(indicator.width.get(), width) << progress;
    EXPECT_EQ(indicator.height.get(), 20.0f) << progress;
  }
  BarFixture b(0.5f);
  // bar -> border -> canvas -> border filled with the brightest brush
  const Handle<UiNode> body = b.get().body.get();
  ASSERT_NE(b.ui.try_get_of<Border>(body), nullptr);
  const Handle<UiNode> canvas = b.ui.node(body).children()[0];
  ASSERT_NE(b.ui.try_get_of<Canvas>(canvas), nullptr);
  EXPECT_EQ(b.ui.node(canvas).children()[0], b.get().indicator.get());
  EXPECT_EQ(b.ui.node(b.get().indicator.get()).widget().background.get().name.as_str(), "Global.Brush.Brightest");
}

TEST(ProgressBar, RequestsAreClampedAndAnUnchangedValueKeepsTheLayout) {
  const std::pair<f32, f32> cases[] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {0.3f, 0.3f}};
  for (const auto& [sent, stored] : cases) {
    BarFixture b(0.6f);
    b.ui.send(b.bar, ProgressBarMessage(ProgressBarMessage::Progress{sent}));
    // The one line is the request itself.
    EXPECT_EQ(ui_test::drain(b.ui).size(), 1u);  // never answered
    EXPECT_EQ(b.get().progress.get(), stored);
    // A changed value, clamped or not, makes the bar's measure stale.
    EXPECT_FALSE(b.ui.node(b.bar).widget().measure_valid);
  }
  BarFixture b(0.6f);
  // The value is the one already stored, so the measure stays valid.
  b.ui.send(b.bar, ProgressBarMessage(ProgressBarMessage::Progress{0.6f}));
  ui_test::drain(b.ui);
  EXPECT_TRUE(b.ui.node(b.bar).widget().measure_valid);

  // A copy, because visit() both reads and writes and needs an object it may change, while get()
  // returns a const one.
  ProgressBar source = b.get();
  Visitor writer;
  ASSERT_TRUE(source.visit("Bar", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ProgressBar read;
  ASSERT_TRUE(read.visit("Bar", reader).has_value());
  EXPECT_EQ(read.progress.get(), 0.6f);
  EXPECT_EQ(read.indicator.get(), source.indicator.get());
  EXPECT_EQ(read.body.get(), source.body.get());
}

}  // namespace
}  // namespace torvu
