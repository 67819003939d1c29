/*
 * Runs one tick of player simulation and works out fall and wall-impact damage. A living player is
 * moved, then collided against the graph, then checked for a hard landing; a dead one is only
 * moved. Both paths end by clamping velocity, so no non-finite or oversized component survives
 * into the next tick. The wall-impact helpers are pure functions that the tick itself doesn't
 * call.
 */
#include "game/simulate.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {

// The finite test comes first because NaN compares false with the limit and would slip past the
// second branch.
void sanity_clamp_axis(f32& component, std::string_view axis) {
  if (!std::isfinite(component)) {
    torvu::Log::warn(
        fmt::format("velocity.{} non-finite ({}); resetting to 0", axis, text::display(component)));
    component = 0.0f;
  } else if (std::fabs(component) > kVelocityLimit) {
    torvu::Log::warn(fmt::format("velocity.{} = {:.1f} clamped to ±{}", axis, component, 320));
    component = component < 0.0f ? -kVelocityLimit : kVelocityLimit;
  }
}

// The first kilogram is free: 5 kg gives 1 + 4 * kWallImpactPerKg, and 1 kg or less gives exactly
// 1. The result therefore meets the precondition of calculate_wall_impact_damage.
f32 weight_impact_damage_scale(f32 total_kg) {
  if (!std::isfinite(total_kg) || total_kg < 0.0f)
    torvu::panic(fmt::format("weight_impact_damage_scale: total_kg must be finite and non-negative, got {}",
                             text::display(total_kg)));
  return 1.0f + std::max(total_kg - 1.0f, 0.0f) * kWallImpactPerKg;
}

// Damage grows with the square of the excess speed: halfway through kWallImpactSpan, t is 0.5 and
// an unscaled hit deals a quarter of the maximum. The second min keeps heavy loads under the same
// cap.
f32 calculate_wall_impact_damage(f32 impact, f32 weight_scale) {
  // Written as a negated comparison so that NaN also panics.
  if (!(weight_scale >= 1.0f))
    torvu::panic(fmt::format("calculate_wall_impact_damage: weight_scale must be >= 1.0, got {}",
                             text::display(weight_scale)));
  if (!(impact > kWallImpactSpeed)) return 0.0f;
  const f32 t = std::min((impact - kWallImpactSpeed) * (1.0f / kWallImpactSpan), 1.0f);
  return std::min(weight_scale * t * t * kWallImpactMaxDamage, kWallImpactMaxDamage);
}

// Length of the velocity change in the x/z plane; vertical change is ignored, so a pure landing
// yields 0.
f32 horizontal_impact_speed(glm::vec3 before, glm::vec3 after) {
  const f32 dx = before.x - after.x, dz = before.z - after.z;
  return std::sqrt(dx * dx + dz * dz);
}

f32 execute_player_simulation_tick(PlayerState& s, const PlayerInput& input, const torvu::Graph& graph,
                                   bool invert_pitch, std::optional<torvu::Handle<torvu::Node>> own_collider,
                                   f32 mouse_sensitivity, f32 weight_mult) {
  f32 damage = 0.0f;
  if (!s.is_alive) {
    simulate_movement_tick_with_all_options(s, input, invert_pitch, mouse_sensitivity, weight_mult);
  } else {
    // Both values must be read before movement and collision run, since those calls update the
    // state that the landing test compares against.
    const f32 fall_speed = s.velocity.y;
    const bool was_grounded = s.was_grounded;
    simulate_movement_tick_with_all_options(s, input, invert_pitch, mouse_sensitivity, weight_mult);
    resolve_player_collision(s, graph, own_collider, was_grounded);
    // Only the tick that goes from airborne to grounded can hurt, so standing or sliding on the
    // ground costs nothing.
    if (fall_speed < -kFallDamageSpeed && s.is_grounded && !was_grounded) {
      // Each unit of speed past the threshold costs 2.29 health: an excess of 10 deals 22.9, and
      // the cap of 100 is reached near 43.7.
      damage = std::min((-kFallDamageSpeed - fall_speed) * 2.29f, 100.0f);
      if (damage > 0.0f) {
        const Damage checked(damage);
        s.health = Hp(std::max(s.health.get() - checked.get(), 0.0f));
        // Exact comparison works because the max above yields exactly 0 for lethal damage.
        if (s.health.get() == 0.0f) {
          s.is_alive = false;
          s.respawn_timer = kRespawnSeconds;
        }
      }
    }
  }
  sanity_clamp_axis(s.velocity.x, "x");
  sanity_clamp_axis(s.velocity.y, "y");
  sanity_clamp_axis(s.velocity.z, "z");
  return damage;
}

}  // namespace varlen::game
