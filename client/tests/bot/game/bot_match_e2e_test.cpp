// A bot end to end: the real client driven by the real brain, joined to the real server on
// loopback, walks the navigation gauntlet from the red spawn up to the blue site and plants.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "client/scenario/test_input.hpp"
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
  ASSERT_TRUE(t.c.game.my_player_id);
  t.me = *t.c.game.my_player_id;
  t.c.e.engine.scenes.pool.borrow_mut(t.c.game.scene).graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  if (t.h.core().game_state.get_player(t.me)->team != game::Team::Red) {
    t.c.game.process_keyboard_input(torvu::PhysicalKey::named(torvu::KeyCode::F2), true, std::nullopt);
    t.c.game.process_keyboard_input(torvu::PhysicalKey::named(torvu::KeyCode::F2), false, std::nullopt);
    t.ticks(96);
  }
  ASSERT_EQ(t.c.game.local_team, game::Team::Red);
  TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  t.c.game.test_player = std::move(runner);

  constexpr int kLimit = 192 * 90;
  int tick = 0;
  bool carried = false;
  std::string trace;  // where the bot was each second, for a failure's message
  for (; tick < kLimit && !t.c.game.bomb_state.planted; ++tick) {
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
  ASSERT_TRUE(t.c.game.nav_grid) << "the bot built its grid";
  EXPECT_GT(t.c.game.nav_grid->stats.walkable_nodes, 300u);
  EXPECT_TRUE(carried) << "the server made the bot Red's carrier";
  ASSERT_TRUE(t.c.game.bomb_state.planted)
      << "no BombPlanted in 90 s; the bot ended at (" << at.x << ", " << at.y << ", " << at.z << ")\n"
      << trace << "its decisions:\n"
      << decisions;
  EXPECT_EQ(t.c.game.bomb_state.planted_by_team, game::Team::Red);
  ASSERT_TRUE(t.h.core().match);
  EXPECT_TRUE(t.h.core().match->bomb.state.planted) << "the server holds the bomb planted";
  const glm::vec3 site = t.c.game.bomb_zone_blue_positions.at(0);
  EXPECT_LT(glm::distance(glm::vec2(t.c.game.bomb_state.position.x, t.c.game.bomb_state.position.z),
                          glm::vec2(site.x, site.z)),
            3.0f);
  EXPECT_GT(t.c.game.bomb_state.position.y, 2.0f) << "on the high platform";
  EXPECT_EQ(t.c.count("Bomb planted by player"), 1u);
  EXPECT_EQ(t.c.count("Nav grid built"), 1u);
  // Before the round the bot has no carrier to follow and heads for the enemy spawn.
  EXPECT_EQ(t.c.count("[BOT] objective: blue_spawn -> bomb_blue_0 (round 1, team Red)"), 1u);
  EXPECT_LT(tick, 192 * 40) << "planted within 40 s\n" << trace << decisions;
}

}  // namespace
}  // namespace varlen::client::join_test
