// The one road of the server's messages once joined: every kind to its handler, the envelope
// rule over real datagrams, and a hostile snapshot through the real codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "client/net/game/player_lookup.hpp"
#include "client/net/network_client.hpp"
#include "game/tuning.hpp"
#include "net/net_test_support.hpp"
#include "snapshot_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

using ServerMsg = proto::ServerMessage;

template <usize... I>
std::array<ServerMsg, sizeof...(I)> every_kind(std::index_sequence<I...>) {
  return {ServerMsg(std::variant_alternative_t<I, ServerMsg::Value>{})...};
}

// Debug lines on, back to the default afterwards.
struct DebugLog {
  // The parsed filter is dereferenced unchecked, so the text must be one that `Filter::parse`
  // accepts. The destructor also runs when an assertion leaves the test early; it sets a
  // default-built filter, not the one that was active before.
  DebugLog() { game::log::set_filter(*game::log::Filter::parse("debug")); }
  ~DebugLog() { game::log::set_filter(game::log::Filter{}); }
};

// Writes the send time into the echo lowest byte first: 1000 is 3 * 256 + 232, so echo[0] is 232,
// echo[1] is 3 and the other six are 0.
SM::Pong pong_sent_at(u64 ms) {
  SM::Pong p;
  for (usize i = 0; i < 8; ++i) p.echo[i] = static_cast<u8>(ms >> (8 * i));
  return p;
}

TEST(DispatchServerMessage, EveryKindChangesItsFieldOrLeavesTheGameAsItWas) {
  DebugLog debug;
  app_test::HeadlessEngine e;
  // Takes the first replicated tunable, whichever it is. The result is dereferenced at once, so
  // the table must hold at least one.
  const game::Tunable& tunable = *std::ranges::find_if(game::tunables(), &game::Tunable::replicated);
  // Picks an end of the range that differs from the default: the maximum, or the minimum when the
  // default already sits at the maximum. Sending the default itself would leave the listing
  // unchanged and fail the row.
  const f32 tuned_to = tunable.default_value == tunable.max ? tunable.min : tunable.max;
  // Tunables live outside `Game`, so the cvar row compares listings instead of looking into the
  // game it is given.
  const std::vector<std::string> tunables_before = game::tunable_listing();

  struct Row {
    ServerMsg message;
    std::function<bool(const Game&)> changed;  // empty: nothing may change
  };
  SM::ConnectAccepted accepted;
  accepted.player_id = PlayerId(9);
  accepted.map_name = "data/maps/yard/map_baked.glb";
  SM::GameState state;
  state.tick = game::Tick(33);
  SM::PlayerJoined joined;
  joined.player_id = PlayerId(4);
  joined.name = "Ann";
  joined.client_id = "key-4";
  SM::InventoryUpdate inventory;
  inventory.player_id = PlayerId(4);
  inventory.tick = game::Tick(8);
  SM::BombStateUpdate bomb;
  bomb.tick = game::Tick(12);
  std::vector<Row> rows = {
      // Without the map file here the join ends at the server browser; with it, it loads the map.
      {accepted, [](const Game& g) { return g.game_state != GameState::Playing; }},
      {SM::WeaponCareerUpdate{{proto::WeaponCareer{}}},
       [](const Game& g) { return g.local_inventory.my_weapons.size() == 1; }},
      {SM::MapInfo{"yard", game::Tick(1), {7}},
       [](const Game& g) { return g.map_join.server_map_sha256.has_value(); }},
      {SM::TickNotice{game::Tick(5)}, {}},
      {proto::BaselineSnapshot{}, {}},
      {SM::CvarUpdate{std::string(tunable.name), tuned_to},
       [&](const Game&) { return game::tunable_listing() != tunables_before; }},
      {SM::ConnectRejected{"full"},
       [](const Game& g) {
         return g.menu.disconnect_notice == "full" && g.game_state == GameState::MainMenu;
       }},
      {pong_sent_at(1'000), [](const Game& g) { return g.connection.ping_history.size() == 1; }},
      {state, [](const Game& g) { return g.interp.latest_server_tick == 33; }},
      {joined,
       [](const Game& g) {
         return g.roster.name_cache.at(PlayerId(4)) == "Ann" && g.roster.peer_client_ids.at(PlayerId(4)) == "key-4" &&
                g.tallies.peer_careers.contains(PlayerId(4));
       }},
      {bomb, [](const Game& g) { return g.bomb.last_bomb_state_tick == game::Tick(12); }},
      {SM::BombCarrierUpdate{PlayerId(4), game::Team::Red},
       [](const Game& g) { return g.bomb.bomb_carrier == PlayerId(4); }},
      {SM::MoneyUpdate{PlayerId(4), 950, 150, {}},
       [](const Game& g) { return g.roster.peer_money.at(PlayerId(4)) == 950; }},
      {inventory, [](const Game& g) { return g.local_inventory.last_inventory_ticks.at(PlayerId(4)) == game::Tick(8); }},
      {SM::Reliable{}, {}},
  };
  // The other kinds, at their defaults, are dispatched too: none may stop the client.
  std::set<usize> explicit_kinds;
  // Gathered before the default-built messages are appended, so a kind with a row above is not
  // added a second time.
  for (const Row& row : rows) explicit_kinds.insert(row.message.value.index());
  // Appended rows accept any outcome, because a default-built message may or may not change the
  // game. They still go through the same dispatch and the same loop below.
  for (ServerMsg& m : every_kind(std::make_index_sequence<ServerMsg::kVariantCount>()))
    if (!explicit_kinds.contains(m.value.index()))
      rows.push_back({std::move(m), [](const Game&) { return true; }});

  // Each row gets a game of its own, so no row sees what an earlier message changed. The index and
  // the name are read first, since dispatch moves the message out of the row.
  for (Row& row : rows) {
    const usize kind = row.message.value.index();
    const std::string name(row.message.name());
    SCOPED_TRACE(name);
    SnapshotGame s;
    s.g.game_state = GameState::Playing;
    // A fixed wall clock of 1050 ms puts the pong row's echoed 1000 ms exactly 50 ms in the past,
    // whatever the machine's time.
    s.g.run_services.wall_clock = [] {
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'050));
    };
    // The debug text stands in for the whole game state: a row without a predicate must leave it
    // identical, character for character.
    const std::string before = s.g.debug();
    s.g.dispatch_server_message(std::move(row.message));
    if (row.changed) {
      EXPECT_TRUE(row.changed(s.g));
    } else {
      EXPECT_EQ(s.g.debug(), before) << "nothing changes";
    }
    // The number is the alternative's position in the variant, so reordering the server message
    // kinds means changing it here too.
    if (kind == 4) {
      EXPECT_TRUE(s.log.contains("BaselineSnapshot in Playing state ignored (post-promotion stale send)"));
    }
  }
  // The cvar row changed a process-wide value, which would otherwise carry over into later tests.
  game::reset_tunables_to_defaults();
}

TEST(DispatchServerMessage, TheServerSetsOnlyReplicatedTunablesAndIsToldOffOnceASecond) {
  app_test::HeadlessEngine e;
  const game::Tunable* sound = game::tunable_named("snd_occlusion_lpf_base");
  const game::Tunable* movement = game::tunable_named("movement_jump_force");
  // Both names must exist and fall on opposite sides of the replicated flag, or the checks below
  // would prove nothing about the rule.
  ASSERT_TRUE(sound != nullptr && !sound->replicated());
  ASSERT_TRUE(movement != nullptr && movement->replicated());
  SnapshotGame s;
  s.g.game_state = GameState::Playing;
  for (int i = 0; i < 50; ++i) s.g.dispatch_server_message(SM::CvarUpdate{"snd_occlusion_lpf_base", 61.0f});
  s.g.dispatch_server_message(SM::CvarUpdate{"movement_jump_force", 7.5f});
  EXPECT_EQ(sound->value(), sound->default_value) << "a client-only tunable stays as the client has it";
  EXPECT_EQ(movement->value(), 7.5f);
  usize refusals = 0;
  // The comparison adds 1 for each matching line and 0 for the others.
  for (const auto& line : s.log.lines())
    refusals += line.message.starts_with("Refused the server's value for ");
  EXPECT_LE(refusals, 1u) << "fifty refusals within a second are one line";
  game::reset_tunables_to_defaults();
}

// A joined client whose connection reads a real UDP socket playing the server.
struct WireGame : SnapshotGame {
  testing::Connected connected;
  app_test::HeadlessEngine e;
  // Read by the wall clock on every call, so a pong echoing 4900 is 100 ms old here. A test may
  // change it between passes.
  u64 wall_ms = 5'000;

  WireGame() {
    // Moves the client out of `connected`, which from here on is used only for its server side.
    g.network = std::make_shared<NetworkClient>(std::move(*connected.client));
    g.game_state = GameState::Playing;
    // The lambda keeps a pointer to this object, so a `WireGame` must stay where it was built
    // while its game can still ask the time.
    g.run_services.wall_clock = [this] {
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(wall_ms));
    };
  }
  void send(const ServerMsg& m) { connected.server.send(m); }
  // Waits up to two seconds for the first datagram and then makes one pass. A failed wait leaves
  // only this helper, not the calling test.
  void receive() {
    ASSERT_TRUE(testing::readable(g.network->native_handle(), 2000ms));
    auto context = e.context();
    g.receive_and_process_server_messages(context);
  }
  // The counterpart of `receive` for a client still joining: the same wait, then the signon drain
  // in place of the match's pass.
  void receive_signon() {
    ASSERT_TRUE(testing::readable(g.network->native_handle(), 2000ms));
    auto context = e.context();
    g.drain_signon_messages(context);
  }
  SM::Reliable envelope(u32 seq, ServerMsg inner) {
    return SM::Reliable{seq, proto::Box<ServerMsg>(std::move(inner))};
  }
};

TEST(ReceiveAndProcess, EnvelopesAreHandledOnceWithinTheLast256AndUnreliableRepliesEveryTime) {
  WireGame w;
  Game& g = w.g;
  // Both envelopes carry number 1, so the second is dropped, while the plain pongs have no number
  // to be remembered by: 1 + 2 gives three pings.
  w.send(w.envelope(1, pong_sent_at(4'900)));
  w.send(w.envelope(1, pong_sent_at(4'900)));
  w.send(pong_sent_at(4'950));
  w.send(pong_sent_at(4'950));
  w.receive();
  EXPECT_EQ(g.connection.ping_history.size(), 3u) << "one envelope and both plain replies";

  // 256 other numbers push the first out of the memory: its copy is handled again.
  for (u32 seq = 2; seq < 2 + 256; ++seq) {
    // Tick notices add no ping, so the history's size keeps counting pongs alone while the numbers
    // 2 to 257 fill the memory.
    w.send(w.envelope(seq, SM::TickNotice{game::Tick(seq)}));
    // Reading at 64, 128, 192 and 256 keeps the datagrams waiting in the socket few, so that none
    // is lost to a full buffer.
    if (seq % 64 == 0) w.receive();
  }
  // The repeat carries a pong where the first 257 carried a tick notice. If it were handled, a
  // fourth ping would show it: the number decides, not the content.
  w.send(w.envelope(257, pong_sent_at(4'990)));
  w.receive();
  EXPECT_EQ(g.connection.ping_history.size(), 3u) << "257 is a repeat of the last 256";
  w.send(w.envelope(1, pong_sent_at(4'900)));
  w.receive();
  EXPECT_EQ(g.connection.ping_history.size(), 4u);
}

TEST(ReceiveAndProcess, WithoutAConnectionNothingChanges) {
  SnapshotGame s;
  app_test::HeadlessEngine e;
  s.g.game_state = GameState::Playing;
  const std::string before = s.g.debug();
  auto context = e.context();
  s.g.receive_and_process_server_messages(context);
  EXPECT_EQ(s.g.debug(), before);
}

TEST(ReceiveAndProcess, AHostileSnapshotHealthIsClampedOrItsEntryDroppedNeverStoppingTheClient) {
  WireGame w;
  Game& g = w.g;
  SM::GameState hostile;
  hostile.tick = game::Tick(70);
  proto::NetworkPlayer me = net_player(1);
  // The three entries part the cases: a negative value on the local player, a NaN on a remote, and
  // a negative value on another remote. Only the NaN costs its entry, hence the count of 1 in the
  // log line below.
  me.health = -3.0f;
  proto::NetworkPlayer nan = net_player(2);
  nan.health = std::numeric_limits<f32>::quiet_NaN();
  proto::NetworkPlayer fine = net_player(3);
  fine.health = -0.5f;
  hostile.players = {me, nan, fine};
  w.send(hostile);
  w.receive();
  EXPECT_EQ(g.player.state.health.get(), 0.0f) << "-3 arrives as 0";
  EXPECT_TRUE(w.log.contains("Recovered missed PlayerDamaged via GameState.health (100.0 → 0.0)"));
  EXPECT_FALSE(g.remote.remote_players.contains(PlayerId(2))) << "the NaN entry is dropped";
  EXPECT_TRUE(w.log.contains("Dropped 1 of the entries of GameState from the server: players.health is "));
  ASSERT_TRUE(g.remote.remote_players.contains(PlayerId(3)));
  EXPECT_EQ(g.remote.remote_players.at(PlayerId(3)).health, 0.0f);
}

TEST(DrainSignonMessages, WhatFollowsTheBaselineInTheSamePassIsDispatchedByTheMatchRules) {
  WireGame w;
  Game& g = w.g;
  g.game_state = GameState::JoiningGame;
  // Puts the join at the point where the ready message has gone out and the baseline is awaited.
  g.map_join.client_ready_sent = true;
  proto::BaselineSnapshot baseline;
  baseline.tick = game::Tick(40);
  baseline.players = {net_player(1), net_player(2)};
  w.send(baseline);
  SM::PlayerJoined late;
  late.player_id = PlayerId(2);
  late.name = "P2";
  // A value other than the default, so the check below can tell that this message's career was
  // stored.
  late.career.opening_kills = 5;
  w.send(late);
  w.send(SM::Chat{PlayerId(2), "P2", "hi", false});
  // All three messages are sent before this single pass, so the state turns to `Playing` while the
  // later two are still to be handled.
  w.receive_signon();
  EXPECT_EQ(g.game_state, GameState::Playing);
  EXPECT_TRUE(g.remote.remote_players.contains(PlayerId(2)));
  EXPECT_EQ(g.tallies.peer_careers.at(PlayerId(2)).opening_kills, 5u);
  EXPECT_FALSE(w.log.contains("backfill during connect"))
      << "the match's roster handler, not the handshake's";
  ASSERT_FALSE(g.chat.chat_messages.empty());
  EXPECT_EQ(std::get<1>(g.chat.chat_messages.front()), "hi");
}

TEST(PushNoticeLine, TheNewestComesFirstAndAFloodKeepsOnlyTheNewest256) {
  Game g;
  for (int i = 0; i < 300; ++i) match_events::push_notice_line(g.chat, "", fmt::format("line {}", i), 8.0f);
  ASSERT_EQ(g.chat.chat_messages.size(), 256u);
  EXPECT_EQ(std::get<1>(g.chat.chat_messages.front()), "line 299");
  EXPECT_EQ(std::get<1>(g.chat.chat_messages.back()), "line 44");
  EXPECT_EQ(std::get<2>(g.chat.chat_messages.front()), 8.0f);
}

}  // namespace
}  // namespace varlen::client::snapshot_test
