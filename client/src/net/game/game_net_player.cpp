#include "client/app/game_struct.hpp"
#include "client/net/game/handler_stand_in.hpp"
#include "client/tick/game/game_tick.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

void Game::spawn_reset_local_player(glm::vec3 position, f32 yaw) {
  game::PlayerState& s = player.state;
  s.position = game::WorldPos(position);
  s.velocity = {};
  s.health = game::Hp(100.0f);
  s.pitch = 0.0f;
  s.crouch_progress = 0.0f;
  s.jump_press_consumed = false;
  s.ground_time = 0.0f;
  // These three timers start at 1.0 rather than 0, so the spawn does not read as a jump or ground
  // contact that has just happened.
  s.air_jump_press_time = 1.0f;
  s.time_since_grounded = 1.0f;
  s.time_since_last_jump = 1.0f;
  s.air_feet_lift = 0.0f;
  s.is_grounded = false;
  s.is_crouching = false;
  s.is_alive = true;
  s.was_grounded = false;
  s.wall_contact_normals.clear();
  s.yaw = yaw;

  game::WeaponInventory& weapons = player.weapons;
  // The first selectable slot in this order wins: with a pistol and a knife but no primary, the
  // pistol is drawn and the knife is not tried.
  for (const game::WeaponSlot slot :
       {game::WeaponSlot::Primary, game::WeaponSlot::Pistol, game::WeaponSlot::Knife})
    if (weapons.can_select(slot)) {
      weapons.switch_to_slot(slot);
      break;
    }
  // With only the knife, the next inventory update draws the best weapon.
  respawn_redraw_pending = weapons.current_slot == game::WeaponSlot::Knife;
}

// Stand-ins until the combat handlers land.

void Game::handle_player_hit(const server_msg::PlayerDamaged&) { handler_stand_in("PlayerDamaged"); }
void Game::handle_player_died(const server_msg::PlayerDied&) { handler_stand_in("PlayerDied"); }
void Game::handle_player_respawned(const server_msg::PlayerRespawned& m) {
  if (my_player_id == m.player_id) reset_prediction(*this);
  handler_stand_in("PlayerRespawned");
}
void Game::handle_shot_fired(const server_msg::ShotFired&) { handler_stand_in("ShotFired"); }
void Game::handle_weapon_dropped(const server_msg::WeaponDropped&) { handler_stand_in("WeaponDropped"); }
void Game::handle_weapon_picked_up(const server_msg::WeaponPickedUp&) { handler_stand_in("WeaponPickedUp"); }
void Game::handle_player_sound(const server_msg::PlayerSound&) { handler_stand_in("PlayerSound"); }

}  // namespace varlen::client
