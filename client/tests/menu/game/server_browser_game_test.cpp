// The server browser against the real server on loopback: a favourite at the server is probed,
// shows online with the server's answer, and Enter on its row joins the match.
#include <gtest/gtest.h>

#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

// Drives client and server by hand, one after the other: a client step sends the probe, one pass
// of the server answers it, and a second client step takes in the answer and rewrites the page.
// Each wait for a readable socket needs the other side to have sent first, so the order of steps
// and passes is fixed. The same pair then carries the join that Enter starts.
TEST(ServerBrowserOnLoopback, AFavouriteShowsOnlineAndEnterJoinsIt) {
  JoinFolder data;
  Harness h{data.folder()};
  const std::string address = fmt::format("127.0.0.1:{}", h.port());
  JoinClient c{""};
  c.game.game_state = GameState::ServerBrowser;
  c.game.settings.favorite_servers = {ServerEntry{address, std::nullopt}};
  c.game.settings.recent_servers.clear();
  c.game.menu.probe_socket = std::make_shared<proto::NetworkSocket>(std::move(*proto::NetworkSocket::bind("127.0.0.1:0")));
  // A time well in the past, so that the first step already finds a probe due.
  c.game.menu.last_probe_time = -10.0f;
  c.step();
  ASSERT_TRUE(c.game.menu.probe_sent_at.contains(address));
  EXPECT_NE(c.game.menu.menu_display_text.find("  Checking* " + address), std::string::npos) << c.game.menu.menu_display_text;
  ASSERT_TRUE(testing::readable(h.core().socket.native_handle(), 2000ms));
  h.pass();
  ASSERT_TRUE(testing::readable(c.game.menu.probe_socket->native_handle(), 2000ms));
  c.step();
  const auto& status = c.game.menu.server_status.at(address);
  EXPECT_TRUE(status.online);
  EXPECT_EQ(status.players, 0u);
  const std::string row = fmt::format("  Online* {} ({}) 0/{}", status.name, address, status.capacity);
  EXPECT_NE(c.game.menu.menu_display_text.find(row), std::string::npos) << c.game.menu.menu_display_text;
  EXPECT_GT(status.capacity, 0u);

  // One favourite and no recent servers make a single row. RecentServer counts through the joint
  // list, favourites first, so index 0 is the favourite.
  c.game.process_server_browser_input(torvu::KeyCode::ArrowDown);
  EXPECT_EQ(c.game.menu.server_browser_selection, ServerBrowserOption(server_browser_option::RecentServer{0}));
  c.game.process_server_browser_input(torvu::KeyCode::Enter);
  EXPECT_EQ(c.game.game_state, GameState::Handshaking);
  EXPECT_EQ(c.game.config.server_addr, address);
  EXPECT_TRUE(c.join_and_play(h));
}

}  // namespace
}  // namespace varlen::client::join_test
