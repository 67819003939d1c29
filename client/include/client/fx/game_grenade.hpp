#pragma once

// Grenades in flight and in the hand, and what their detonations leave: smoke clouds, fire zones,
// blast-radius rings and the local player's flash blindness.
#include <optional>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct GrenadePhysics {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  game::f32 fuse_timer = 0.0f;  // seconds left
};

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
// A grenade (or the bomb) held with the pin out: its time in the hand and which buttons were
// held at some tick of the cook (they choose the throw's strength).
struct CookingGrenade {
  game::f32 cook_elapsed = 0.0f;
  game::WeaponType grenade_type = game::WeaponType::Flashbang;
  bool fire_latched = false;
  bool secondary_latched = false;
  friend bool operator==(const CookingGrenade&, const CookingGrenade&) = default;
};
struct SmokeCloud {};
struct FireZone {};
struct BlastIndicator {};
struct FlashEffect {};

}  // namespace varlen::client
