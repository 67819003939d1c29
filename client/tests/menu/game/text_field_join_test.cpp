// Enter in an empty address field connects once more to the last confirmed address: the real
// server on loopback accepts the handshake that follows.
#include <gtest/gtest.h>

#include "net/game/join_support.hpp"

namespace varlen::client {
namespace {

TEST(TextFieldJoin, EnterOnAnEmptyAddressFieldHandshakesWithTheLastAddress) {
  join_test::JoinFolder data;
  join_test::Harness h{data.folder()};
  join_test::JoinClient c{"unused:1"};
  Game& g = c.game;
  g.game_state = GameState::ServerBrowser;
  g.menu.direct_connect_address = fmt::format("127.0.0.1:{}", h.port());
  g.menu.text_input_active = true;
  g.process_text_input_for_fields(torvu::KeyCode::Enter, std::nullopt);
  EXPECT_FALSE(g.menu.text_input_active);
  ASSERT_EQ(g.game_state, GameState::Handshaking);
  EXPECT_EQ(g.config.server_addr, g.menu.direct_connect_address);
  c.step();
  h.settle();
  ASSERT_TRUE(c.readable());
  c.step();
  EXPECT_EQ(g.game_state, GameState::LoadingMap) << "accepted by the server";
  EXPECT_TRUE(g.connection.my_player_id.has_value());
}

}  // namespace
}  // namespace varlen::client
