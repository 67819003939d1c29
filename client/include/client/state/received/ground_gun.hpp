#pragma once

// A weapon lying on the ground, as shown.
#include <vector>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}

namespace varlen::client {

struct GroundGun {
  torvu::Handle<torvu::Node> handle;  // its model instance or grenade mesh
  game::u32 id = 0;                   // the server's dropped-weapon id
  glm::vec3 position{0.0f};
  game::u16 ammo = 0;
  game::u16 reserve = 0;
  game::u8 last_seen_impact_count = 0;
  game::WeaponType weapon_type = game::WeaponType::Knife;
};

// What the ground-gun mirror refused, so that each refusal is reported once: entries of a server
// that does not match the client (by dropped-weapon id in order, only while the id stays on the ground)
// and model kinds that failed to load (one bit per weapon type).
struct GroundGunRefusals {
  std::vector<game::u32> refused_ids;
  game::u16 failed_kinds = 0;
};

}  // namespace varlen::client
