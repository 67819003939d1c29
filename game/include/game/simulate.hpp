#pragma once

// The one step of 1/192 s that client prediction and the authoritative server run for a player:
// movement, collision, fall damage and a last sanity clamp of the velocity.
#include <optional>
#include <string_view>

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

// A non-finite component becomes 0, a larger magnitude than 320 m/s is clamped; both warn.
void sanity_clamp_axis(f32& component, std::string_view axis);

}  // namespace varlen::game
