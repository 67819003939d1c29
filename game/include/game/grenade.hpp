#pragma once

// Thrown grenades and the thrown bomb: how a throw turns the thrower's view, velocity, hand and
// strength into a release point and a velocity (with a tiny seeded wobble, so a replayed throw
// flies the same way), the rigid body each item gets, and the box colliders of weapons lying on
// the ground.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::game {

// The throwing hand; on the wire one byte, 0 or 1.
enum class ThrowHand : u8 { Right = 0, Left = 1 };
// 0 and 1; anything else is invalid ("invalid ThrowHand wire id {}").
std::expected<ThrowHand, std::string> throw_hand_from_wire_id(u8 id);

// The SplitMix64 step the throw wobble draws from.
constexpr u64 splitmix64(u64 seed) {
  u64 z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The launch state of a throw.
struct GrenadePhysics {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  f32 fuse_timer = 0.0f;

  // `forward` and `right` are the view's vectors, `strength` the share of grenade_throw_speed;
  // the seed is the thrower's PlayerId in the high 32 bits and the throw number in the low ones.
  static GrenadePhysics from_throw(glm::vec3 eye, glm::vec3 forward, glm::vec3 right,
                                   glm::vec3 thrower_velocity, ThrowHand hand, f32 strength, f32 fuse,
                                   u64 seed);
};

// A dynamic body "GrenadeBody" with a collider "GrenadeCollider" for a grenade or the bomb at
// the position, moving with the velocity; flashbangs, smokes and molotovs spin as they leave the
// hand. Grenades do not collide with each other. Stops the program for other types.
torvu::Handle<torvu::Node> spawn_grenade_body(torvu::Graph& graph, WeaponType type, glm::vec3 position,
                                              glm::vec3 velocity);

// The half-extents of the box collider of a dropped firearm (the knife too), from its model's
// position bounds, scaled and laid on its side. Computed once per type for the whole process.
// Stops the program when the model cannot be read: call `load_dropped_weapon_extents` at server
// start so that a missing model fails the start instead of a drop in mid-match.
glm::vec3 dropped_weapon_mesh_half_extents(WeaponType type);

// Computes and keeps the extents of the six firearms from their models under `root` (the folder
// that holds data/); the first model that cannot be read is the error.
std::expected<void, std::string> load_dropped_weapon_extents(const std::filesystem::path& root = ".");

// The model file (relative to the data root's parent) and scale of a weapon lying on the ground.
struct DroppedWeaponModel {
  std::string_view path;
  f32 scale = 1.0f;
};
std::optional<DroppedWeaponModel> dropped_weapon_model(WeaponType type);

}  // namespace varlen::game
