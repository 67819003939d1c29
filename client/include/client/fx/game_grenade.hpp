#pragma once

// Grenades in flight and in the hand, and what their detonations leave: smoke clouds, fire zones,
// blast-radius rings and the local player's flash blindness.
#include <optional>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/grenade.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

using GrenadePhysics = game::GrenadePhysics;

struct Grenade {
  std::optional<game::u32> id;  // the server's; none while flown only locally
  GrenadePhysics physics;
  torvu::Handle<torvu::Node> handle;         // its mesh, once made
  torvu::Handle<torvu::Node> shadow_handle;  // its blob shadow, when it has one
  game::f32 bounce_cooldown = 0.0f;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  game::WeaponType grenade_type = game::WeaponType::Flashbang;
  game::u8 last_seen_bounce_count = 0;
};
// A grenade held primed, or the bomb's throw wind-up.
struct CookingGrenade {
  game::f32 cook_elapsed = 0.0f;  // seconds since the pin was pulled
  game::WeaponType grenade_type = game::WeaponType::Flashbang;
  bool fire_latched = false;       // the fire button was held at some tick of this cook
  bool secondary_latched = false;  // the secondary-fire button was
  friend bool operator==(const CookingGrenade&, const CookingGrenade&) = default;
};
struct SmokeCloud {};
struct FireZone {};
struct BlastIndicator {};
struct FlashEffect {};

}  // namespace varlen::client
