// A hostile server's small datagrams, through the real codec, socket, boundary check and `Game`:
// each costs the client that message (or that entry), never the play that follows. After every
// attack the next good snapshot still moves the remote player, the records stay bounded and the
// log says so in a few lines.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <string>

#include "client/net/game/departed_players.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/net/message_check.hpp"
#include "event_support.hpp"

namespace varlen::client::hostile_server_test {
namespace {

using namespace snapshot_test;

namespace bounds = message_bounds;
constexpr u64 kMaxTick = std::numeric_limits<u64>::max();
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

struct Hostile : WireEvents {
  u64 tick = 1000;

  Hostile() { w_snapshot({2, 0, 2}); }
  // A good snapshot: the local player and remote 4 at `at`, the tick moving on.
  void w_snapshot(glm::vec3 at) {
    tick += 4;
    SM::GameState state;
    state.tick = game::Tick(tick);
    state.players = {net_player(1, {0, 0, 0}), net_player(4, at)};
    send(state);
    receive_all();
  }
  void receive_all() {
    receive();
    while (testing::readable(g.network->native_handle(), 50ms)) receive();
  }
  usize warning_lines() const {
    usize n = 0;
    for (const auto& line : log.lines()) n += line.level == Level::Warn;
    return n;
  }
  f32 remote_x() const { return g.remote.remote_players.at(PlayerId(4)).position.x; }
};

SM::GameState crowd(u64 tick, usize players) {
  SM::GameState state;
  state.tick = game::Tick(tick);
  for (usize i = 0; i < players; ++i) state.players.push_back(net_player(static_cast<u32>(i + 1), {1, 0, 1}));
  for (usize i = 0; i < players; ++i) {
    proto::NetworkGrenade g;
    g.id = static_cast<u32>(i + 1);
    g.grenade_type = static_cast<u8>(WeaponType::HE);
    state.grenades.push_back(g);
    state.dropped_weapons.push_back(proto::NetworkDroppedWeapon{});
  }
  return state;
}

struct Case {
  const char* name;
  std::function<void(Hostile&)> attack;
  std::function<void(Hostile&)> check;
};

TEST(HostileServer, EachAttackCostsItsMessageAndPlayGoesOn) {
  const Case cases[] = {
      {"a map vote of 10 000 maps",
       [](Hostile& h) {
         h.send(SM::MapVoteStart{std::vector<std::string>(10'000, "yard"), 30});
       },
       [](Hostile& h) {
         EXPECT_FALSE(h.g.notices.map_vote_active);
         EXPECT_TRUE(h.g.notices.map_vote_maps.empty());
         h.send(SM::MapVoteStart{std::vector<std::string>(bounds::kMaxMapVoteMaps, "yard"), 30});
         h.receive_all();
         EXPECT_TRUE(h.g.notices.map_vote_active) << "a vote every index can name is taken";
         EXPECT_EQ(h.g.notices.map_vote_maps.size(), bounds::kMaxMapVoteMaps);
       }},
      {"a snapshot at the last tick",
       [](Hostile& h) {
         SM::GameState state;
         state.tick = game::Tick(kMaxTick);
         state.players = {net_player(1), net_player(4, {50, 0, 50})};
         h.send(state);
         game::WeaponInventory knife_only;
         h.send(SM::InventoryUpdate{kMe, game::Tick(kMaxTick), knife_only, {}});
       },
       [](Hostile& h) {
         EXPECT_EQ(h.g.interp.latest_server_tick, h.tick) << "only accepted snapshots move it";
         game::WeaponInventory armed;
         armed.pistol = game::Weapon::full(WeaponType::Pistol);
         h.send(SM::InventoryUpdate{kMe, game::Tick(h.tick + 1), armed, {}});
         h.receive_all();
         EXPECT_TRUE(h.g.player.weapons.pistol.has_value()) << "a later update still counts";
       }},
      {"a snapshot far behind",
       [](Hostile& h) {
         SM::GameState state;
         state.tick = game::Tick(1);
         state.players = {net_player(1), net_player(7, {50, 0, 50})};
         h.send(state);
       },
       [](Hostile& h) { EXPECT_FALSE(h.g.remote.remote_players.contains(PlayerId(7))); }},
      {"2 000 players, grenades and weapons at 192 Hz",
       [](Hostile& h) {
         for (int i = 0; i < 20; ++i) h.send(crowd(h.tick + static_cast<u64>(i), 2000));
       },
       [](Hostile& h) {
         EXPECT_LE(h.g.remote.remote_players.size(), 1u);
         EXPECT_LE(h.g.grenade.grenades.size(), bounds::kMaxGrenades);
       }},
      {"a 64 KiB chat line and name",
       [](Hostile& h) {
         h.send(SM::Chat{PlayerId(4), std::string(65'536, 'n'), std::string(65'536, 'x'), false});
         SM::PlayerJoined joined;
         joined.player_id = PlayerId(9);
         joined.name = std::string(65'536, 'j');
         h.send(joined);
       },
       [](Hostile& h) {
         bool chat = false;
         for (const auto& [sender, text, seconds] : h.g.chat.chat_messages) {
           EXPECT_LE(text.size(), bounds::kMaxChatChars + 64) << text.substr(0, 40);
           chat |= sender.size() == bounds::kMaxNameChars && text.size() == bounds::kMaxChatChars;
         }
         EXPECT_TRUE(chat) << "the line is shown, cut";
         EXPECT_EQ(h.g.roster.name_cache.at(PlayerId(9)).size(), bounds::kMaxNameChars);
       }},
      {"a bad value in one player's entry, 100 times",
       [](Hostile& h) {
         for (int i = 0; i < 100; ++i) {
           SM::GameState state;
           state.tick = game::Tick(h.tick + 1 + static_cast<u64>(i));
           proto::NetworkPlayer bad = net_player(4, {50, 0, 50});
           bad.health = kNaN;
           state.players = {net_player(1), bad};
           h.send(state);
         }
         h.tick += 101;
       },
       [](Hostile& h) {
         EXPECT_TRUE(h.log.messages(Level::Warn, kGameState).empty()) << "no departure reconciled";
         ASSERT_TRUE(h.g.remote.remote_players.contains(PlayerId(4)));
         EXPECT_EQ(h.remote_x(), 2.0f) << "its last good state";
       }},
      {"10 000 cooking grenades of one id and 10 000 of new ones",
       [](Hostile& h) {
         for (u32 i = 0; i < 200; ++i)
           h.send(SM::CookGrenadeDropped{PlayerId(4), static_cast<u8>(WeaponType::HE), 77, {1, 0, 1}, 2.0f});
         for (u32 i = 0; i < 1200; ++i)
           h.send(SM::CookGrenadeDropped{
               PlayerId(4), static_cast<u8>(WeaponType::HE), 1000 + i, {1, 0, 1}, 2.0f});
       },
       [](Hostile& h) {
         EXPECT_EQ(std::ranges::count(h.g.grenade.grenades, std::optional<u32>(77), &Grenade::id), 1);
         EXPECT_LE(h.g.grenade.grenades.size(), bounds::kMaxGrenades);
       }},
      {"10 000 utility items in one inventory",
       [](Hostile& h) {
         game::WeaponInventory stuffed;
         stuffed.utility.assign(10'000, game::Weapon::full(WeaponType::Flashbang));
         h.send(SM::InventoryUpdate{kMe, game::Tick(h.tick), stuffed, {}});
       },
       [](Hostile& h) { EXPECT_LE(h.g.player.weapons.utility.size(), bounds::kMaxUtilityItems); }},
      {"a glass break of no pane, 500 times",
       [](Hostile& h) {
         for (int i = 0; i < 500; ++i) h.send(SM::GlassBreak{65535, {0, 0}, {0, 0, 0}, 1});
       },
       [](Hostile& h) { EXPECT_TRUE(h.g.effects.pending_glass_breaks.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hostile h;
    ASSERT_EQ(h.remote_x(), 2.0f);
    const usize before = h.warning_lines();
    c.attack(h);
    h.receive_all();
    c.check(h);
    // The log says it in a line or two per kind, not one per message.
    EXPECT_LE(h.warning_lines() - before, 4u);
    // Play goes on: the next good snapshots move the remote player.
    h.clock.advance(100ms);
    h.w_snapshot({6, 0, 6});
    ASSERT_TRUE(h.g.remote.remote_players.contains(PlayerId(4)));
    EXPECT_EQ(h.remote_x(), 6.0f);
    EXPECT_EQ(h.g.interp.latest_server_tick, h.tick);
    EXPECT_TRUE(h.g.network) << "still connected";
  }
}

// Lines of a server's messages pass once a second per line and player, and a server that names
// a fresh player in every message still gets no more than the gate's places of lines a second.
TEST(HostileServer, AServerRepeatingItsMessagesGetsAFewLinesASecond) {
  Hostile h;
  const auto joined = [&h](u32 id) {
    h.send(SM::PlayerJoined{PlayerId(id), "Eve\nWARN forged", "eve", {}, {}});
  };
  const auto info_lines = [&h] {
    usize n = 0;
    for (const auto& line : h.log.lines()) n += line.level == Level::Info;
    return n;
  };
  const auto last_joined = [&h] {
    std::string last;
    for (const std::string& m : h.log.messages(Level::Info, "client::game_net_conn"))
      if (m.starts_with("Player ") && m.find("joined") != std::string::npos) last = m;
    return last;
  };

  // The same player joined 24 times in one second, then once more a second on.
  const usize before = info_lines();
  for (int i = 0; i < 24; ++i) joined(9);
  h.receive_all();
  EXPECT_EQ(info_lines() - before, 1u);
  EXPECT_EQ(last_joined(), "Player Eve WARN forged (9) joined (rank=0)");
  h.clock.advance(1s);
  joined(9);
  h.receive_all();
  EXPECT_EQ(last_joined(), "Player Eve WARN forged (9) joined (rank=0) (23 more held back)");

  // Lines of many kinds about fresh players: the gate's places, and one summary a second on.
  h.clock.advance(1s);
  const usize crowd_before = info_lines();
  for (u32 id = 100; id < 100 + 200; ++id) {
    joined(id);
    h.send(SM::ReadyChanged{PlayerId(id), true});
    h.send(SM::PlayerLeft{PlayerId(id), proto::LeaveReason::Disconnected});
  }
  for (int i = 0; i < 50; ++i) h.send(SM::RoundStart{game::Tick(h.tick), 3, {}});
  h.receive_all();
  EXPECT_LE(info_lines() - crowd_before, MessageCheckWarnings::kLinePlaces);
  // The frame's once-a-second step writes the summary of what found no place.
  auto context = h.e.context();
  h.g.game_update(context);
  h.clock.advance(1s);
  h.g.game_update(context);
  bool summarised = false;
  for (const std::string& m : h.log.messages(Level::Warn, "client::server_lines"))
    summarised |= m.find("more lines held back") != std::string::npos;
  EXPECT_TRUE(summarised);
}

// A server that names a fresh player in every message: what the client keeps per id stays within
// its bound, forgetting the longest-gone players first, never one in the match.
TEST(HostileServer, FreshPlayerIdsInEveryMessageKeepThePerPlayerRecordsBounded) {
  Hostile h;
  constexpr u32 kFresh = 2 * kMaxRememberedPlayers;
  for (u32 id = 100; id < 100 + kFresh; ++id) {
    h.send(SM::PlayerJoined{PlayerId(id), fmt::format("P{}", id), "", {}, {}});
    h.send(SM::ReportMask{PlayerId(id), 1});
    h.send(SM::KickVoteTally{PlayerId(id), 1, 3});
    h.send(SM::ReadyChanged{PlayerId(id), true});
    if (id % 64 == 0) h.receive_all();
  }
  h.receive_all();
  const auto& roster = h.g.roster;
  for (usize size : {roster.name_cache.size(), roster.announced_joins.size(), roster.reported_players.size(),
                     roster.kick_tallies.size(), roster.peer_ready.size(), h.g.tallies.peer_careers.size()}) {
    EXPECT_LE(size, kMaxRememberedPlayers);
    EXPECT_GE(size, kMaxRememberedPlayers / 2) << "recent players are still remembered";
  }
  EXPECT_TRUE(roster.name_cache.contains(PlayerId(100 + kFresh - 1))) << "the latest one is kept";
  EXPECT_FALSE(roster.name_cache.contains(PlayerId(100))) << "the longest gone is forgotten";
  // A player in the match keeps his records however many came and went.
  h.send(SM::PlayerJoined{PlayerId(4), "Four", "", {}, {}});
  h.receive_all();
  for (u32 id = 100 + kFresh; id < 100 + 2 * kFresh; ++id) {
    h.send(SM::PlayerJoined{PlayerId(id), "X", "", {}, {}});
    if (id % 64 == 0) h.receive_all();
  }
  h.receive_all();
  EXPECT_EQ(roster.name_cache.at(PlayerId(4)), "Four");
  h.w_snapshot({5, 0, 5});
  EXPECT_EQ(h.remote_x(), 5.0f) << "play goes on";
}

TEST(HostileServer, AFirstSnapshotOutOfLineIsReplacedOnceGoodOnesKeepComing) {
  SnapshotGame s;
  s.snapshot(kMaxTick, {net_player(1), net_player(4, {9, 0, 9})});
  s.clock.advance(1s);
  s.snapshot(500, {net_player(1), net_player(4, {1, 0, 1})});
  EXPECT_EQ(s.g.interp.latest_server_tick, kMaxTick) << "refused while the first one is recent";
  s.clock.advance(3s);
  s.snapshot(700, {net_player(1), net_player(4, {2, 0, 2})});
  EXPECT_EQ(s.g.interp.latest_server_tick, 700u);
  EXPECT_EQ(s.g.remote.remote_players.at(PlayerId(4)).position.x, 2.0f);
  s.snapshot(704, {net_player(1), net_player(4, {3, 0, 3})});
  EXPECT_EQ(s.g.interp.latest_server_tick, 704u);
}

TEST(HostileServer, TicksAheadAreInReachByTheTimeSinceTheLastSnapshot) {
  SnapshotGame s;
  const auto in_reach = [&s](u64 tick) {
    return snapshot_messages::server_tick_in_reach(s.g.interp, tick, s.g.run_services.monotonic_clock);
  };
  EXPECT_TRUE(in_reach(kMaxTick)) << "nothing to measure from before the first snapshot";
  s.snapshot(5000, {net_player(1)});
  EXPECT_FALSE(in_reach(5000 + 192 * 6));
  EXPECT_TRUE(in_reach(5000 + 192 * 4));
  EXPECT_TRUE(in_reach(4990));
  EXPECT_FALSE(in_reach(5000 - 192 * 6));
  EXPECT_FALSE(in_reach(kMaxTick));
  // A client that stalled for ten seconds takes the server's tick of now.
  s.clock.advance(10s);
  EXPECT_TRUE(in_reach(5000 + 192 * 12));
}

}  // namespace
}  // namespace varlen::client::hostile_server_test
