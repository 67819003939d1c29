/*
 * Lays out a docking manager, a tab control and a floating window in one interface, draws the
 * frame and counts the pixels each part leaves. Handles tie the pieces together from the inside
 * out: windows are built first, then the tiles that hold them, then the splits, then the manager
 * around the root tile. Messages sent after building change what is on top and which anchors show,
 * so they go out before the frame is settled and drawn. The screen rectangles read afterwards from
 * the same nodes tell the pixel check where to look.
 */
#include <gtest/gtest.h>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/window.hpp"
#include "ui/ui_render_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::ui_docking_draw_test {
namespace {

using namespace torvu;

// The parts fit side by side in 800 by 450: the manager spans x 10 to 530 and y 10 to 440, the tab
// control x 540 to 790 and y 310 to 430, the floating window x 560 to 780 and y 30 to 170. Moving
// or growing one means checking these sums again.
constexpr u32 kWidth = 800;
constexpr u32 kHeight = 450;

class UiDockingScreenTest : public torvu::test::GlTest {};

// One name serves as widget name, title and tab label, and the body reads, for instance,
// "Inspector content". Windows that go into a tile leave `at` at its default.
Handle<UiNode> named_window(const BuildContext& ctx, std::string_view name, glm::vec2 at = {0.0f, 0.0f}) {
  const Handle<UiNode> text = TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(6.0f)))
                                  .with_text(std::string(name) + " content")
                                  .build(ctx);
  return WindowBuilder(WidgetBuilder()
                           .with_name(name)
                           .with_width(220.0f)
                           .with_height(140.0f)
                           .with_desired_local_position(at))
      .with_title(WindowTitle::text(name))
      .with_tab_label(name)
      .with_content(text)
      .build(ctx);
}

// A stand-alone tab control, and a docking layout of a tabbed half beside a split half whose
// lower tile shows its drop anchors, with a floating window over it: a picture for a person to
// look at, with a check that each part left pixels of its own.
TEST_F(UiDockingScreenTest, TabsTilesAnchorsAndAFloatingWindowDrawThroughTheUiPass) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  const BuildContext ctx(ui);
  TabControlBuilder tabs(
      WidgetBuilder().with_width(250.0f).with_height(120.0f).with_desired_local_position({540.0f, 310.0f}));
  // The same `tabs` is used in each round and again for the build, so with_tab has to add to the
  // builder in place; its result is dropped here.
  for (const char* label : {"Scene", "Assets", "Log"}) {
    std::move(tabs).with_tab(TabDefinition{
        Uuid::new_v4(),
        TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(4.0f))).with_text(label).build(ctx),
        TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(8.0f)))
            .with_text(std::string(label) + " page")
            .build(ctx),
        std::string_view(label) != "Scene", std::nullopt});
  }
  const Handle<UiNode> tab_control = std::move(tabs).with_initial_tab(1).build(ctx);

  const Handle<UiNode> a = named_window(ctx, "Inspector");
  const Handle<UiNode> b = named_window(ctx, "Hierarchy");
  const Handle<UiNode> c = named_window(ctx, "Viewport");
  const Handle<UiNode> left =
      TileBuilder(WidgetBuilder()).with_content(TileContent::MultiWindow{0, {a, b}}).build(ctx);
  const Handle<UiNode> top = TileBuilder(WidgetBuilder()).with_content(TileContent::Window{c}).build(ctx);
  // Left without content, so the anchors made visible below are what this tile has to show.
  const Handle<UiNode> bottom = TileBuilder(WidgetBuilder()).build(ctx);
  const Handle<UiNode> right =
      TileBuilder(WidgetBuilder()).with_content(TileContent::vertical(0.55f, top, bottom)).build(ctx);
  const Handle<UiNode> root =
      TileBuilder(WidgetBuilder()).with_content(TileContent::horizontal(0.4f, left, right)).build(ctx);
  const Handle<UiNode> manager = DockingManagerBuilder(WidgetBuilder()
                                                           .with_width(520.0f)
                                                           .with_height(430.0f)
                                                           .with_desired_local_position({10.0f, 10.0f})
                                                           .with_child(root))
                                     .build(ctx);
  const Handle<UiNode> floating = named_window(ctx, "Console", {560.0f, 30.0f});
  ui.send(tab_control, WidgetMessage(WidgetMessage::Topmost{}));
  ui.send(floating, WidgetMessage(WidgetMessage::Topmost{}));
  const Tile& lower = *ui.try_get_of<Tile>(bottom);
  for (const Handle<UiNode> anchor :
       {lower.left_anchor, lower.right_anchor, lower.top_anchor, lower.bottom_anchor, lower.center_anchor})
    ui.send(anchor, WidgetMessage(WidgetMessage::Visibility{true}));
  send_background(ui, lower.center_anchor);
  // An empty result means that nothing was drawn, and the pixel counts below need a full frame,
  // hence the assertion that follows.
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_docking"));
  for (const Handle<UiNode> h : {tab_control, a, c, floating, lower.center_anchor, manager}) {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    // A node that got no real layout would have next to no pixels to count, so it is reported by
    // its size first.
    ASSERT_GT(r.w(), 10.0f) << fmt::format("{}", h);
    // Nothing paints a backdrop in this test, so black stands for pixels that no widget covered.
    // The manager's rectangle also takes in the pixels of its tiles and windows.
    const usize own = test::pixels_unlike(rgba, kWidth, kHeight, r, Color{0, 0, 0, 255}, 2, 2);
    EXPECT_GT(own, 20u) << fmt::format("{}", h);
  }
}

}  // namespace
}  // namespace varlen::client::ui_docking_draw_test
