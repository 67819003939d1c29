#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_bridge.hpp"

namespace varlen::client::ui_bridge_drawn_test {
namespace {

using torvu::UiCommandTexture;

bool has_glyph_page(const torvu::UiDrawList& list) {
  return std::ranges::any_of(list.commands,
                             [](const torvu::UiDrawCommand& c) { return c.texture.kind == UiCommandTexture::Kind::Font; });
}

// A bridge that nothing draws lays out and runs its widgets but keeps no draw list, so its glyph
// pages never become textures; drawn again, the next update fills the list.
TEST(UiBridgeDrawn, AnUndrawnBridgeKeepsNoDrawListUntilDrawnAgain) {
  ui_bridge::Bridge host(glm::vec2(200.0f, 150.0f));
  torvu::UserInterface& ui = host.ui();
  torvu::BuildContext ctx(ui);
  const auto text = torvu::TextBuilder(torvu::WidgetBuilder().with_height(20.0f)).with_text("Bot_1 joined").build(ctx);
  torvu::BorderBuilder(torvu::WidgetBuilder().with_width(180.0f).with_height(40.0f).with_child(text)).build(ctx);

  EXPECT_TRUE(host.drawn());
  host.update(glm::vec2(200.0f, 150.0f), 0.016f);
  ASSERT_FALSE(host.draw_list().commands.empty());
  EXPECT_TRUE(has_glyph_page(host.draw_list()));

  host.set_drawn(false);
  EXPECT_FALSE(host.drawn());
  EXPECT_TRUE(host.draw_list().commands.empty());
  for (int step = 0; step < 3; ++step) host.update(glm::vec2(200.0f, 150.0f), 0.016f);
  EXPECT_TRUE(host.draw_list().commands.empty());
  EXPECT_TRUE(host.draw_list().vertices.empty());
  EXPECT_GT(ui.node(text).widget().actual_local_size.x, 0.0f) << "layout still runs";

  host.set_drawn(true);
  host.update(glm::vec2(200.0f, 150.0f), 0.016f);
  EXPECT_TRUE(has_glyph_page(host.draw_list()));
}

}  // namespace
}  // namespace varlen::client::ui_bridge_drawn_test
