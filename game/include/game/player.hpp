#pragma once

// A player as the shared simulation advances it, one 1/192 s tick at a time, identically in the
// client's prediction and on the server: the movement tick turns one tick of input into look
// angles, crouch and velocity; the collision pass (scene_util.hpp) then slides along walls,
// climbs steps and finds the ground and the ceiling.
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/axis.hpp"
#include "game/health.hpp"
#include "game/team.hpp"

namespace varlen::game {

// Body height standing; crouching takes off 0.5999999 (the float difference 1.8 − 1.2).
inline constexpr f32 kStandingHeight = 1.8f;
inline constexpr f32 kCrouchDrop = 0.5999999f;
inline constexpr f32 kPitchLimit = 1.5f;

// The eyes sit a tenth of a metre under the top of the head; crouching lowers them 0.6 m.
constexpr f32 eye_height(f32 crouch_progress) { return 1.8f - 0.6f * crouch_progress - 0.1f; }

struct PlayerState {
  WorldPos position;  // the feet
  WorldVec velocity;
  f32 yaw = 0.0f;    // horizontal forward is (sin yaw, 0, cos yaw)
  f32 pitch = 0.0f;  // within ±1.5, positive looks down
  bool is_grounded = true;
  bool is_crouching = false;
  f32 crouch_progress = 0.0f;  // 0 standing to 1 crouched
  Hp health{100.0f};
  bool is_alive = true;
  Team team = Team::Spectator;
  f32 respawn_timer = 0.0f;
  // The movement tick ended grounded without jumping.
  bool was_grounded = true;
  f32 ground_time = 0.0f;
  bool jump_press_consumed = false;
  // Seconds since jump was pressed in the air (the jump buffer); long ago for a fresh player.
  f32 air_jump_press_time = 1.0f;
  f32 time_since_grounded = 0.0f;
  f32 time_since_last_jump = 1.0f;
  // Horizontal wall normals touched in the last collision pass.
  std::vector<WorldVec> wall_contact_normals;
  // Metres the feet were tucked up by crouching in the air.
  f32 air_feet_lift = 0.0f;

  f32 body_height() const { return kStandingHeight - kCrouchDrop * crouch_progress; }
  // Where shots, throws, sight lines and the death camera start from.
  glm::vec3 eye_position() const { return position.vec() + glm::vec3(0.0f, eye_height(crouch_progress), 0.0f); }

  // (sin yaw · cos pitch, −sin pitch, cos yaw · cos pitch); stops the program on a non-finite
  // angle or a result that is not of unit length.
  glm::vec3 forward_vector() const;
  // (−cos yaw, 0, sin yaw); stops the program likewise.
  glm::vec3 right_vector() const;

  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// The same vectors from bare angles.
glm::vec3 forward_vector(f32 yaw, f32 pitch);
glm::vec3 right_vector(f32 yaw);

// One tick of intent. The movement tick reads the first seven booleans and `mouse_delta`.
struct PlayerInput {
  bool forward = false;
  bool backward = false;
  bool left = false;
  bool right = false;
  bool jump = false;
  bool crouch = false;
  bool walk = false;
  bool fire = false;
  bool secondary_fire = false;
  bool reload = false;
  bool use_key = false;
  bool drop_key = false;
  glm::vec2 mouse_delta{0.0f};
  std::optional<u8> weapon_slot;
  std::optional<u8> buy_weapon;
  std::optional<u8> load_offhand;
  bool offhand_modifier = false;
  std::optional<u8> refund_weapon;
  bool toggle_buy_menu = false;
  bool zoom = false;

  friend bool operator==(const PlayerInput&, const PlayerInput&) = default;
};

// The movement tick: look, wish direction, crouch, friction, acceleration, jumps and gravity,
// then integration. A dead player only counts its respawn timer down. `weight_mult` is the
// inventory's speed factor and must lie in (0, 1]. The movement tunables are read at every use.
void simulate_movement_tick_with_all_options(PlayerState& state, const PlayerInput& input, bool invert_pitch,
                                             f32 mouse_sensitivity, f32 weight_mult);

}  // namespace varlen::game
