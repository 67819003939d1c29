// A bot end to end: the real client driven by the real brain, joined to the real server on
// loopback, walks the navigation gauntlet from the red spawn up to the blue site and plants, and
// is blinded by a flashbang going off before its eyes.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "client/scenario/test_input.hpp"
#include "server/match/ordnance.hpp"
#include "net/game/join_support.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::client::join_test {
namespace {

inline const std::string kGauntletMap = "data/maps/_tests/nav_gauntlet/map_baked.glb";

// One bot alone on the gauntlet, no warm-up and a one-second buy phase.
struct GauntletBot {
  GauntletBot()
      : h{data.folder(), [](server::ServerConfig& c) {
          c.map = kGauntletMap;
          c.warmup_secs = 0.0f;
          c.buy_secs = 1.0f;
          c.min_players_to_start = 1;
          c.allow_empty_team_rounds = true;
        }} {}
  JoinFolder data;
  // The scene's sound sources are made when it is stepped: the weapons' sounds must be there.
  bool sounds = [this] {
    const tools::DataPart parts[] = {tools::DataPart::Sounds};
    auto written = tools::test::place_data_set(data.path() / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    return written.has_value();
  }();
  Harness h;
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  PlayerId me;

  // One tick on both sides, the client's scene stepped after its update as the engine's frame does.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      c.step();
      c.e.engine.scenes.pool.borrow_mut(c.game.scene).graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
      h.step();
    }
  }
};

TEST(BotOnLoopback, TheRedCarrierWalksTheGauntletToTheBlueSiteAndPlants) {
  GauntletBot t;
  ASSERT_TRUE(t.c.join_and_play(t.h));
  ASSERT_TRUE(t.c.game.connection.my_player_id);
  t.me = *t.c.game.connection.my_player_id;
  t.c.e.engine.scenes.pool.borrow_mut(t.c.game.scene).graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  if (t.h.core().game_state.get_player(t.me)->team != game::Team::Red) {
    t.c.game.process_keyboard_input(torvu::PhysicalKey::named(torvu::KeyCode::F2), true, std::nullopt);
    t.c.game.process_keyboard_input(torvu::PhysicalKey::named(torvu::KeyCode::F2), false, std::nullopt);
    t.ticks(96);
  }
  ASSERT_EQ(t.c.game.roster.local_team, game::Team::Red);
  TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  t.c.game.harness.test_player = std::move(runner);

  constexpr int kLimit = 192 * 90;
  int tick = 0;
  bool carried = false;
  std::string trace;  // where the bot was each second, for a failure's message
  for (; tick < kLimit && !t.c.game.bomb.bomb_state.planted; ++tick) {
    t.ticks(1);
    if (tick % 192 == 0) {
      const glm::vec3 p = t.c.game.player.state.position.vec();
      trace += fmt::format("  {} s: ({:.1f}, {:.2f}, {:.1f})\n", tick / 192, p.x, p.y, p.z);
    }
    carried = carried || t.c.game.player.weapons.count_of_type(WeaponType::Bomb) == 1;
  }
  const glm::vec3 at = t.c.game.player.state.position.vec();
  std::string decisions;
  for (const auto& line : t.c.log.lines())
    if (line.target.starts_with("client::bot_brain") && !line.message.starts_with("[BOT] tick="))
      decisions += "  " + line.message + "\n";
  ASSERT_TRUE(t.c.game.bot_nav.nav_grid) << "the bot built its grid";
  EXPECT_GT(t.c.game.bot_nav.nav_grid->stats.walkable_nodes, 300u);
  EXPECT_TRUE(carried) << "the server made the bot Red's carrier";
  ASSERT_TRUE(t.c.game.bomb.bomb_state.planted)
      << "no BombPlanted in 90 s; the bot ended at (" << at.x << ", " << at.y << ", " << at.z << ")\n"
      << trace << "its decisions:\n"
      << decisions;
  EXPECT_EQ(t.c.game.bomb.bomb_state.planted_by_team, game::Team::Red);
  ASSERT_TRUE(t.h.core().match);
  EXPECT_TRUE(t.h.core().match->bomb.state.planted) << "the server holds the bomb planted";
  const glm::vec3 site = t.c.game.map_scene.bomb_zone_blue_positions.at(0);
  EXPECT_LT(glm::distance(glm::vec2(t.c.game.bomb.bomb_state.position.x, t.c.game.bomb.bomb_state.position.z),
                          glm::vec2(site.x, site.z)),
            3.0f);
  EXPECT_GT(t.c.game.bomb.bomb_state.position.y, 2.0f) << "on the high platform";
  EXPECT_EQ(t.c.count("Bomb planted by player"), 1u);
  EXPECT_EQ(t.c.count("Nav grid built"), 1u);
  // Before the round the bot has no carrier to follow and heads for the enemy spawn.
  EXPECT_EQ(t.c.count("[BOT] objective: blue_spawn -> bomb_blue_0 (round 1, team Red)"), 1u);
  EXPECT_LT(tick, 192 * 40) << "planted within 40 s\n" << trace << decisions;
}

// Crouched and nothing else: what a blinded brain asks for.
bool only_crouch(const game::PlayerInput& in) {
  game::PlayerInput crouched;
  crouched.crouch = true;
  return in == crouched;
}

TEST(BotOnLoopback, AFlashbangGoingOffBeforeItsEyesBlindsTheBotUntilTheFlashFades) {
  GauntletBot t;
  t.c.e.with_window({1280, 720});  // the HUD refresh publishes the flash
  ASSERT_TRUE(t.c.join_and_play(t.h));
  ASSERT_TRUE(t.c.game.connection.my_player_id);
  t.me = *t.c.game.connection.my_player_id;
  TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  t.c.game.harness.test_player = std::move(runner);
  const bot::BotBrain& brain = *t.c.game.harness.test_player->bot_brain;
  for (int i = 0; i < 192 * 10 && t.c.game.match.game_phase != GamePhase::Playing; ++i) t.ticks(1);
  ASSERT_EQ(t.c.game.match.game_phase, GamePhase::Playing);
  t.ticks(96);  // on its way
  ASSERT_TRUE(t.c.game.hud.hud_created);
  ASSERT_FALSE(t.c.game.flashes.flash_effect);

  // A metre and a half ahead of the eyes the server's own sums give full strength.
  const game::PlayerState& body = t.h.core().players.at(t.me).state;
  const server::match::ThrowContext view = server::match::throw_context(body);
  ASSERT_TRUE(t.h.core().match);
  t.h.core().match->ordnance.resolve_and_broadcast_grenade_detonation(t.me, WeaponType::Flashbang, 900,
                                                                      view.eye + view.forward * 1.5f);
  ASSERT_TRUE(t.h.core().match->combat.flash_states.contains(t.me));

  struct Seen {
    f32 intensity;  // what the brain was given this tick
    bool blinded;
  };
  std::vector<Seen> seen;
  f32 peak = 0.0f;
  for (int i = 0; i < 192 * 6; ++i) {
    const f32 given = t.c.game.flashes.flash_effect ? t.c.game.flashes.flash_effect->intensity : 0.0f;
    const u64 before = t.c.game.prediction.game_tick;
    t.ticks(1);
    ASSERT_EQ(t.c.game.prediction.game_tick, before + 1) << "one client tick a step";
    ASSERT_FALSE(t.c.game.prediction.predicted_states.empty());
    const bool crouched = only_crouch(t.c.game.prediction.predicted_states.back().input_used);
    seen.push_back({given, crouched && brain.reaction_timer == 0.55f && brain.fire_pattern.shots_since_engaged == 0});
    peak = std::max(peak, given);
  }
  EXPECT_FLOAT_EQ(peak, 1.0f) << "the flash reached the bot at full strength";
  usize blinded = 0, free_after = 0;
  bool faded = false;
  for (const Seen& s : seen) {
    if (s.intensity > 0.35f) {
      EXPECT_TRUE(s.blinded) << "intensity " << s.intensity;
      blinded += s.blinded;
    }
    if (blinded > 0 && s.intensity <= 0.35f) {
      faded = true;
      free_after += !s.blinded;
    }
  }
  // Full strength holds for about three seconds and fades over two: blind while above 0.35.
  EXPECT_GT(blinded, 192u * 3);
  EXPECT_LT(blinded, 192u * 5);
  ASSERT_TRUE(faded) << "the flash faded within six seconds";
  EXPECT_GT(free_after, 0u) << "once the flash has faded the bot plays on";
  EXPECT_FALSE(seen.back().blinded);
  EXPECT_FALSE(t.c.game.flashes.flash_effect) << "gone after five seconds";
}

// Short rounds one after another on the gauntlet: every round starts with the bot frozen
// through a two-second buy phase at its spawn.
TEST(BotOnLoopback, TheStartOfARoundIsNotTakenForBeingStuck) {
  JoinFolder data;
  {
    const tools::DataPart parts[] = {tools::DataPart::Sounds};
    ASSERT_TRUE(tools::test::place_data_set(data.path() / "data", parts));
  }
  Harness h{data.folder(), [](server::ServerConfig& c) {
              c.map = kGauntletMap;
              c.warmup_secs = 0.0f;
              c.buy_secs = 2.0f;
              c.round_secs = 6.0f;
              c.round_end_secs = 1.0f;
              c.min_players_to_start = 1;
              c.allow_empty_team_rounds = true;
            }};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  ASSERT_TRUE(c.join_and_play(h));
  TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  c.game.harness.test_player = std::move(runner);
  std::vector<u64> live_from;  // the client tick at which each round went live
  std::vector<u64> stuck_at;
  usize seen = 0;
  GamePhase phase = c.game.match.game_phase;
  for (int i = 0; i < 192 * 20; ++i) {
    c.step();
    c.e.engine.scenes.pool.borrow_mut(c.game.scene).graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    h.step();
    if (c.game.match.game_phase != phase && c.game.match.game_phase == GamePhase::Playing)
      live_from.push_back(c.game.prediction.game_tick);
    phase = c.game.match.game_phase;
    const auto& lines = c.log.lines();
    for (; seen < lines.size(); ++seen)
      if (lines[seen].message.starts_with("[BOT] Stuck!")) stuck_at.push_back(c.game.prediction.game_tick);
  }
  ASSERT_GE(live_from.size(), 2u) << "two rounds went live";
  // Running from its spawn the bot covers far more than 2 m in the first seconds of a round.
  for (const u64 start : live_from)
    for (const u64 stuck : stuck_at)
      EXPECT_FALSE(stuck >= start && stuck < start + 2 * 192)
          << "stuck " << (stuck - start) / 192.0 << " s after the round went live";
}

}  // namespace
}  // namespace varlen::client::join_test
