// The weapon on the ground that the local player may pick up: the best-aimed one within reach.
#include <cmath>

#include <glm/geometric.hpp>

#include "client/state/player_controller.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/tick/game/frame_pass.hpp"

namespace varlen::client {

namespace pickup_target_cpp {
using game::f32;
constexpr f32 kReach = 2.4f;       // metres from the feet
constexpr f32 kMinAlignment = 0.8f;  // cosine off the view direction
}  // namespace pickup_target_cpp

void update_pickup_target(GroundWeapons& ground, const game::PlayerState& s) {
  using namespace pickup_target_cpp;
  std::optional<game::u32>& pickup_target = ground.pickup_target;
  pickup_target.reset();
  if (!s.is_alive) return;
  const glm::vec3 forward = s.forward_vector();
  const glm::vec3 feet = s.position.vec();
  const glm::vec3 eye = eye_point(feet, s.crouch_progress);
  std::optional<f32> best;
  for (const GroundGun& gun : ground.ground_guns) {
    if (glm::distance(feet, gun.position) > kReach) continue;
    const glm::vec3 v = gun.position - eye;
    const f32 inverse = 1.0f / glm::length(v);
    // A gun at the eye itself has no direction to be looked at.
    if (!std::isfinite(inverse) || !(inverse > 0.0f)) continue;
    const f32 score = glm::dot(v * inverse, forward);
    if (score < kMinAlignment) continue;
    if (!best || score > *best) {
      best = score;
      pickup_target = gun.id;
    }
  }
}

}  // namespace varlen::client
