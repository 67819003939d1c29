#pragma once

// Weapon spread that client and server compute alike from a shot's 32-bit seed: the deviation of
// a moving shooter's shot inside its spread cone, and every shotgun pellet's direction.
#include <vector>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"

namespace varlen::game {

inline constexpr u32 kGoldenRatio32 = 0x9E3779B9u;

// The integer mix of the spread: xor-shifts and multiplications, wrapping.
constexpr u32 spread_mix(u32 x) {
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

// Where a horizontal speed lies between weapon_movement_spread_floor (0) and
// weapon_movement_spread_ceil (1). Both tunables may be set to anything within their bounds, so
// a ceiling at or below the floor is a step at the floor instead of a division by zero.
f32 movement_spread_ramp(f32 horizontal_speed);

// The extra half-angle (radians) a weapon's shot spreads by at this horizontal speed: its
// maximum times the ramp. The crosshair's ring shows the same angle.
f32 movement_spread_radians(WeaponType weapon, f32 horizontal_speed);

// The (unit) direction deviated inside a cone of that half-angle, uniformly over the disk.
glm::vec3 apply_movement_spread(glm::vec3 direction, f32 spread, u32 seed);

// One unit direction per pellet on a jittered golden-angle spiral inside the cone of
// weapon_shotgun_cone_rad plus `extra_spread`; empty for a count of 0.
std::vector<glm::vec3> shotgun_pellet_directions(glm::vec3 direction, u8 count, u32 seed, f32 extra_spread);

// The pellet count the shotgun fires now: the tunable rounded, as one byte.
u8 shotgun_pellet_count();

}  // namespace varlen::game
