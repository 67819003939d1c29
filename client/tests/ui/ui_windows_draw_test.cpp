/*
 * Puts a window, a popup and a message box into one interface and checks the frame they render to.
 * All three are laid out apart, so that the pixels counted inside one are not another's. The
 * settled frame has to come before the bounds are read, since it runs the layout and delivers the
 * popup's open message.
 */
#include <gtest/gtest.h>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/window.hpp"
#include "ui/ui_render_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::ui_windows_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 640;
constexpr u32 kHeight = 360;

// Adds nothing to the GL fixture but a suite name of its own; the test takes `server` from the
// base.
class UiWindowsScreenTest : public torvu::test::GlTest {};

// A window, an open popup and a message box through the renderer's UI pass: a picture for a
// person to look at, with a check that each left pixels of its own.
TEST_F(UiWindowsScreenTest, WindowPopupAndMessageBoxDrawThroughTheUiPass) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  const BuildContext ctx(ui);
  const Handle<UiNode> backdrop = BorderBuilder(WidgetBuilder()
                                                    .with_width(static_cast<f32>(kWidth))
                                                    .with_height(static_cast<f32>(kHeight))
                                                    .with_background(Brush::solid(Color{24, 32, 64, 255})))
                                      .build(ctx);
  ASSERT_TRUE(ui.link_nodes(backdrop, ui.root_canvas).has_value());
  const Handle<UiNode> window_text = TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(6.0f)))
                                         .with_text("Window content")
                                         .build(ctx);
  // Covers x 20 to 300 and y 20 to 190, which leaves the popup at x 360 and the box at x 340 clear
  // of it.
  const Handle<UiNode> window =
      WindowBuilder(
          WidgetBuilder().with_width(280.0f).with_height(170.0f).with_desired_local_position({20.0f, 20.0f}))
          .with_title(WindowTitle::text("Settings"))
          .with_content(window_text)
          .build(ctx);
  const Handle<UiNode> popup_text =
      TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(8.0f))).with_text("Popup").build(ctx);
  const Handle<UiNode> popup = PopupBuilder(WidgetBuilder())
                                   .with_content(popup_text)
                                   .with_placement(Placement::at({360.0f, 30.0f}))
                                   .with_restrict_picking(false)
                                   .build(ctx);
  // Only queued here: the popup opens when settled_ui_frame polls the message, so its bounds are
  // of no use before then.
  ui.send(popup, PopupMessage(PopupMessage::Open{}));
  const Handle<UiNode> box =
      MessageBoxBuilder(
          WindowBuilder(WidgetBuilder().with_width(260.0f).with_height(110.0f).with_desired_local_position(
                            {340.0f, 200.0f}))
              .with_title(WindowTitle::text("Quit?")))
          .with_text("Leave the match and lose your progress?")
          .with_buttons(MessageBoxButtons::YesNoCancel)
          .build(ctx);
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_windows"));
  // Inside each, pixels other than the backdrop.
  for (const Handle<UiNode> h : {window, popup, box}) {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    // The popup is given no size, so this low bound is set for it. It is an ASSERT because a
    // collapsed widget would leave next to nothing to sample below.
    ASSERT_GT(r.w(), 10.0f);
    // The colour must equal the backdrop brush above, as any difference would count the whole area
    // as drawn. At 260 x 110 the box gives 128 x 53 = 6784 samples, of which more than 50 must
    // differ.
    const usize own = test::pixels_unlike(rgba, kWidth, kHeight, r, Color{24, 32, 64, 255}, 2, 2);
    EXPECT_GT(own, 50u) << fmt::format("{}", h);
  }
}

}  // namespace
}  // namespace varlen::client::ui_windows_draw_test
