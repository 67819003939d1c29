#pragma once

// Weapons lying in the world as physics bodies: thrown away, shed on death, pushed out of a
// hand; picked up again, moved between hands, tossed when a dual-wielding player reloads.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "game/protocol/records.hpp"
#include "game/weapon/inventory.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr f32 kPickupReach = 3.0f;
// Walking over a weapon takes it within this horizontal reach and height band of the feet.
inline constexpr f32 kWalkoverReach = 1.0f;
inline constexpr f32 kWalkoverBelow = -0.5f;
inline constexpr f32 kWalkoverAbove = 1.8f;
// A weapon still moving faster than this is not taken by walking over it.
inline constexpr f32 kWalkoverMaxSpeed = 1.5f;
// The dropper walks over an own drop without taking it for this long.
inline constexpr f32 kSelfPickupGrace = 1.0f;

struct ServerDroppedWeapon {
  game::Weapon weapon;
  BodyId body = 0;
  u32 id = 0;
  f32 age = 0.0f;
  glm::vec3 last_velocity{0.0f};
  f32 impact_cooldown = 0.0f;
  PlayerId dropper;
  u8 impact_count = 0;
};

// The body rotation of a dropped firearm: local +y along the horizontal flight, +z up.
glm::quat dropped_weapon_rotation(glm::vec3 velocity);
// Its tumble: none up to 0.1 m/s.
glm::vec3 dropped_weapon_spin(glm::vec3 velocity);

class GroundWeapons {
 public:
  explicit GroundWeapons(Match& match) : m_(match) {}

  std::vector<ServerDroppedWeapon> dropped_weapons;
  u32 next_id = 0;

  u32 spawn_dropped_weapon(game::Weapon weapon, glm::vec3 position, glm::vec3 velocity, PlayerId dropper);
  // Ages and watches every ground weapon; those lost below the world are announced.
  void update_dropped_weapons();
  // Outside the buy phase, each resting weapon goes to the nearest live player standing on it
  // who has room for it (a firearm needs its empty slot, at most one per slot and tick).
  void auto_pickup_walkover();
  std::vector<game::protocol::NetworkDroppedWeapon> collect_dropped_weapons() const;
  void handle_drop_weapon(PlayerId player, u8 hand);
  void handle_pickup_weapon(PlayerId player, u32 id, u8 mode);
  void handle_load_offhand(PlayerId player, u8 kind);
  void resolve_dual_before_reload(PlayerId player, u8 keep_hand);
  // A pistol to an empty pistol slot, another firearm to an empty primary slot, a grenade to the
  // utilities, a knife gone; what finds no place comes back.
  static std::optional<game::Weapon> stow_displaced_offhand(game::WeaponInventory& inventory, game::Weapon weapon);
  void drop_guns_on_death(PlayerId player);
  // Thrown out at the player's feet: +0.6 m, straight up at 1.2 m/s.
  void throw_out_at(PlayerId player, game::Weapon weapon);
  // Takes a ground weapon out of the world (its body too); none when the id is unknown.
  std::optional<ServerDroppedWeapon> take(u32 id);
  void clear_round();

 private:
  Match& m_;
};

}  // namespace varlen::server::match
