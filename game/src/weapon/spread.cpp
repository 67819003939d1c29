/*
 * Derives repeatable shot directions from a seed and works out how far they may stray from the
 * aim. Speed becomes a ramp from 0 to 1, which scales the weapon's own maximum into an angle. That
 * angle bends a single shot or widens the shotgun cone, and both build a frame around the aim and
 * offset within it. No random state is kept, so equal inputs and tuning give equal directions.
 */
#include "game/weapon/spread.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"

namespace varlen::game {
namespace {

constexpr f32 kTwoPi = 2.0f * std::numbers::pi_v<f32>;

// Dropping the low 8 bits leaves 24, which f32 holds exactly, so the result stays below 1 even for
// 0xFFFFFFFF.
f32 unit_interval(u32 x) { return static_cast<f32>(x >> 8) / 16777216.0f; }
f32 signed_unit(u32 x) { return static_cast<f32>(static_cast<i32>(x)) * (1.0f / 2147483648.0f); }

void spread_basis(glm::vec3 d, glm::vec3& r, glm::vec3& u) {
  // A helper parallel to the aim would give a zero cross product and a NaN basis, so steep aims
  // use X instead of Y.
  const glm::vec3 helper = std::fabs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  r = glm::normalize(glm::cross(d, helper));
  u = glm::normalize(glm::cross(r, d));
}

}  // namespace

f32 movement_spread_ramp(f32 horizontal_speed) {
  const f32 floor = tuned(TunableId::weapon_movement_spread_floor);
  const f32 ceil = tuned(TunableId::weapon_movement_spread_ceil);
  // With no width between the bounds the division would fail, so the ramp becomes a step at the
  // floor.
  if (!(ceil > floor)) return horizontal_speed > floor ? 1.0f : 0.0f;
  return std::clamp((horizontal_speed - floor) / (ceil - floor), 0.0f, 1.0f);
}

f32 movement_spread_radians(WeaponType weapon, f32 horizontal_speed) {
  const f32 m = weapon_def(weapon).movement_spread_max;
  if (m <= 0.0f) return 0.0f;
  return m * movement_spread_ramp(horizontal_speed);
}

glm::vec3 apply_movement_spread(glm::vec3 d, f32 spread, u32 seed) {
  if (!(spread > 0.0f)) return d;
  const f32 u1 = unit_interval(spread_mix((seed ^ 0x5EED0A11u) + kGoldenRatio32));
  const f32 u2 = unit_interval(spread_mix(((seed + 1u) ^ 0xB4DC0DE5u) + kGoldenRatio32));
  // The square root spreads hits evenly over the disc's area: u1 = 0.25 lands at half the radius.
  const f32 r = std::sqrt(u1) * std::tan(spread);
  const f32 phi = kTwoPi * u2;
  glm::vec3 right, up;
  spread_basis(d, right, up);
  return glm::normalize(d + (r * std::cos(phi)) * right + (r * std::sin(phi)) * up);
}

std::vector<glm::vec3> shotgun_pellet_directions(glm::vec3 d, u8 count, u32 seed, f32 extra_spread) {
  std::vector<glm::vec3> pellets;
  if (count == 0) return pellets;
  pellets.reserve(count);
  const f32 cone = std::max(extra_spread, 0.0f) + tuned(TunableId::weapon_shotgun_cone_rad);
  glm::vec3 right, up;
  spread_basis(d, right, up);
  for (u32 i = 0; i < count; ++i) {
    const f32 a = signed_unit(spread_mix(((i * 0x85EBCA6Bu) ^ (seed + 1u)) + kGoldenRatio32));
    const f32 b = signed_unit(spread_mix(((i * kGoldenRatio32) ^ seed) + kGoldenRatio32));
    const f32 angle = 0.9f * a + 2.399f * static_cast<f32>(i);
    // The spiral fills the disc outwards: of four pellets the first sits at half the cone and the
    // last at its edge, before up to 30% jitter. The clamp keeps jitter inside the cone.
    const f32 radius = std::clamp(
        (1.0f + 0.3f * b) * std::sqrt(static_cast<f32>(i + 1) / static_cast<f32>(count)) * cone, 0.0f, cone);
    pellets.push_back(
        glm::normalize(d + (radius * std::sin(angle)) * up + (radius * std::cos(angle)) * right));
  }
  return pellets;
}

u8 shotgun_pellet_count() {
  const f32 n = std::max(tuned(TunableId::weapon_shotgun_pellet_count), 0.0f);
  return static_cast<u8>(std::min(std::round(n), 255.0f));
}

}  // namespace varlen::game
