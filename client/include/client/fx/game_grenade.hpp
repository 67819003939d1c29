#pragma once

// Grenades in flight and in the hand, and what their detonations leave: smoke clouds, fire zones,
// blast-radius rings and the local player's flash blindness.
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "client/fx/char_patch.hpp"
#include "client/fx/game_grenade_smoke.hpp"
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
// What a detonation leaves for a while: a smoke grenade's cloud, or the short flash or fireball
// of a flashbang or HE grenade; its nodes go together when its lifetime runs out.
struct SmokeCloud {
  glm::vec3 position{0.0f};
  game::f32 lifetime = 0.0f;  // seconds left
  std::vector<torvu::Handle<torvu::Node>> nodes;
  std::vector<SmokeRotor> rotors;
  game::f32 age = 0.0f;
  game::f32 bloom_duration = 0.0f;  // 0: no grow-in
  game::f32 bloom_start_scale = 1.0f;
  bool is_smoke_wall = false;
  std::optional<torvu::Color> overlay_tint;
  game::f32 overlay_radius = 0.0f;
  game::f32 final_scale = 1.0f;
  game::f32 fade_alpha_start_age = std::numeric_limits<game::f32>::infinity();
  std::vector<std::pair<EffectMaterial, torvu::Color>> fade_materials;
};
struct FireTile {
  game::f32 center_x = 0.0f;
  game::f32 center_z = 0.0f;
  game::f32 ground_y = 0.0f;
  torvu::Handle<torvu::Node> handle;  // the ember disc
  game::f32 bloom_delay = 0.0f;
  game::f32 rotation_speed = 0.0f;
  EffectMaterial material;
};
struct FlameBatch {
  torvu::Handle<torvu::Node> handle;
  game::f32 base_y = 0.0f;
  game::f32 amplitude = 0.0f;
  game::f32 frequency = 0.0f;
  game::f32 phase = 0.0f;
  game::usize tile_idx = 0;
  EffectMaterial material;
  torvu::Color base_color;
};
struct FireZone {
  glm::vec3 position{0.0f};
  game::f32 lifetime = 7.8f;
  std::vector<FireTile> tiles;
  std::vector<FlameBatch> flame_batches;
  game::f32 spawn_timer = 0.0f;
  game::f32 damage_timer = 0.0f;
  torvu::Handle<torvu::Node> ambient_sound;  // none without the sound file
  game::f32 age = 0.0f;
  game::f32 bloom_duration = 0.25f;
};
// The flash blindness of the viewed player in the current step, 0 to 1.
struct FlashEffect {
  game::f32 intensity = 0.0f;
};

}  // namespace varlen::client
