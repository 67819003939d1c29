// The local questions of the fire path about the bomb (standing in a site, ready to defuse) and
// the local side of throwing it.
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/scene_util.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

bool Game::check_if_in_bomb_zone(const torvu::Scene& scene, glm::vec3 position) const {
  if (local_team == game::Team::Spectator) return false;
  // Each side plants at the other's site; swapping sides swaps the sites.
  const bool red_site = (local_team == game::Team::Blue) != sides_swapped;
  const NodeHandle zone = red_site ? bomb_zone_red_collider : bomb_zone_blue_collider;
  return game::check_if_position_on_zone_collider(scene.graph, position, zone);
}

bool Game::is_in_defuse_position() const {
  if (!bomb_state.planted) return false;
  if (bomb_state.planted_by_team && *bomb_state.planted_by_team == local_team) return false;
  const game::WeaponInventory& inventory = player.weapons;
  if (inventory.current_slot == game::WeaponSlot::Bomb && inventory.count_of_type(WeaponType::Bomb) > 0)
    return false;
  const game::PlayerState& s = player.state;
  const glm::vec3 offset = bomb_state.position - s.position.vec();
  if (glm::length(offset) >= 1.5f) return false;
  const f32 dx = offset.x, dz = offset.z;
  const glm::vec3 forward = s.forward_vector();  // stops the program for a non-finite yaw
  (void)forward;
  if (dx * dx + dz * dz < 0.000001f) return true;
  const f32 length = std::sqrt(dx * dx + dz * dz);
  return dx / length * std::sin(s.yaw) + dz / length * std::cos(s.yaw) > 0.0f;
}

// The server is authoritative: the request goes five times without acknowledgement and the bomb
// leaves the local inventory at once.
void Game::execute_bomb_throw() {
  if (network) {
    for (int i = 0; i < 5; ++i) network->send(proto::ClientMessage{proto::ClientMessage::ThrowBomb{}});
    network->send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::GrenadeThrow}});
  }
  pending_delayed_2d_sounds.emplace_back(0.0f, "data/sounds/grenades/throw.ogg", SoundClass::Reload);
  game::WeaponInventory& inventory = player.weapons;
  if (const auto type = game::utility_type_of_slot(inventory.current_slot)) {
    const auto found = std::ranges::find_if(inventory.utility, [&](const game::Weapon& w) { return w.type() == *type; });
    if (found != inventory.utility.end()) inventory.utility.erase(found);
  }
  inventory.switch_to_slot(inventory.primary  ? game::WeaponSlot::Primary
                           : inventory.pistol ? game::WeaponSlot::Pistol
                                              : game::WeaponSlot::Knife);
}

}  // namespace varlen::client
