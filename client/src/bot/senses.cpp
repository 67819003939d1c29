/*
 * Measures a bot's surroundings through a NavScene: walls and ledges along a direction, hazards
 * just ahead, sight lines, the push away from fires and grenades, and whether the feet are in a
 * site. The functions keep no state between calls, so results depend on the scene and the
 * arguments alone. The probes expect level unit directions, as probe_direction makes them, because
 * they multiply them by step lengths.
 */
#include "client/bot/senses.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/player.hpp"

namespace varlen::client::bot {

namespace senses_cpp {

constexpr glm::vec3 kDown(0.0f, -1.0f, 0.0f);
constexpr f32 kProbeReach = 10.0f;
constexpr f32 kKneeHeight = 1.0f;
constexpr f32 kWallNormalY = 0.5f;
constexpr f32 kLedgeStep = 0.4f;
constexpr usize kLedgeSteps = 5;
constexpr f32 kLedgeRise = 0.48f;
constexpr f32 kLedgeRayLength = 2.5f;
constexpr f32 kHazardReach = 1.5f;
constexpr f32 kFireDanger = 4.5f;
constexpr f32 kKillRayRise = 1.9f;
constexpr f32 kKillRayLength = 2.1f;
constexpr f32 kDropRayRise = 0.5f;
constexpr f32 kDropRayLength = 2.5f;
constexpr f32 kFlowCone = 0.866f;
constexpr f32 kSmokeRadius = 6.0f;
constexpr f32 kFireReach = 6.8f;
constexpr f32 kHeReach = 8.0f;
constexpr f32 kHazardHeight = 2.5f;
constexpr f32 kSiteRayRise = 1.9f;
constexpr f32 kSiteRayLength = 2.4f;

f32 horizontal_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The distance of a wall along the ray: a hit whose surface is steep enough.
std::optional<f32> wall_hit(const std::optional<NavRayHit>& hit) {
  // A normal with y above 0.5 is tilted less than 60 degrees from level ground and counts as
  // floor; a ceiling, with negative y, counts as a wall.
  if (hit && hit->normal.y <= kWallNormalY) return hit->distance;
  return std::nullopt;
}

f32 distance_to_segment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const f32 len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  if (std::sqrt(len2) < 0.001f) {
    const glm::vec3 d = p - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  }
  const glm::vec3 ap = p - a;
  const f32 t = std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len2, 0.0f, 1.0f);
  const glm::vec3 d = p - (a + ab * t);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace senses_cpp

// Spreads kProbeCount directions evenly round a full turn, with probe 0 straight along yaw.
glm::vec3 probe_direction(f32 yaw, usize i) {
  const f32 theta = static_cast<f32>(i) * 2.0f * std::numbers::pi_v<f32> / static_cast<f32>(kProbeCount);
  return {std::sin(yaw - theta), 0.0f, std::cos(yaw - theta)};
}

glm::vec3 eye_point(glm::vec3 feet, f32 crouch_progress) {
  return feet + glm::vec3(0.0f, game::eye_height(crouch_progress), 0.0f);
}

WallProbe probe_wall(const NavScene& scene, glm::vec3 feet, glm::vec3 eye, glm::vec3 direction) {
  const std::optional<NavRayHit> knee =
      scene.cast_ray(feet + glm::vec3(0.0f, senses_cpp::kKneeHeight, 0.0f), direction, senses_cpp::kProbeReach);
  const std::optional<f32> knee_wall = senses_cpp::wall_hit(knee);
  const std::optional<f32> eye_wall = senses_cpp::wall_hit(scene.cast_ray(eye, direction, senses_cpp::kProbeReach));
  std::optional<f32> wall = knee_wall;
  if (eye_wall && (!wall || *eye_wall < *wall)) wall = eye_wall;
  // A shallow slope hit at knee height is no wall, yet its distance is still reported, next to a
  // false flag.
  const std::optional<f32> along = wall ? wall : knee ? std::optional<f32>(knee->distance) : std::nullopt;

  f32 floor = feet.y;
  std::optional<f32> ledge;
  // Walks out to 2.0 in steps of 0.4, comparing each floor with the one before it and not with the
  // feet. Stairs rising 0.4 a step are thus followed, while a single change above 0.48, up or
  // down, or no floor at all ends the walk as a ledge.
  for (usize s = 1; s <= senses_cpp::kLedgeSteps && !ledge; ++s) {
    const f32 step = senses_cpp::kLedgeStep * static_cast<f32>(s);
    const glm::vec3 at = feet + direction * step;
    const auto hit = scene.cast_ray({at.x, floor + senses_cpp::kKneeHeight, at.z}, senses_cpp::kDown, senses_cpp::kLedgeRayLength);
    const f32 found = hit ? floor + senses_cpp::kKneeHeight - hit->distance : 0.0f;
    if (!hit || std::abs(found - floor) > senses_cpp::kLedgeRise)
      ledge = step;
    else
      floor = found;
  }
  if (ledge) return {true, wall ? std::min(*ledge, *wall) : *ledge};
  return {wall.has_value(), along};
}

bool probe_hazard(const NavScene& scene, glm::vec3 feet, glm::vec3 direction,
                  std::span<const glm::vec3> fire_centres, const FlowHint& flow) {
  const glm::vec3 p = feet + direction * senses_cpp::kHazardReach;
  if (scene.has_kill_zone() && scene.ray_hits_kill_zone({p.x, feet.y + senses_cpp::kKillRayRise, p.z}, senses_cpp::kDown, senses_cpp::kKillRayLength))
    return true;
  for (const glm::vec3& c : fire_centres)
    if (senses_cpp::horizontal_distance(p, c) <= senses_cpp::kFireDanger) return true;
  // A missing floor is accepted when step_kind is nonzero and the direction lies within 30 degrees
  // of the flow, as cos 30 is about 0.866. The kill zone and fire tests come first, so they still
  // count along the flow.
  if (flow.direction && flow.step_kind != 0) {
    const glm::vec3 f = *flow.direction;
    const f32 len = std::hypot(f.x, f.z);
    if (len > 0.001f && (direction.x * f.x + direction.z * f.z) / len > senses_cpp::kFlowCone) return false;
  }
  return !scene.cast_ray({p.x, feet.y + senses_cpp::kDropRayRise, p.z}, senses_cpp::kDown, senses_cpp::kDropRayLength).has_value();
}

bool line_of_sight(const NavScene& scene, glm::vec3 eye, glm::vec3 target,
                   std::span<const glm::vec3> smoke_centres) {
  const glm::vec3 d = target - eye;
  const f32 distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (distance >= 0.01f) {
    const auto hit = scene.cast_ray(eye, d / distance, distance);
    // The 0.1 margin lets the ray end on a surface right at the target without counting as
    // blocked.
    if (hit && hit->distance < distance - 0.1f) return false;
  }
  for (const glm::vec3& smoke : smoke_centres)
    if (senses_cpp::distance_to_segment(smoke, eye, target) <= senses_cpp::kSmokeRadius) return false;
  return true;
}

HazardPush hazard_push(glm::vec3 player, std::span<const glm::vec3> fire_centres,
                       std::span<const glm::vec3> he_positions) {
  HazardPush out;
  // Each source pushes with weight + 0.1, so one at the edge of its reach still gives a direction.
  // On top of the source no direction exists, and a fixed +x is used.
  const auto add = [&](glm::vec3 source, f32 weight) {
    const f32 d = senses_cpp::horizontal_distance(player, source);
    const glm::vec2 dir = d <= 0.001f ? glm::vec2(1.0f, 0.0f)
                                      : glm::vec2(player.x - source.x, player.z - source.z) / d * (weight + 0.1f);
    out.push += dir;
    out.level = std::max(out.level, weight);
  };
  for (const glm::vec3& c : fire_centres) {
    const f32 d = senses_cpp::horizontal_distance(player, c);
    if (std::abs(c.y - player.y) <= senses_cpp::kHazardHeight && d <= senses_cpp::kFireReach)
      add(c, std::clamp((senses_cpp::kFireReach - d) / senses_cpp::kFireReach, 0.0f, 1.0f));
  }
  for (const glm::vec3& g : he_positions) {
    const f32 d = senses_cpp::horizontal_distance(player, g);
    if (std::abs(g.y - player.y) <= senses_cpp::kHazardHeight && d <= senses_cpp::kHeReach)
      add(g, std::clamp((senses_cpp::kHeReach - d) * 0.125f, 0.0f, 1.0f));
  }
  const f32 len = std::hypot(out.push.x, out.push.y);
  // Opposite pushes can cancel out: level then stays above zero while valid is false and push is
  // left undivided.
  out.valid = len > 0.001f && out.level > 0.0f;
  if (out.valid) out.push /= len;
  return out;
}

bool stands_in_site(const NavScene& scene, torvu::Handle<torvu::Node> site_collider, glm::vec3 feet) {
  if (site_collider.is_none()) return false;
  // The ray runs from 1.9 above the feet to 0.5 below them.
  return scene.ray_hits_collider(site_collider, feet + glm::vec3(0.0f, senses_cpp::kSiteRayRise, 0.0f), senses_cpp::kDown, senses_cpp::kSiteRayLength);
}

}  // namespace varlen::client::bot
