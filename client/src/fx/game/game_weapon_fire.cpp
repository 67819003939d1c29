#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/grenade.hpp"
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

// Until the first-person weapon lands: the thrown grenade flies from the shared launch rule
// (no mesh, no sound) and the server hears of the throw.
void Game::execute_grenade_throw(WeaponType type, glm::vec3 origin, glm::vec3 direction, u8 hand,
                                 f32 strength, f32 remaining_fuse) {
  const u32 throw_id = grenade_throw_seq++;
  const u64 seed = (static_cast<u64>(my_player_id.value_or(PlayerId{}).value) << 32) | throw_id;
  Grenade grenade;
  const game::GrenadePhysics launch = game::GrenadePhysics::from_throw(
      origin, direction, player.state.right_vector(), player.state.velocity.vec(),
      hand == 1 ? game::ThrowHand::Left : game::ThrowHand::Right, strength, remaining_fuse, seed);
  grenade.physics = GrenadePhysics{launch.position, launch.velocity, launch.fuse_timer};
  grenade.grenade_type = type;
  grenades.push_back(grenade);
  if (network)
    network->send_reliable(
        proto::ClientMessage::ThrowGrenade{game::weapon_index(type), strength, throw_id, hand});
}

// Until the first-person weapon lands the bomb leaves only as the server's throw.
void Game::execute_bomb_throw(glm::vec3, glm::vec3) {
  if (network) network->send_reliable(proto::ClientMessage::ThrowBomb{});
}

// Until the buy menu's own requests land: the item number is the weapon type's.
void Game::buy_weapon(u8 item) {
  if (item < 2 || item > 10 || !network) return;
  network->send_reliable(proto::ClientMessage::BuyWeapon{item, false});
}

void Game::refund_weapon(u8 item) {
  if (item < 2 || item > 10 || !network) return;
  network->send_reliable(proto::ClientMessage::RefundWeapon{item});
}

}  // namespace varlen::client
