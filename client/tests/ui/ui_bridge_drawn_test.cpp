#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// Routed messages wait in the bridge as messages and become text only when taken: the texts
// are those the messages had when routed, in order, though the interface changed meanwhile.
TEST(UiBridgeRouted, TakenMessagesReadAsTheyWereWhenRouted) {
  const auto build = [](torvu::UserInterface& ui) {
    return torvu::TextBuilder(torvu::WidgetBuilder().with_height(20.0f)).with_text("Bot_1").build(torvu::BuildContext(ui));
  };
  const auto send = [](torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> text) {
    ui.send(text, torvu::TextMessage(torvu::TextMessage::Text{"Bot_1 joined"}));
    ui.send(text, torvu::WidgetMessage(torvu::WidgetMessage::Width{120.0f}));
    ui.post(text, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{false}));
  };
  // What routing gives, formatted on the spot.
  torvu::UserInterface reference(glm::vec2(200.0f, 150.0f));
  send(reference, build(reference));
  std::vector<std::string> expected;
  while (std::optional<torvu::UiMessage> message = reference.poll_message()) expected.push_back(message->debug());
  ASSERT_EQ(expected.size(), 3u);

  ui_bridge::Bridge host(glm::vec2(200.0f, 150.0f));
  const torvu::Handle<torvu::UiNode> text = build(host.ui());
  send(host.ui(), text);
  host.update(glm::vec2(200.0f, 150.0f), 0.016f);
  EXPECT_EQ(host.pending_count(), 3u);
  host.ui().remove_node(text);
  std::vector<std::string> taken;
  while (std::optional<ui_bridge::RoutedMessage> message = host.take_pending()) taken.push_back(message->text());
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(host.pending_count(), 0u);
}

}  // namespace
}  // namespace varlen::client::ui_bridge_drawn_test
