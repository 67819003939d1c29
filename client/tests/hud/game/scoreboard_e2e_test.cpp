// The scoreboard on a client playing on the real server over loopback with test peers: held Tab
// shows the three players the server reports, sorted, each with the round trip the server was
// told; a ranked match on an official server, ended by the server's own rounds, is written to
// the career file once.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "client/config/local_stats.hpp"
#include "client/ui/ui_container.hpp"
#include "hud/hud_ui_probe.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using server::testing::TestPeer;

TEST(ScoreboardOnLoopback, TabShowsTheThreePlayersOfTheServerSortedWithTheirPings) {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  c.e.with_window({1920, 1080});  // the HUD is laid out for a window
  ASSERT_TRUE(c.join_and_play(h));
  TestPeer alpha(h.port()), bravo(h.port());
  (void)server::testing::join(h, alpha, "alpha", std::string(32, 'a'));
  (void)server::testing::join(h, bravo, "bravo", std::string(32, 'b'));
  alpha.send(proto::ClientMessage::Ping{1, 35});
  bravo.send(proto::ClientMessage::Ping{1, 80});
  h.pass();
  // A few hundred ticks with both peers alive on the wire, so snapshots carry all three.
  for (int i = 0; i < 400; ++i) {
    c.step();
    h.step();
    if (i % 16 == 0) {
      alpha.send(proto::ClientMessage::InputFrames{});
      bravo.send(proto::ClientMessage::InputFrames{});
      alpha.drain();
      bravo.drain();
    }
  }
  ASSERT_TRUE(c.game.hud.hud_created);
  ASSERT_EQ(c.game.remote.remote_players.size(), 2u);
  c.game.controls.tab_held = true;
  c.step();
  c.step();
  torvu::UserInterface& ui = ui_container::first_mut(c.e.engine.user_interfaces).user_interface();
  hud_test::settle(ui);
  EXPECT_TRUE(hud_test::look(ui, c.game.hud.scoreboard_panel).visible);
  const auto shown = [&](const std::array<WidgetHandle, 10>& half) {
    std::vector<std::string> rows;
    for (const WidgetHandle row : half)
      if (const hud_test::WidgetLook l = hud_test::look(ui, row); l.visible) rows.push_back(l.text);
    return rows;
  };
  const std::vector<std::string> red = shown(c.game.hud.scoreboard_red_row_texts);
  const std::vector<std::string> blue = shown(c.game.hud.scoreboard_blue_row_texts);
  // The server balanced the joiners: Red has the client and bravo, Blue has alpha. Equal scores,
  // kills and deaths sort by name, byte by byte.
  ASSERT_EQ(red.size(), 2u);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_TRUE(red[0].starts_with(" Tester (you) ")) << red[0];
  EXPECT_TRUE(red[1].starts_with(" bravo ")) << red[1];
  EXPECT_TRUE(blue[0].starts_with(" alpha ")) << blue[0];
  // Each with the round trip its client reported to the server.
  EXPECT_NE(red[1].find("   80ms"), std::string::npos) << red[1];
  EXPECT_NE(blue[0].find("   35ms"), std::string::npos) << blue[0];
}

TEST(ScoreboardOnLoopback, ARankedMatchTheServerEndsIsRecordedOnce) {
  JoinFolder data;
  // One round that runs out: the defenders (Blue) win it, and with no regulation that ends the match.
  Harness h{data.folder(), [](server::ServerConfig& c) {
              c.ranked = true;
              c.mr_rounds = 0;
              c.warmup_secs = 0.0f;
              c.buy_secs = 1.0f;
              c.round_secs = 2.0f;
              c.min_players_to_start = 2;
            }};
  const std::string address = fmt::format("127.0.0.1:{}", h.port());
  JoinClient c{address};
  c.e.with_window({1920, 1080});
  c.game.menu.official_servers.addresses = {address};
  ASSERT_TRUE(c.join_and_play(h));
  TestPeer blue(h.port());
  (void)server::testing::join(h, blue, "blueberry", std::string(32, 'b'));
  bool recorded = false;
  for (int i = 0; i < 192 * 12 && !recorded; ++i) {
    c.step();
    h.step();
    if (i % 16 == 0) {
      blue.send(proto::ClientMessage::InputFrames{});
      blue.drain();
    }
    recorded = c.game.tallies.stats_written_this_match;
  }
  ASSERT_TRUE(recorded) << "phase " << static_cast<int>(c.game.match.game_phase);
  EXPECT_EQ(c.game.notices.recap_winner, game::Team::Blue);
  // Another two seconds of the recap write nothing more.
  for (int i = 0; i < 384; ++i) {
    c.step();
    h.step();
    if (i % 16 == 0) blue.send(proto::ClientMessage::InputFrames{});
  }
  const LocalStats saved = LocalStats::load();
  ASSERT_EQ(saved.maps.size(), 1u);
  EXPECT_EQ(saved.maps[0].map, "Yard");
  EXPECT_EQ(saved.maps[0].matches, 1u);
  EXPECT_EQ(saved.maps[0].wins, 0u) << "Red lost";
  EXPECT_EQ(saved.rating_history.size(), 1u);
  ASSERT_TRUE(saved.last_match);
  EXPECT_EQ(saved.last_match->name, "Tester");
  EXPECT_EQ(c.count("Unranked server"), 0u);
}

}  // namespace
}  // namespace varlen::client::join_test
