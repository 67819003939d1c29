#pragma once

// The one step of 1/192 s that client prediction and the authoritative server run for a player:
// movement, collision, fall damage and a last sanity clamp of the velocity.
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::game {

inline constexpr f32 kFallDamageSpeed = 14.84f;  // m/s downward before a landing hurts
inline constexpr f32 kVelocityLimit = 320.0f;    // per axis
inline constexpr f32 kRespawnSeconds = 3.0f;

// One tick; returns the fall damage dealt (0 when none). A dead player only counts its respawn
// timer down. `own_collider` is left out of every collision query.
f32 execute_player_simulation_tick(PlayerState& state, const PlayerInput& input, const torvu::Graph& graph,
                                   bool invert_pitch, std::optional<torvu::Handle<torvu::Node>> own_collider,
                                   f32 mouse_sensitivity, f32 weight_mult);

// A horizontal velocity change above this in one tick (a wall stopping the player) hurts; the
// damage grows with the square of the excess and is full at 8 m/s more.
inline constexpr f32 kWallImpactSpeed = 12.0f;
inline constexpr f32 kWallImpactSpan = 8.0f;
inline constexpr f32 kWallImpactMaxDamage = 100.0f;
// Each kilogram carried beyond the first adds 3 % to the wall damage.
inline constexpr f32 kWallImpactPerKg = 0.03f;

// 1 + 0.03 × max(total_kg − 1, 0); a negative or non-finite weight stops the program.
f32 weight_impact_damage_scale(f32 total_kg);
// The damage of a horizontal velocity change of `impact` m/s in one tick with the carried weight's
// scale (at least 1, else the program stops): 0 up to 12 m/s, then
// min(scale × min((impact − 12) / 8, 1)² × 100, 100).
f32 calculate_wall_impact_damage(f32 impact, f32 weight_scale);
// The horizontal length of the velocity change over one step.
f32 horizontal_impact_speed(glm::vec3 before, glm::vec3 after);

// A non-finite component becomes 0, a larger magnitude than 320 m/s is clamped; both warn.
void sanity_clamp_axis(f32& component, std::string_view axis);

}  // namespace varlen::game
