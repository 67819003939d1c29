/*
 * Checks which spawn point pick_spawn chooses as players stand on or near the points of a side.
 * One shared state gives each point its own yaw, so a test reads the yaw to learn which point it
 * got. In the first two tests the players pile up in one state, so each expectation builds on
 * those before it.
 */
#include "server/spawn_selection.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

using game::PlayerId;
using game::Team;

game::GameState spawn_test_state() {
  game::GameState s;
  s.red_spawns = {{{0.0f, 0.0f, 0.0f}, 0.1f}, {{10.0f, 0.0f, 0.0f}, 0.2f}};
  s.red_fallback_spawns = {{{20.0f, 0.0f, 0.0f}, 0.3f}};
  s.blue_spawns = {{{0.0f, 0.0f, 50.0f}, 1.0f}};
  return s;
}

void spawn_test_put(game::GameState& s, game::u32 id, glm::vec3 at, bool alive = true) {
  s.add_player(PlayerId(id), "p", Team::Red, {at, 0.0f});
  s.get_player_mut(PlayerId(id))->is_alive = alive;
}

TEST(SpawnSelection, FirstFreePointOfTheSide) {
  game::GameState s = spawn_test_state();
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.1f);
  // A dead player does not block; an alive one 1.19 m away does, whatever the height.
  spawn_test_put(s, 1, {0.0f, 0.0f, 0.0f}, false);
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.1f);
  spawn_test_put(s, 2, {1.19f, 10.0f, 0.0f});
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.2f);
  // Player 2 still blocks the first point, so the answer rests on the second alone.
  spawn_test_put(s, 3, {10.0f, -10.0f, 1.3f});
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.2f) << "1.3 m away is free";
}

TEST(SpawnSelection, AllOccupiedGivesTheFarthestEarliestOnTies) {
  game::GameState s = spawn_test_state();
  spawn_test_put(s, 1, {0.0f, 0.0f, 0.5f});
  spawn_test_put(s, 2, {10.0f, 0.0f, 0.5f});
  // All three points are blocked, and the fallback wins with 0.9 m against 0.5 m.
  spawn_test_put(s, 3, {20.0f, 0.0f, 0.9f});
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.3f);
  // Now all are 0.5 m away and the first listed wins.
  s.get_player_mut(PlayerId(3))->position = {20.0f, 0.0f, 0.5f};
  EXPECT_EQ(pick_spawn(s, Team::Red, false).yaw, 0.1f);
}

TEST(SpawnSelection, SidesSwapAtHalfTimeSpectatorsStayRed) {
  const game::GameState s = spawn_test_state();
  EXPECT_EQ(pick_spawn(s, Team::Blue, false).yaw, 1.0f);
  EXPECT_EQ(pick_spawn(s, Team::Red, true).yaw, 1.0f);
  EXPECT_EQ(pick_spawn(s, Team::Blue, true).yaw, 0.1f);
  EXPECT_EQ(pick_spawn(s, Team::Spectator, true).yaw, 0.1f);
}

}  // namespace
}  // namespace varlen::server
