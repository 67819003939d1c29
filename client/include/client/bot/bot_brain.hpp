#pragma once

// The bot's brain: what it starts with. Every random choice of a brain comes from `bot_rand`, so
// a brain is the same for the same personality seed.
#include <variant>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::u64;

// A number in [0, 1) in steps of 1/65536 for a key: the key through Knuth's MMIX linear
// congruential step, then an xorshift of the folded 32 bits.
f32 bot_rand(u64 key);

namespace strafe_phase {
struct Moving {
  u32 ticks_remaining = 0;
  bool go_right = false;
  friend bool operator==(const Moving&, const Moving&) = default;
};
struct CounterStrafing {
  u32 ticks_remaining = 0;
  bool was_right = false;
  friend bool operator==(const CounterStrafing&, const CounterStrafing&) = default;
};
struct Standing {
  u32 ticks_remaining = 0;
  bool crouching = false;
  friend bool operator==(const Standing&, const Standing&) = default;
};
}  // namespace strafe_phase
using StrafePhase = std::variant<strafe_phase::Moving, strafe_phase::CounterStrafing, strafe_phase::Standing>;

// The personality streams of `bot_rand` (key = seed + stream).
inline constexpr u64 kAggressionStream = 0;
inline constexpr u64 kSkillStream = 2;
inline constexpr u64 kFlankBiasStream = 4;
inline constexpr u64 kGrenadeOffsetXStream = 5;
inline constexpr u64 kGrenadeOffsetZStream = 6;

class BotBrain {
 public:
  // A new brain with the personality drawn from `seed`.
  explicit BotBrain(u64 seed);

  f32 reaction_timer = 0.0f;
  StrafePhase strafe_phase;
  f32 stuck_check_timer = 1.5f;
  f32 stuck_orbit_timer = 3.0f;
  u64 spawn_anchor_life = ~u64(0);
  u64 personality_seed = 0;
  f32 aggression = 0.0f;
  f32 reaction_base = 0.0f;
  f32 trigger_pull_base = 0.0f;
  f32 skill = 0.0f;
  f32 flank_bias = 0.0f;
  glm::vec3 grenade_target_offset{0.0f};
  f32 aim_height_offset = 1.25f;

  friend bool operator==(const BotBrain&, const BotBrain&) = default;
};

}  // namespace varlen::client
