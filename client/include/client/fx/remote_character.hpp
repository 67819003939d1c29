#pragma once

// The rules that keep a remote player's third-person character in step with the server's view of
// it: its aim from the replicated view rotation, the debounced grounded flag, the animation state
// chosen from the snapshot with its hysteresis and the landing pose, and the pull-back of a weapon
// that would poke into a wall.
#include <optional>
#include <string_view>
#include <utility>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/character/character_instance.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::client {

using game::f32;

// The seconds a grounded flag must disagree before it is believed, and the landing pose's length.
inline constexpr f32 kGroundedDebounceSeconds = 0.15f;
inline constexpr f32 kLandingSeconds = 0.15f;

// (yaw, pitch) of the view: (0, 0, 1) turned by the normalised rotation; yaw = atan2(x, z),
// pitch = asin(−y), positive looking down.
std::pair<f32, f32> aim_yaw_pitch(glm::quat rotation);
// The aim direction itself, (0, 0, 1) when the rotation gives nothing usable.
glm::vec3 aim_direction(glm::quat rotation);

// One frame of the grounded debounce: `smoothed` adopts `snapshot` once the two have disagreed
// for 0.15 s. The value from before the frame.
bool debounce_grounded(bool& smoothed, f32& mismatch_seconds, bool snapshot, f32 dt);

// What the state choice reads of a player this frame.
struct AnimChoice {
  bool alive = true;
  bool planting = false;
  bool defusing = false;
  bool throwing = false;
  bool knifing = false;
  bool reloading = false;  // a reload end tick is set
  bool grounded = true;    // debounced
  bool crouching = false;
  glm::vec3 velocity{0.0f};  // smoothed
  f32 intent = 0.0f;
  game::AnimationState last_state = game::AnimationState::Idle;
};
// The first rule that applies: dead, planting, defusing, throwing, knifing, reloading on the
// ground, airborne, crouched, then walking and running with their hysteresis.
game::AnimationState choose_animation_state(const AnimChoice& choice);
// The landing pose over a chosen state (not over planting, defusing or death), then
// `landing_seconds` lowered by dt.
game::AnimationState apply_landing(game::AnimationState chosen, bool grounded, bool was_grounded,
                                   f32& landing_seconds, f32 dt);

// How far a weapon reaches ahead of the hand and where it rests below it; none for grenades, the
// bomb and an empty hand.
struct PullbackRow {
  f32 reach = 0.0f;
  f32 base_offset = 0.0f;
};
std::optional<PullbackRow> pullback_row(std::optional<game::WeaponType> weapon);
// The pull-back a wall `hit_distance` ahead asks of a weapon of `reach`: min(reach − d, 0.7 reach),
// not below 0; none without a hit.
f32 pullback_target(f32 reach, std::optional<f32> hit_distance);
// The character's `weapon_pullback` moved toward the wall ahead of its hand (a ray along its aim
// from the hand bone over the weapon's reach) by min(dt / 0.05, 1) of the gap, and the weapon
// node's local position (0, base − pull-back, 0), written only when it changes. A weapon node not
// drawn keeps both as they are. Global transforms must be current.
void update_weapon_pullback(torvu::Graph& graph, game::CharacterInstance& character, f32 dt);

// "Idle", "Walking", ..., "Dead".
std::string_view animation_state_text(game::AnimationState state);

// An angle brought into −π..π, and one in degrees into −180..180.
f32 wrap_pi(f32 radians);
f32 wrap_180(f32 degrees);
// The turn about the vertical of a rotation: 2 atan2(y, w).
f32 yaw_of(glm::quat rotation);
// The shortest turn taking +Y to the direction `u` (normalised here): the identity for a zero
// direction or one along +Y, a half turn about X for one along −Y.
glm::quat rotation_from_up(glm::vec3 u);

}  // namespace varlen::client
