// Fast remote players' own wind loops on a real scene: built above 20 m/s, kept at gain 0 when
// slow, gone with a death or a departure, never for the player the camera follows.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "audio/game/mix_support.hpp"
#include "client/audio/audio_gains.hpp"

namespace varlen::client::mix_test {
namespace {

struct WindGame : MixGame {
  void player(u32 id, glm::vec3 velocity, bool alive = true) {
    auto& p = game.remote.remote_players[PlayerId(id)];
    p.id = PlayerId(id);
    p.position = {f32(id), 2, 0};
    p.velocity = velocity;
    p.is_alive = alive;
  }
  void step(int n = 1, f32 dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) game.update_remote_wind_loops(scene, resources, dt);
  }
  NodeHandle handle(u32 id) { return game.audio.remote_wind_states[PlayerId(id)].handle; }
};

TEST(RemoteWind, ALoopIsBuiltAboveTwentyMetresASecondAndCappedAtTheClassCeiling) {
  WindGame w;
  w.player(2, {0, -20, 0});
  w.player(3, {0, -30, 0});
  w.player(4, {0, -200, 0});
  // Settle on the speed directly: the accumulator is its own test's.
  w.step();
  for (u32 id : {2u, 3u, 4u}) w.game.audio.remote_wind_states[PlayerId(id)].acc.smoothed_speed = id == 2 ? 20 : id == 3 ? 30 : 200;
  w.game.audio.remote_wind_states[PlayerId(3)].acc.smoothed_speed = 30;
  w.step(1, 0.0f);
  EXPECT_TRUE(w.handle(2).is_none()) << "at 20 m/s no node";
  const torvu::Sound* fast = w.sound(w.handle(3));
  ASSERT_NE(fast, nullptr);
  EXPECT_FLOAT_EQ(fast->gain.get(), std::min(0.125f * audio_gain("fast"), 0.31622776f));
  EXPECT_EQ(fast->audio_bus.get(), "Gameplay");
  EXPECT_EQ(fast->spatial_blend.get(), 1.0f);
  EXPECT_EQ(fast->max_distance.get(), 35.0f);
  EXPECT_EQ(w.scene.graph[w.handle(3)].base().local_transform().position().get(), glm::vec3(3, 2, 0));
  EXPECT_LE(w.sound(w.handle(4))->gain.get(), 0.31622776f);
  EXPECT_FLOAT_EQ(w.sound(w.handle(4))->gain.get(), std::min(audio_gain("fast"), 0.31622776f));
}

TEST(RemoteWind, TheNodeStaysWhenSlowAndGoesWithDeathOrDeparture) {
  WindGame w;
  w.player(3, {0, -45, 0});
  w.player(5, {0, -45, 0});
  w.step(120);
  const NodeHandle three = w.handle(3), five = w.handle(5);
  ASSERT_NE(w.sound(three), nullptr);
  w.player(3, {0, 0, 0});
  w.step(120);
  EXPECT_EQ(w.handle(3), three) << "kept while walking on";
  EXPECT_EQ(w.sound(three)->gain.get(), 0.0f);
  // Death mid-fall: silent in the same frame; a departure takes the state with it.
  w.player(5, {0, -45, 0}, false);
  w.step();
  EXPECT_EQ(w.sound(five), nullptr);
  EXPECT_EQ(w.game.audio.remote_wind_states[PlayerId(5)].acc.smoothed_speed, 0.0f);
  w.game.remote.remote_players.erase(PlayerId(3));
  w.step();
  EXPECT_EQ(w.sound(three), nullptr);
  EXPECT_FALSE(w.game.audio.remote_wind_states.contains(PlayerId(3)));
}

TEST(RemoteWind, TheFollowedPlayerIsLeftAlone) {
  WindGame w;
  w.player(3, {0, -45, 0});
  w.step(60);
  const RemoteWindState before = w.game.audio.remote_wind_states[PlayerId(3)];
  w.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  w.game.spectating.spectated_player_id = PlayerId(3);
  w.player(3, {0, 0, 0}, false);
  w.step(10);
  EXPECT_EQ(w.game.audio.remote_wind_states[PlayerId(3)], before);
  EXPECT_NE(w.sound(before.handle), nullptr);
}

}  // namespace
}  // namespace varlen::client::mix_test
