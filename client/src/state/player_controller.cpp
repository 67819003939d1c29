// The local player at a fresh start, and its diagnostic text.
#include "client/state/player_controller.hpp"

#include <numbers>

#include "client/state/debug_names.hpp"

namespace varlen::client {

using game::f32;
using game::u32;

// Starts from the default-constructed player and sets what a fresh start adds: a view direction, a
// pistol, its slot and the caller's money, which is taken unchanged.
PlayerController PlayerController::local(u32 money) {
  PlayerController player;
  // Forward is (sin yaw, cos yaw) in x and z, so a yaw of pi looks along negative z.
  player.state.yaw = std::numbers::pi_v<f32>;
  player.weapons.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  // Must agree with the weapon filled in above, or the player would start on a slot other than the
  // pistol's.
  player.weapons.current_slot = game::WeaponSlot::Pistol;
  player.weapons.money = money;
  return player;
}

std::string PlayerController::debug() const {
  std::string state_text;
  const game::PlayerState& s = state;
  // The state is rendered in full first, since the outer record takes it in as ready-made text.
  // The fields are listed by hand: a new one shows up only once it is added here.
  debug_text::Record(state_text, "PlayerState")
      .field("position", s.position)
      .field("velocity", s.velocity)
      .field("yaw", s.yaw)
      .field("pitch", s.pitch)
      .field("is_grounded", s.is_grounded)
      .field("is_crouching", s.is_crouching)
      .field("crouch_progress", s.crouch_progress)
      .field("health", s.health)
      .field("is_alive", s.is_alive)
      .field("team", s.team)
      .field("respawn_timer", s.respawn_timer)
      .field("was_grounded", s.was_grounded)
      .field("ground_time", s.ground_time)
      .field("jump_press_consumed", s.jump_press_consumed)
      .field("air_jump_press_time", s.air_jump_press_time)
      .field("time_since_grounded", s.time_since_grounded)
      .field("time_since_last_jump", s.time_since_last_jump)
      .field("wall_contact_normals", s.wall_contact_normals)
      .field("air_feet_lift", s.air_feet_lift)
      .finish();
  std::string out;
  debug_text::Record record(out, "PlayerController");
  record.field("state", debug_text::Raw{state_text}).field("weapons", weapons).finish();
  return out;
}

}  // namespace varlen::client
