/*
 * Derives the effects of other players' shots: muzzle flash, bullet speed, distant report, recoil
 * jitter, the sound of a near miss and the surface a ray strikes. Weapon ids index fixed tables,
 * with a fallback for ids past the end. find_flyby picks the closest passing bullet, and
 * crack_voice and whiz_voice turn that candidate into playback values. Random variation comes from
 * seeds alone, so equal inputs give equal results.
 */
#include "client/fx/remote_shots.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/scene_util.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {

namespace remote_shots_cpp {

using game::f32;
using game::u32;

constexpr std::array<FlashParams, game::kWeaponTypeCount> kFlashes = {{
    {1.0f, 1.0f, 0.05f},
    {0.65f, 0.65f, 0.023f},
    {0.95f, 0.95f, 0.033f},
    {0.5f, 0.6f, 0.018f},
    {1.45f, 1.95f, 0.05f},
    {1.2f, 0.95f, 0.033f},
    {1.9f, 1.15f, 0.053f},
    {1.0f, 1.0f, 0.05f},
    {1.0f, 1.0f, 0.05f},
    {1.0f, 1.0f, 0.05f},
    {1.0f, 1.0f, 0.05f},
    {1.0f, 1.0f, 0.05f},
}};
constexpr FlashParams kUnknownFlash{1.2f, 0.95f, 0.033f};
// Shares its indexing with kReports: the same weapon id must mean the same row in both, and a new
// weapon needs a row in each.
constexpr std::array<f32, 7> kSpeeds = {0.0f, 380.0f, 470.0f, 400.0f, 400.0f, 900.0f, 850.0f};
constexpr std::array<std::string_view, 7> kReports = {
    "",
    "data/sounds/weapons/usp_unsil-1.ogg",
    "data/sounds/weapons/deagle-1.ogg",
    "data/sounds/weapons/mp5-2.ogg",
    "data/sounds/weapons/xm1014-1.ogg",
    "data/sounds/weapons/m4a1-1.ogg",
    "data/sounds/weapons/awp1.ogg",
};
constexpr f32 kFlybyRange = 300.0f;
constexpr f32 kWhizRadius = 3.5f;
constexpr f32 kCrackRadius = 1.2f;

// Rises with bullet speed: 900 gives 1.21, and the upper limit is reached at 1250.
f32 pitch_factor(f32 speed) { return std::clamp(speed / 2500.0f + 0.85f, 0.85f, 1.35f); }

}  // namespace remote_shots_cpp

FlashParams remote_flash_params(game::u8 weapon_id) {
  using namespace remote_shots_cpp;
  return weapon_id < kFlashes.size() ? kFlashes[weapon_id] : kUnknownFlash;
}

game::f32 remote_bullet_speed(game::u8 weapon_id) {
  using namespace remote_shots_cpp;
  return weapon_id < kSpeeds.size() ? kSpeeds[weapon_id] : 0.0f;
}

std::optional<std::string_view> distant_shot_path(game::u8 weapon_id) {
  using namespace remote_shots_cpp;
  // Row 0 is only a placeholder, so id 0 reports no sound rather than an empty path.
  if (weapon_id == 0 || weapon_id >= kReports.size()) return std::nullopt;
  return kReports[weapon_id];
}

game::f32 remote_recoil_jitter(game::u32 seed) {
  game::u32 x = (seed ^ 0xBEEFF00Du) + 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  // The mixed value fits in 24 bits, which an f32 holds exactly. Dividing by 2 to the 24th gives a
  // fraction below 1, so the factor spans 0.8 to 1.2; a fraction of 0.5 gives 1.0.
  const game::u32 u = (x >> 8) ^ (x >> 24);
  return 0.8f + 0.4f * (static_cast<game::f32>(u) * (1.0f / 16777216.0f));
}

game::u32 remote_flash_seed(game::u32 shooter, game::u32 seed) { return seed_mix(shooter ^ seed); }

// Horizontal vector at right angles to d, the cross product of d and +Y: d = +Z gives -X. A
// vertical d has no such product, so +X stands in.
glm::vec3 shot_right(glm::vec3 d) {
  const glm::vec3 r(-d.z, 0.0f, d.x);
  const game::f32 length = glm::length(r);
  return length > 0.000001f ? r / length : glm::vec3(1.0f, 0.0f, 0.0f);
}

// Directions must be unit length, because the dot product is used as the distance along the path.
// Bullets heading away, passing after 300 or missing by 3.5 or more are dropped. Among several
// pellets the smallest miss wins, and a tie keeps the earlier one.
std::optional<FlybyCandidate> find_flyby(glm::vec3 origin, std::span<const glm::vec3> directions, glm::vec3 listener,
                                         game::f32 speed, game::f32 supersonic_threshold) {
  using namespace remote_shots_cpp;
  std::optional<FlybyCandidate> best;
  // Keeps the divisor above zero for weapons whose table speed is 0. At a travel speed of 900, a
  // closest point 90 along the path gives a delay of 0.1.
  const f32 travel = std::max(speed, kSpeedOfSound);
  for (const glm::vec3 u : directions) {
    const f32 t = glm::dot(listener - origin, u);
    if (!(t > 0.0f && t <= kFlybyRange)) continue;
    const glm::vec3 closest = origin + u * t;
    const f32 miss = glm::length(listener - closest);
    if (!(miss < kWhizRadius)) continue;
    if (best && !(miss < best->miss)) continue;
    const FlybyKind kind = speed >= supersonic_threshold && miss < kCrackRadius ? FlybyKind::Crack : FlybyKind::Whiz;
    best = FlybyCandidate{kind, t, miss, t / travel, closest};
  }
  return best;
}

FlybyVoice crack_voice(const FlybyCandidate& flyby, game::f32 speed) {
  using namespace remote_shots_cpp;
  // Falls from 1.0 for a dead-centre pass to 0.45 at the crack radius; a miss of 0.6 gives 0.725.
  return {1.0f - 0.55f * std::clamp(flyby.miss / kCrackRadius, 0.0f, 1.0f), pitch_factor(speed)};
}

FlybyVoice whiz_voice(const FlybyCandidate& flyby, game::f32 speed) {
  using namespace remote_shots_cpp;
  // A whiz for a Crack candidate is scaled to 0.55 and fades over the smaller crack radius. A miss
  // of 0.6 then gives 0.55 * 0.65, about 0.36, while a lone whiz at half its radius gives 0.65.
  const bool layered = flyby.kind == FlybyKind::Crack;
  const f32 r = std::clamp(flyby.miss / (layered ? kCrackRadius : kWhizRadius), 0.0f, 1.0f);
  const f32 g = layered ? 0.55f : 1.0f;
  return {g * (1.0f - 0.7f * r), std::clamp(pitch_factor(speed) * (1.05f - 0.25f * r), 0.75f, 1.35f)};
}

ShotRayHit cast_shot_ray(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                         const std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>& surfaces,
                         torvu::Handle<torvu::Node> invisible_collider) {
  ShotRayHit out;
  // Normalizing a near-zero direction would yield garbage, so it counts as a miss.
  if (glm::dot(direction, direction) < 0.0001f) return out;
  thread_local std::vector<torvu::Intersection> hits;
  torvu::RayCastOptions ray;
  ray.ray_origin = origin;
  ray.ray_direction = glm::normalize(direction);
  ray.max_len = kRemoteRayLength;
  ray.groups = torvu::InteractionGroups{torvu::BitMask::all(), torvu::BitMask{game::kShotFilterMask}};
  // The loop below takes the first hit that is not a sensor, which is the nearest only when
  // results are sorted.
  ray.sort_results = true;
  graph.physics.cast_ray(ray, hits);
  for (const torvu::Intersection& hit : hits) {
    const auto* collider = graph.try_get_as<torvu::Collider>(hit.collider);
    if (collider != nullptr && collider->is_sensor()) continue;
    out.hit = true;
    out.distance = hit.toi;
    out.normal = hit.normal;
    // Must come before the lookup: this collider needs no entry in surfaces and would otherwise
    // panic. The caller gets distance and normal, with surface left at its default.
    if (hit.collider == invisible_collider) return out;
    const auto found = surfaces.find(hit.collider);
    if (found == surfaces.end())
      torvu::panic(fmt::format(
          "raycast hit collider {} that is neither in surface_colliders nor the invisible collider — scene_loader bug",
          hit.collider));
    out.surface = found->second;
    return out;
  }
  return out;
}

}  // namespace varlen::client
