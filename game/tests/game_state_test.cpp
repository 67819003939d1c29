/*
 * Checks the match state from two sides: loading spawn points from a map, and keeping player
 * records through damage, death and removal. new_with_map returns either a state with spawns for
 * both teams and no players, or an error that names the map file or the faulty spawn. Players are
 * then added by id, and damage_player updates victim and attacker together. The player test runs
 * as one sequence on one state, so later checks rely on the kills, deaths and removals before
 * them.
 */
#include "game/game_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>

#include "support/map_fixture.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game::game_state_test {

constexpr f32 kPi = std::numbers::pi_v<f32>;

TEST(GameStateSpawns, ReadsMarkersByName) {
  testing::TempRoot root;
  // A marker is a spawn when its name holds "spawn" and a team colour, in any letter case.
  // spawn_ct lacks a colour and red_flag lacks "spawn", so both are left out. A name with both
  // colours goes to red.
  const std::string path = testing::write_map(R"(
map spawns
box material_concrete_floor size 10 1 10 at 0 -0.5 0
marker Spawn_RED.001       at 1 0 2
marker spawn_blue_bordered at 3 0 4 rot 0 90 0
marker SPAWN_Blue_2        at -3 -50 4 rot 0 180 0
marker spawn_ct            at 9 0 9
marker red_flag            at 8 0 8
)");
  const auto log = torvu::Log::add_listener();
  auto state = GameState::new_with_map(path);
  ASSERT_TRUE(state) << state.error().message;
  // "bordered" contains the letters of "red".
  ASSERT_EQ(state->red_spawns.size(), 2u);
  ASSERT_EQ(state->blue_spawns.size(), 1u);
  EXPECT_EQ(state->red_spawns[0].position, glm::vec3(1, 0, 2));
  EXPECT_NEAR(state->red_spawns[0].yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(state->red_spawns[1].yaw, kPi / 2, 1e-5f);  // +90° about y faces +x
  // A half turn may come out as +pi or -pi, which face the same way, so the sign is dropped.
  EXPECT_NEAR(std::fabs(state->blue_spawns[0].yaw), kPi, 1e-5f);
  // -50 is the lowest height accepted; the error cases below refuse -50.5.
  EXPECT_EQ(state->blue_spawns[0].position.y, -50.0f);
  EXPECT_TRUE(state->players.empty());
  EXPECT_EQ(state->tick, 0u);
  std::vector<std::string> lines;
  while (auto m = log->try_recv()) lines.push_back(m->text);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "Loaded red spawn 'Spawn_RED.001' at [1.0, 0.0, 2.0] yaw=0.00\n"),
      lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Loaded 2 red spawns, 1 blue spawns from " + path + "\n"),
            lines.end());
}

TEST(GameStateSpawns, ContentErrors) {
  testing::TempRoot root;
  struct Case {
    std::string_view markers;
    std::string message;  // {} is the path
  };
  // Red is looked for first, so a map with neither colour reports red. The height cases do have
  // both teams, so the range is what fails; 200 itself is already refused.
  const Case cases[] = {
      {"marker spawn_red_1 at 0 0 0\n",
       "Map {} has no blue spawns - add nodes with 'spawn' and 'blue' in name"},
      {"marker spawn_ct at 0 0 0\n", "Map {} has no red spawns - add nodes with 'spawn' and 'red' in name"},
      {"marker spawn_red_1 at 0 200 0\nmarker spawn_blue_1 at 0 0 0\n",
       "Spawn 'spawn_red_1' Y out of range: 200 (expected feet on a floor, roughly [-50, 200])"},
      {"marker spawn_red_1 at 0 -50.5 0\nmarker spawn_blue_1 at 0 0 0\n",
       "Spawn 'spawn_red_1' Y out of range: -50.5 (expected feet on a floor, roughly [-50, 200])"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives the maps the names m0, m1 and so on.
    const std::string path =
        testing::write_map("map m" + std::to_string(n++) + "\n" + std::string(c.markers));
    auto state = GameState::new_with_map(path);
    ASSERT_FALSE(state) << c.markers;
    std::string expected = c.message;
    // The path is known only after the map is written, so it is filled in here. The height
    // messages have no {} and stay as they are.
    if (const usize at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(state.error().message, expected);
  }
  // Only the start is compared, as the text after the colon is the underlying cause.
  EXPECT_TRUE(GameState::new_with_map("data/none.glb")
                  .error()
                  .message.starts_with("Failed to open map file data/none.glb: "));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The file opens, and the failure comes from parsing.
  std::ofstream("data/junk.glb") << "not a glb";
  EXPECT_TRUE(GameState::new_with_map("data/junk.glb")
                  .error()
                  .message.starts_with("Failed to parse GLB data/junk.glb: "));
}

TEST(GameState, PlayersAndDamage) {
  GameState state;
  state.add_player(PlayerId(1), "Ann", Team::Red, SpawnPoint{{1, 0, 2}, kPi / 2});
  state.add_player(PlayerId(2), "Bob", Team::Blue, SpawnPoint{{0, 0, 0}, 0});
  const protocol::NetworkPlayer* ann = state.get_player(PlayerId(1));
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->health, 100.0f);
  EXPECT_EQ(ann->money, 800u);
  EXPECT_TRUE(ann->is_alive && ann->is_grounded);
  EXPECT_EQ(ann->offhand_weapon, 255);
  // A yaw of pi/2 about y is stored as a quaternion, whose y part is the sine of half the angle.
  EXPECT_NEAR(ann->rotation.y, std::sin(kPi / 4), 1e-6f);
  EXPECT_EQ(state.get_player_team(PlayerId(2)), Team::Blue);
  EXPECT_FALSE(state.get_player_team(PlayerId(9)));

  // The result has three states: false for a hit survived, true for a hit that killed, and nullopt
  // when no damage was dealt because the victim is dead or unknown.
  EXPECT_EQ(state.damage_player(PlayerId(2), PlayerId(1), 30.0f), false);
  EXPECT_EQ(state.get_player(PlayerId(2))->health, 70.0f);
  // 70 - 150 would be -80; health stops at 0.
  EXPECT_EQ(state.damage_player(PlayerId(2), PlayerId(1), 150.0f), true);
  EXPECT_EQ(state.get_player(PlayerId(2))->health, 0.0f);
  EXPECT_FALSE(state.get_player(PlayerId(2))->is_alive);
  EXPECT_TRUE(state.get_player(PlayerId(2))->died_this_round);
  EXPECT_EQ(state.get_player(PlayerId(2))->deaths, 1);
  EXPECT_EQ(state.get_player(PlayerId(1))->kills, 1);
  // A dead player takes no more damage: no kill counted twice.
  EXPECT_EQ(state.damage_player(PlayerId(2), PlayerId(1), 10.0f), std::nullopt);
  EXPECT_EQ(state.get_player(PlayerId(1))->kills, 1);
  EXPECT_EQ(state.damage_player(PlayerId(7), PlayerId(1), 10.0f), std::nullopt);

  // Re-adding resets the record.
  state.add_player(PlayerId(2), "Bob", Team::Blue, SpawnPoint{});
  EXPECT_EQ(state.get_player(PlayerId(2))->deaths, 0);
  EXPECT_EQ(state.get_player(PlayerId(2))->health, 100.0f);
  // A death without a killer (the victim named as attacker) adds no kill.
  EXPECT_EQ(state.damage_player(PlayerId(2), PlayerId(2), 500.0f), true);
  EXPECT_EQ(state.get_player(PlayerId(2))->kills, 0);
  EXPECT_EQ(state.get_player(PlayerId(2))->deaths, 1);
  // An attacker who left counts nothing.
  state.add_player(PlayerId(2), "Bob", Team::Blue, SpawnPoint{});
  EXPECT_EQ(state.damage_player(PlayerId(2), PlayerId(40), 500.0f), true);
  EXPECT_EQ(state.get_player(PlayerId(2))->deaths, 1);

  // The 8-bit counters stop at 255.
  protocol::NetworkPlayer* a = state.get_player_mut(PlayerId(1));
  a->kills = 255;
  state.add_player(PlayerId(3), "Cy", Team::Blue, SpawnPoint{});
  state.get_player_mut(PlayerId(3))->deaths = 255;
  // One more kill and death on 255 would wrap to 0 in eight bits.
  EXPECT_EQ(state.damage_player(PlayerId(3), PlayerId(1), 500.0f), true);
  EXPECT_EQ(state.get_player(PlayerId(1))->kills, 255);
  EXPECT_EQ(state.get_player(PlayerId(3))->deaths, 255);

  EXPECT_EQ(state.get_all_players().size(), 3u);
  EXPECT_EQ(state.get_all_players()[0].id, PlayerId(1));
  state.remove_player(PlayerId(1));
  // The second call finds no such player and does nothing.
  state.remove_player(PlayerId(1));
  EXPECT_FALSE(state.get_player(PlayerId(1)));
  // A broken stored health is a broken invariant.
  state.get_player_mut(PlayerId(2))->is_alive = true;
  state.get_player_mut(PlayerId(2))->health = -1.0f;
  EXPECT_PANIC((void)state.damage_player(PlayerId(2), PlayerId(3), 1.0f),
               "Hp::new: must be finite and non-negative, got -1");
}

}  // namespace varlen::game::game_state_test
