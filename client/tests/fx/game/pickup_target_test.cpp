// The pickup target: the ground gun the local player looks at within reach.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/game/fx_game_support.hpp"

namespace varlen::client::fx_test {
namespace {

// Each table row sets up a fresh game with the local player at the origin, runs
// update_pickup_target once and compares the chosen gun id with the expected one. The guns differ
// only in id and place, so reach and aim alone decide between them.
GroundGun gun(u32 id, glm::vec3 position) {
  GroundGun g;
  g.id = id;
  g.position = position;
  g.weapon_type = WeaponType::Rifle;
  return g;
}

// Rows fill the fields by position, so a new field belongs at the end. A nullopt target means that
// no gun may be chosen.
struct PickupCase {
  const char* what;
  std::vector<GroundGun> guns;
  bool alive = true;
  f32 crouch = 0.0f;
  f32 pitch = 0.0f;
  std::optional<u32> target;
};

TEST(PickupTarget, TheBestAimedGunWithinReach) {
  // The player stands at the origin looking along +z; the eye is 1.7 m up (1.1 m crouched).
  const f32 down_to_feet = std::atan2(1.7f, 1.0f);
  // Reach counts from the feet: the gun at 2.4 m passes although it is about 2.94 m from the eye.
  // The dead player's pitch, about 59.5 degrees, points at the gun, so only being dead can rule it
  // out.
  for (const PickupCase& k : std::initializer_list<PickupCase>{
           {"no guns", {}, true, 0.0f, 0.0f, std::nullopt},
           {"2.4 m from the feet is in reach", {gun(1, {0.0f, 0.0f, 2.4f})}, true, 0.0f, 0.0f, 1u},
           {"2.41 m is not", {gun(1, {0.0f, 0.0f, 2.41f})}, true, 0.0f, 0.0f, std::nullopt},
           {"looked away from", {gun(1, {2.0f, 1.7f, 0.0f})}, true, 0.0f, 0.0f, std::nullopt},
           {"equal scores: the earlier", {gun(7, {0.0f, 1.7f, 1.0f}), gun(8, {0.0f, 1.7f, 1.5f})}, true, 0.0f, 0.0f, 7u},
           {"the better aimed wins", {gun(7, {0.5f, 1.7f, 1.5f}), gun(8, {0.0f, 1.7f, 1.0f})}, true, 0.0f, 0.0f, 8u},
           {"a dead player has none", {gun(1, {0.0f, 0.0f, 1.0f})}, false, 0.0f, down_to_feet, std::nullopt},
           {"a gun at the eye is never a target", {gun(1, {0.0f, 1.7f, 0.0f})}, true, 0.0f, 0.0f, std::nullopt},
           {"crouched: the cone starts 1.1 m up", {gun(1, {0.0f, 1.1f, 2.0f})}, true, 1.0f, 0.0f, 1u},
           {"standing: that gun is below the cone", {gun(1, {0.0f, 0.0f, 1.0f})}, true, 0.0f, 0.0f, std::nullopt},
       }) {
    TickGame t(false);
    stand_at_origin(t.game);
    t.game.player.state.is_alive = k.alive;
    t.game.player.state.crouch_progress = k.crouch;
    t.game.player.state.pitch = k.pitch;
    t.game.ground.ground_guns = k.guns;
    // No row uses id 99, so rows expecting nullopt pass only if the update clears the old target.
    t.game.ground.pickup_target = 99u;  // never outlives the frame's list
    t.game.update_pickup_target();
    EXPECT_EQ(t.game.ground.pickup_target, k.target) << k.what;
  }
}

}  // namespace
}  // namespace varlen::client::fx_test
