#include "client/app/game_struct.hpp"
#include "game/log.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

// Until the first-person weapon lands: a firearm of the hand that can fire spends its round and
// leaves the shot for the tick's input frame, aimed along the view from the feet. No effects,
// sounds, recoil or trigger discipline.
void Game::attempt_weapon_fire(const torvu::Scene*, u8 hand) {
  const bool offhand = hand == 1;
  if (offhand && !player.weapons.offhand) return;
  if (!(offhand ? input.fire : (input.fire || input.secondary_fire))) return;
  game::Weapon& weapon = player.weapons.hand_weapon_mut(offhand);
  if (!game::is_firearm(weapon.type()) || !weapon.fire()) return;
  const game::PlayerState& s = player.state;
  proto::ShotRequest shot;
  shot.weapon_id = game::weapon_index(weapon.type());
  shot.origin = s.position.vec();
  shot.direction = s.forward_vector();
  shot.shot_seed = static_cast<u32>(game_tick * 2654435761u);
  shot.hand = hand;
  (offhand ? pending_offhand_shot : pending_shot) = shot;
  if (session_shots_fired != ~u32(0)) ++session_shots_fired;
}

// Until the first-person weapon lands the reload has no sound steps to queue.
void Game::queue_reload_sequence(WeaponType, u8, std::optional<f32>) {}

}  // namespace varlen::client
