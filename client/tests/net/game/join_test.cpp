// The join against the real server on loopback: connect, load and prove the map, the baseline,
// snapshots; then a reconnect, a reload of the same map and a map change; the end of a
// connection the server decides, and a client held up by one long update.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "client/net/game/connection.hpp"
#include "client/net/join_rules.hpp"
#include "client/scenario/test_input.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "game/build_id.hpp"
#include "join_support.hpp"
#include "server/match/match.hpp"

namespace varlen::client::join_test {
namespace {

// The server and a client joined to it, both on manual clocks.
struct Loopback {
  explicit Loopback(std::function<void(server::ServerConfig&)> adjust = {})
      : h(data.folder(), std::move(adjust)), c(fmt::format("127.0.0.1:{}", h.port())) {}

  JoinFolder data;
  Harness h;
  JoinClient c;

  // Handshake: the client's Connect reaches the server, whose answers reach the client.
  void handshake() {
    c.step();
    h.settle();
    ASSERT_TRUE(c.readable());
    c.step();
  }
  // Loads the map, proves it and takes the baseline; the server answers between the steps.
  void to_playing() {
    ASSERT_TRUE(c.wait_while(GameState::LoadingMap, [&] { h.pass(); }));
    ASSERT_EQ(c.game.game_state, GameState::JoiningGame);
    ASSERT_TRUE(c.wait_while(GameState::JoiningGame, [&] { h.pass(); }));
    ASSERT_EQ(c.game.game_state, GameState::Playing);
  }
  // The whole join, then a first exchange of play.
  void join_and_play() {
    ASSERT_NO_FATAL_FAILURE(handshake());
    ASSERT_NO_FATAL_FAILURE(to_playing());
    ASSERT_NO_FATAL_FAILURE(play());
  }
  // A few server ticks; the client reads the snapshots they made. The input frames stand for the
  // client's tick, which sends them every tick.
  void play(int ticks = 3) {
    c.game.network->send(proto::ClientMessage::InputFrames{});
    h.pass();
    h.step(ticks);
    ASSERT_TRUE(c.readable());
    c.step();
  }
  // The server's map replaced in place, as a vote or the console does; the client reads the
  // renewed acceptances.
  void server_loads(const std::string& map) {
    auto replaced = h.core().replace_world(map);
    ASSERT_TRUE(replaced) << replaced.error();
    h.core().rejoin_all_clients();
    ASSERT_TRUE(c.readable());
    c.step();
  }
  std::vector<std::string> lines(std::string_view target) const {
    return c.log.messages(Level::Info, target);
  }
};

bool has(const std::vector<std::string>& lines, std::string_view line) {
  return std::ranges::find(lines, line) != lines.end();
}

TEST(JoinOnLoopback, AClientReachesPlayingWithTheJoinLinesAndFollowsSnapshots) {
  Loopback l;
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  Game& g = l.c.game;
  ASSERT_EQ(g.game_state, GameState::LoadingMap);
  ASSERT_TRUE(g.connection.my_player_id.has_value());
  EXPECT_EQ(g.map_join.pending_map_path, kYard);
  ASSERT_TRUE(g.map_join.server_map_sha256.has_value()) << "the MapInfo behind the acceptance";
  const std::string hash = hex_short(l.h.core().map_sha256);

  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  EXPECT_TRUE(g.map_scene.map_loaded);
  EXPECT_EQ(g.map_scene.current_map_path, kYard);
  EXPECT_TRUE(g.chat.chat_messages.empty()) << "no world rank, no rank line";
  const std::string addr = g.config.server_addr;

  const auto init = l.lines("client::game_init");
  EXPECT_TRUE(has(init, fmt::format("Establishing connection to {}...", addr)));
  EXPECT_TRUE(has(init, "Socket connected to server"));
  EXPECT_TRUE(has(init, fmt::format("ClientReady sent ({}); awaiting BaselineSnapshot", hash)));
  const auto net = l.lines("client::game_net");
  const std::string accepted =
      fmt::format("ConnectAccepted! Player ID: {}, Team: ", g.connection.my_player_id->value);
  EXPECT_EQ(std::ranges::count_if(net,
                                  [&](const std::string& s) {
                                    return s.starts_with(accepted) &&
                                           s.ends_with(", Map: " + kYard + ", Ranked: false");
                                  }),
            1);
  EXPECT_TRUE(has(net, fmt::format("MapInfo received during Handshaking (sha256 prefix {})", hash)));
  EXPECT_TRUE(has(net, "Storing map_path for loading: " + kYard));
  EXPECT_EQ(std::ranges::count_if(net,
                                  [](const std::string& s) {
                                    return s.starts_with("Baseline carried ") &&
                                           s.ends_with(" peer client_ids for cache seeding");
                                  }),
            1);
  EXPECT_EQ(l.c.count("Applying BaselineSnapshot: tick="), 1u);
  EXPECT_TRUE(has(l.lines("client::game_map_load"), "Beginning async map load: " + kYard));

  ASSERT_NO_FATAL_FAILURE(l.play());
  EXPECT_GT(g.interp.latest_server_tick, 0u) << "snapshots reach the playing client";
}

// The frame drawn right after the step the baseline arrives in is the match's first: it already
// has the HUD, and the camera stands at the player's eyes, not where the scene left it.
TEST(JoinOnLoopback, TheFirstFrameOfTheMatchHasItsHudAndTheCameraAtThePlayer) {
  Loopback l;
  l.c.e.with_window({800, 600});
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  Game& g = l.c.game;
  {
    auto context = l.c.e.context();
    ASSERT_TRUE(g.before_rendering(context));
  }
  EXPECT_TRUE(g.hud.hud_created);
  EXPECT_FALSE(g.hud.hud_handles.empty());
  const torvu::Graph& graph = l.c.e.engine.scenes.pool.borrow(g.scene).graph;
  const glm::vec3 camera = (*graph.try_get_node(g.camera))->base().local_transform().position().get();
  const glm::vec3 feet = g.player.state.position.vec();
  ASSERT_GT(glm::length(glm::vec2(feet.x, feet.z)), 1.0f) << "the spawn is away from the scene's origin";
  EXPECT_LT(glm::length(glm::vec2(camera.x - feet.x, camera.z - feet.z)), 0.5f);
  EXPECT_GT(camera.y, feet.y) << "at the eyes, above the feet";
}

TEST(JoinOnLoopback, AReconnectAndAReloadOfTheSameMapProveTheMapAgainWithoutLoadingIt) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  const PlayerId first = *g.connection.my_player_id;

  // Reconnect: the old connection says goodbye, the new one starts from nothing.
  g.interp.latest_server_tick = 1'000'000;
  g.initiate_server_connection(g.config.server_addr);
  EXPECT_FALSE(g.network);
  EXPECT_FALSE(g.connection.my_player_id);
  EXPECT_EQ(g.interp.latest_server_tick, 0u) << "a lower tick of the new server is not old";
  l.h.pass();
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  ASSERT_EQ(g.game_state, GameState::LoadingMap);
  EXPECT_NE(*g.connection.my_player_id, first);
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  ASSERT_NO_FATAL_FAILURE(l.play());
  const u64 after_reconnect = g.interp.latest_server_tick;
  EXPECT_GT(after_reconnect, 0u);

  // The server reloads its map: it sends nothing more until this client is ready again. A second
  // on, so that the lines of the join pass the connection's gate again.
  l.c.clock.advance(1s);
  ASSERT_NO_FATAL_FAILURE(l.server_loads(kYard));
  ASSERT_EQ(g.game_state, GameState::LoadingMap);
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  ASSERT_NO_FATAL_FAILURE(l.play());
  EXPECT_GT(g.interp.latest_server_tick, after_reconnect) << "snapshots flow again";

  EXPECT_EQ(l.c.count("Beginning async map load"), 1u) << "the map stayed loaded";
  EXPECT_EQ(l.c.count("ClientReady sent ("), 3u);
  EXPECT_EQ(l.c.count("Applying BaselineSnapshot"), 3u);
}

// A bomb planted on one server is not carried to the next: connecting elsewhere takes the box
// and its beacon out of the scene and forgets the bomb before the new server says a word.
TEST(JoinOnLoopback, ABombPlantedOnTheLastServerIsGoneOnConnectingToTheNext) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  const auto shown = [&](std::string_view name) {
    usize n = 0;
    for (auto [handle, node] : l.c.e.engine.scenes.pool.borrow(g.scene).graph.pool().iter_with_handles())
      n += node.name() == name;
    return n;
  };
  server::match::Bomb& bomb = l.h.core().match->bomb;
  bomb.state.planted = true;
  bomb.state.position = l.h.core().players.at(*g.connection.my_player_id).state.position.vec();
  bomb.state.timer = server::match::kFuseSecs;
  bomb.broadcast_bomb_state_reliable();
  ASSERT_NO_FATAL_FAILURE(l.play());
  ASSERT_TRUE(g.bomb.bomb_state.planted);
  ASSERT_EQ(shown("dropped_bomb"), 1u);
  ASSERT_EQ(shown("bomb_beacon"), 1u);

  Harness next{l.data.folder()};
  g.initiate_server_connection(fmt::format("127.0.0.1:{}", next.port()));
  l.c.step();
  ASSERT_EQ(g.game_state, GameState::Handshaking);
  EXPECT_FALSE(g.bomb.bomb_state.planted);
  EXPECT_TRUE(g.bomb_scene.dropped_bomb_mesh.is_none());
  EXPECT_TRUE(g.bomb_scene.bomb_beacon_light.is_none());
  EXPECT_EQ(shown("dropped_bomb"), 0u);
  EXPECT_EQ(shown("bomb_beacon"), 0u);

  next.settle();
  ASSERT_TRUE(l.c.readable());
  l.c.step();
  ASSERT_TRUE(l.c.wait_while(GameState::LoadingMap, [&] { next.pass(); }));
  ASSERT_TRUE(l.c.wait_while(GameState::JoiningGame, [&] { next.pass(); }));
  ASSERT_EQ(g.game_state, GameState::Playing);
  EXPECT_FALSE(g.bomb.bomb_state.planted);
  EXPECT_EQ(shown("dropped_bomb"), 0u);
  EXPECT_EQ(shown("bomb_beacon"), 0u);
}

// Killed in the warm-up, the player leaves before his respawn and comes back: he is alive again
// and holds the pistol a warm-up spawn gives, not the bare knife his death left him.
TEST(JoinOnLoopback, APlayerKilledInTheWarmupWhoReconnectsHoldsThePistolAgain) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  ASSERT_EQ(l.h.core().match_record().phase, proto::RoundState::Warmup);
  ASSERT_TRUE(g.player.weapons.pistol);
  const PlayerId first = *g.connection.my_player_id;

  // He dies on the other side's spawn, far from where he comes back: his dropped pistol is out
  // of reach there.
  server::ServerCore& core = l.h.core();
  const glm::vec3 far = core.pick_spawn(game::Team::Blue).position;
  core.game_state.get_player_mut(first)->position = far;
  core.players.at(first).state.position = game::WorldPos(far);
  core.kill_player(first, std::nullopt, proto::KillType{proto::KillType::FallDamage{}});
  for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(l.play(1));
  ASSERT_FALSE(g.player.state.is_alive);
  ASSERT_FALSE(core.players.at(first).inventory.pistol) << "the death dropped the pistol";

  g.initiate_server_connection(g.config.server_addr);
  l.h.pass();
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(l.play(1));
  const PlayerId second = *g.connection.my_player_id;
  ASSERT_NE(second, first);

  const game::WeaponInventory& served = core.players.at(second).inventory;
  EXPECT_TRUE(served.pistol);
  EXPECT_EQ(served.current_slot, game::WeaponSlot::Pistol);
  EXPECT_TRUE(g.player.state.is_alive);
  EXPECT_TRUE(g.player.weapons.pistol);
  EXPECT_EQ(g.player.weapons.current_slot, game::WeaponSlot::Pistol) << "the pistol is in hand";
}

// Killed in a round after the warm-up, the player leaves and comes back: he sits the round out
// dead, and the next round starts him as it starts every dead player, with a full pistol, not
// with the bare knife his death left in his stash. Two others play on meanwhile, so that the
// match neither waits nor goes back to its warm-up while he is away.
TEST(JoinOnLoopback, APlayerWhoRejoinsDeadAfterTheWarmupHoldsThePistolAtTheNextRoundStart) {
  Loopback l([](server::ServerConfig& c) {
    c.warmup_secs = 1.0f;
    c.buy_secs = 1.0f;
    c.round_secs = 2.0f;
    c.round_end_secs = 1.0f;
  });
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  server::ServerCore& core = l.h.core();
  server::testing::TestPeer first_rival(l.h.port()), second_rival(l.h.port());
  server::testing::join(l.h, first_rival, "Rival", server::testing::client_id_of(7));
  server::testing::join(l.h, second_rival, "Other", server::testing::client_id_of(8));
  // A server tick with everyone talking; the client reads what it sent.
  const auto tick = [&] {
    for (server::testing::TestPeer* rival : {&first_rival, &second_rival}) {
      rival->send(proto::ClientMessage::InputFrames{});
      rival->drain();
      rival->clear();
    }
    l.play(1);
  };
  const auto phase = [&] { return core.match_record().phase; };
  // A casual warm-up lasts its own half minute once both sides have a player.
  for (int i = 0; i < 8000 && phase() != proto::RoundState::Playing; ++i) ASSERT_NO_FATAL_FAILURE(tick());
  ASSERT_EQ(phase(), proto::RoundState::Playing);
  const u32 round = core.match_record().round_number;

  const PlayerId first = *g.connection.my_player_id;
  core.kill_player(first, std::nullopt, proto::KillType{proto::KillType::FallDamage{}});
  ASSERT_NO_FATAL_FAILURE(tick());
  ASSERT_FALSE(core.players.at(first).inventory.pistol) << "the death dropped the pistol";

  g.initiate_server_connection(g.config.server_addr);
  l.h.pass();
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  ASSERT_NO_FATAL_FAILURE(tick());
  const PlayerId second = *g.connection.my_player_id;
  ASSERT_NE(second, first);
  ASSERT_EQ(core.match_record().round_number, round) << "he is back in the same round";
  ASSERT_FALSE(core.game_state.get_player(second)->is_alive) << "a rejoin after the warm-up waits for the round";
  ASSERT_FALSE(core.players.at(second).inventory.pistol);

  const auto next_round = [&] { return core.match_record().round_number > round && phase() == proto::RoundState::BuyPhase; };
  for (int i = 0; i < 2000 && !next_round(); ++i) ASSERT_NO_FATAL_FAILURE(tick());
  ASSERT_TRUE(next_round());
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(tick());

  const game::WeaponInventory& served = core.players.at(second).inventory;
  ASSERT_TRUE(served.pistol);
  EXPECT_EQ(served.pistol->type(), game::WeaponType::Pistol);
  EXPECT_EQ(served.pistol->reserve, served.pistol->def().reserve_ammo);
  EXPECT_EQ(served.current_slot, game::WeaponSlot::Pistol);
  EXPECT_TRUE(g.player.state.is_alive);
  EXPECT_TRUE(g.player.weapons.pistol) << "the client holds it too";
  EXPECT_EQ(g.player.weapons.current_slot, game::WeaponSlot::Pistol);
}

TEST(JoinOnLoopback, AMapChangeLoadsTheNewMapAndForgetsWhatTheOldMatchTold) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  g.interp.latest_server_tick = 500;
  g.tallies.my_last_snapshot_tick = 400;
  g.roster.peer_money[PlayerId(9)] = 800;
  g.roster.last_life_event_ticks[PlayerId(9)] = game::Tick(3);
  g.roster.is_ready = true;
  g.roster.peer_ready.insert(PlayerId(9));
  g.notices.match_recap_active = true;
  g.notices.round_summary_visible = true;
  // He died in the last round of the old map; the new map's warm-up has him alive.
  g.player.state.is_alive = false;
  l.h.step(3);

  ASSERT_NO_FATAL_FAILURE(l.server_loads(kNetcode));
  ASSERT_EQ(g.game_state, GameState::LoadingMap);
  EXPECT_FALSE(g.map_scene.map_loaded);
  EXPECT_EQ(g.map_join.pending_map_path, kNetcode);
  EXPECT_EQ(g.interp.latest_server_tick, 0u);
  EXPECT_EQ(g.tallies.my_last_snapshot_tick, 0u);
  EXPECT_TRUE(g.roster.peer_money.empty());
  EXPECT_TRUE(g.roster.last_life_event_ticks.empty());
  EXPECT_FALSE(g.roster.is_ready);
  EXPECT_TRUE(g.roster.peer_ready.empty());
  EXPECT_FALSE(g.notices.match_recap_active);
  EXPECT_FALSE(g.notices.round_summary_visible) << "the last round's card of the old map is not shown on the new one";
  EXPECT_TRUE(
      has(l.lines("client::game_net_conn"), fmt::format("Server changed map: {} -> {}", kYard, kNetcode)));

  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  EXPECT_EQ(g.map_scene.current_map_path, kNetcode);
  EXPECT_EQ(l.c.count("Beginning async map load"), 2u);
  EXPECT_TRUE(g.player.state.is_alive) << "the baseline brings him to life";
  EXPECT_EQ(l.c.count("Recovered missed"), 0u) << "the baseline is the whole state: no message was lost";
}

// He died on the old map looking one way; the new map's baseline brings him to life on its spawn,
// facing the way that spawn faces (as the acceptance said), not the way he last looked.
TEST(JoinOnLoopback, AfterAMapChangeHeFacesTheWayTheNewSpawnFaces) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  ASSERT_TRUE(g.connection.my_player_id);
  const PlayerId me = *g.connection.my_player_id;
  // The record as his last frames on the old map left it.
  l.h.core().game_state.get_player_mut(me)->rotation = proto::view_rotation(0.3f, 0.2f);
  g.player.state.is_alive = false;

  ASSERT_NO_FATAL_FAILURE(l.server_loads(kNetcode));
  const f32 spawn_yaw = l.h.core().players.at(me).state.yaw;
  ASSERT_GT(std::abs(spawn_yaw - 0.3f), 0.1f) << "the new spawn faces another way";
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  EXPECT_TRUE(g.player.state.is_alive);
  EXPECT_NEAR(g.player.state.yaw, spawn_yaw, 1e-4f);
}

// Wounded when the map vote changed the map: he starts the new map whole, on the server, whose
// tick writes his movement state into his record, and in his own HUD, which the baseline heals.
TEST(JoinOnLoopback, AfterTheMapVoteChangesTheMapAWoundedPlayerIsWholeOnBothSides) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  const PlayerId me = *g.connection.my_player_id;
  server::ServerCore& core = l.h.core();
  core.players.at(me).state.health = game::Hp(41.0f);
  core.game_state.get_player_mut(me)->health = 41.0f;
  ASSERT_NO_FATAL_FAILURE(l.play());
  ASSERT_EQ(g.player.state.health.get(), 41.0f) << "the snapshot told him of the wound";
  const usize repairs = l.c.count("Recovered missed");

  ASSERT_TRUE(core.match->map_voting.reload_map(kNetcode));
  ASSERT_TRUE(l.c.readable());
  l.c.step();
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  // Frames to simulate: the ticks that take them write his record from his movement state.
  proto::ClientMessage::InputFrames frames;
  for (u64 t = 1; t <= 3; ++t) {
    proto::InputFrame f;
    f.client_tick = game::Tick(t);
    frames.frames.push_back(f);
  }
  g.network->send(std::move(frames));
  l.h.pass();
  ASSERT_NO_FATAL_FAILURE(l.play(6));
  EXPECT_GE(core.players.at(me).frames_consumed, 3u) << "his frames were simulated";
  EXPECT_EQ(core.game_state.get_player(me)->health, 100.0f) << "on the server, after its ticks";
  EXPECT_EQ(g.player.state.health.get(), 100.0f) << "in his HUD";
  EXPECT_EQ(l.c.count("Recovered missed"), repairs) << "the baseline is the whole state: no message was lost";
}

// A slow update let the client repeat its Connect while the first answer was on its way: the
// server answers both, and both answers arrive in one pass.
TEST(JoinOnLoopback, AConnectRepeatedBeforeItsAnswerArrivedIsAcceptedOnce) {
  Loopback l;
  Game& g = l.c.game;
  l.c.step();
  l.h.settle();
  g.network->send(proto::ClientMessage::Connect{
      g.config.player_name, g.config.preferred_team, connection_client_id(g.config, g.settings),
      std::string(game::build_id()), g.config.resolve_mac(), g.config.observer});
  l.h.settle();
  ASSERT_TRUE(l.c.readable());
  l.c.step();
  ASSERT_EQ(g.game_state, GameState::LoadingMap);
  EXPECT_EQ(l.c.count("ConnectAccepted! Player ID: "), 1u);
  EXPECT_EQ(l.c.count("Storing map_path for loading: "), 1u);
  ASSERT_NO_FATAL_FAILURE(l.to_playing());
  ASSERT_NO_FATAL_FAILURE(l.play());
  EXPECT_EQ(l.c.count("Applying BaselineSnapshot"), 1u);
  EXPECT_GT(g.interp.latest_server_tick, 0u);
}

// The server ends a playing client's connection: a kick says so at once, a time-out says so to
// a client that was only held up. A player is back in the menu with the reason; a scenario run
// that timed out ends with its connection-error verdict, a kicked one plays on to its verdict.
TEST(JoinOnLoopback, AClientTheServerRemovedIsToldAndEndsItsConnection) {
  enum class Way { Kicked, TimedOut };
  struct Case {
    const char* name;
    Way way;
    bool scenario;
    std::optional<std::string> notice;  // the start of the menu's notice; none: still playing or ended
    std::optional<int> exit;
  };
  const Case cases[] = {
      {"kicked player", Way::Kicked, false, "KICKED\nYou were kicked from 127.0.0.1:", std::nullopt},
      {"timed-out player", Way::TimedOut, false, "CONNECTION LOST\n127.0.0.1:", std::nullopt},
      {"timed-out scenario", Way::TimedOut, true, std::nullopt, kConnectionErrorStatus},
      {"kicked scenario", Way::Kicked, true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback l;
    Game& g = l.c.game;
    ASSERT_NO_FATAL_FAILURE(l.join_and_play());
    std::optional<int> ended;
    g.run_services.end_process = [&](int status) { ended = status; };
    if (c.scenario) {
      g.harness.test_player = TestInputPlayer{};
      g.harness.test_player->scenario = find_scenario("shoot_target");
      ASSERT_TRUE(g.harness.test_player->scenario);
    }
    const PlayerId me = *g.connection.my_player_id;
    if (c.way == Way::Kicked) {
      ASSERT_TRUE(l.h.core().match);
      l.h.core().match->kick_player_now(me);
    } else {
      l.h.clock.advance(6s);
      l.h.step();
    }
    ASSERT_FALSE(l.h.core().clients.contains(me));
    ASSERT_TRUE(l.c.readable());
    l.c.step();

    EXPECT_EQ(ended, c.exit);
    const bool plays_on = c.scenario && c.way == Way::Kicked;
    EXPECT_EQ(g.network != nullptr, plays_on);
    EXPECT_EQ(g.connection.my_player_id.has_value(), plays_on);
    if (c.notice) {
      EXPECT_EQ(g.game_state, GameState::MainMenu);
      ASSERT_TRUE(g.menu.disconnect_notice);
      EXPECT_TRUE(g.menu.disconnect_notice->starts_with(*c.notice)) << *g.menu.disconnect_notice;
    } else if (plays_on) {
      EXPECT_EQ(g.game_state, GameState::Playing);
      EXPECT_EQ(l.c.count(" left (Kicked)"), 1u) << "the notice of any leave";
    }
  }
}

// What the player had open or held when the server removed him stays behind: the menu he lands in
// and the next match start with no chat line, buy menu or console open and no key held down.
TEST(JoinOnLoopback, WhatThePlayerHadOpenWhenTheServerRemovedHimIsClosed) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  g.controls.chat_input_active = true;
  g.controls.chat_input_buffer = "gg";
  g.controls.buy_menu_open = true;
  g.console.console_open = true;
  g.console.console_input = "he";
  g.controls.tab_held = true;
  g.controls.ptt_held = true;
  g.controls.input.forward = true;
  const PlayerId me = *g.connection.my_player_id;
  ASSERT_TRUE(l.h.core().match);
  l.h.core().match->kick_player_now(me);
  ASSERT_TRUE(l.c.readable());
  l.c.step();
  ASSERT_EQ(g.game_state, GameState::MainMenu);
  EXPECT_FALSE(g.controls.chat_input_active);
  EXPECT_EQ(g.controls.chat_input_buffer, "");
  EXPECT_FALSE(g.controls.buy_menu_open);
  EXPECT_FALSE(g.console.console_open);
  EXPECT_EQ(g.console.console_input, "");
  EXPECT_FALSE(g.controls.tab_held);
  EXPECT_FALSE(g.controls.ptt_held) << "the microphone stays open";
  EXPECT_FALSE(g.controls.input.forward);
}

// An update that takes seconds (a first frame compiling its shaders on a software renderer)
// sends nothing itself; the server, whose limit for a playing client is 5 s, keeps the client.
TEST(JoinOnLoopback, AClientHeldUpInOneLongUpdateIsKeptByTheServer) {
  Loopback l;
  Game& g = l.c.game;
  ASSERT_NO_FATAL_FAILURE(l.join_and_play());
  const PlayerId me = *g.connection.my_player_id;
  ASSERT_EQ(l.h.core().clients.at(me).stage, server::ClientStage::Playing);

  // Six seconds of the server's time pass while the client is away for at least three.
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(50ms);
    l.h.clock.advance(100ms);
    l.h.pass();
  }
  ASSERT_TRUE(l.h.core().clients.contains(me)) << "dropped as silent";
  EXPECT_EQ(l.h.core().clients.at(me).stage, server::ClientStage::Playing);
  EXPECT_GE(g.network->stall_resends(), 2u);
  ASSERT_TRUE(l.c.readable());
  l.c.step();
  EXPECT_EQ(g.game_state, GameState::Playing);
  EXPECT_TRUE(g.network);
}

// Between its ClientReady and its first input the client plays nothing yet: an update that holds
// it there for seconds (the baseline's first frame) must not pass for play, or the server starts
// the round without it. Its first tick's input is what promotes it.
TEST(JoinOnLoopback, AClientHeldUpBeforeItsFirstInputIsNotTakenForAPlayingOne) {
  Loopback l;
  ASSERT_NO_FATAL_FAILURE(l.handshake());
  Game& g = l.c.game;
  ASSERT_TRUE(l.c.wait_while(GameState::LoadingMap, [&] { l.h.pass(); }));
  ASSERT_EQ(g.game_state, GameState::JoiningGame);
  const PlayerId me = *g.connection.my_player_id;
  const auto stage = [&] { return l.h.core().clients.at(me).stage; };
  for (int i = 0; i < 400 && stage() == server::ClientStage::AwaitingReady; ++i) {
    std::this_thread::sleep_for(5ms);
    l.h.pass();
  }
  ASSERT_EQ(stage(), server::ClientStage::BaselineSent);

  // Twice the keep-alive's wait with the client away, the server passing meanwhile.
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(50ms);
    l.h.pass();
  }
  EXPECT_EQ(stage(), server::ClientStage::BaselineSent) << "a loading screen's input sent again";
  EXPECT_EQ(g.network->stall_resends(), 0u);

  ASSERT_TRUE(l.c.wait_while(GameState::JoiningGame, [&] { l.h.pass(); }));
  ASSERT_NO_FATAL_FAILURE(l.play());
  EXPECT_EQ(stage(), server::ClientStage::Playing);
}

}  // namespace
}  // namespace varlen::client::join_test
