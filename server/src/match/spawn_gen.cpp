/*
 * Invents extra spawn points for a team whose map has fewer authored ones than wanted, testing
 * each candidate with ray casts. Candidates come first from the lines between authored pairs, then
 * from widening rings around their centre. Each accepted point joins the list that later
 * candidates must keep clear of, so the order of probing shapes the result. No random source is
 * used: the seed from the map path just turns the rings.
 */
#include "server/match/spawn_gen.hpp"
#include "game/log.hpp"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>


namespace varlen::server::match {

using game::SpawnPoint;

// Polynomial hash that wraps in 64 bits; "ab" gives 97 * 131 + 98 = 12805.
u64 map_path_seed(std::string_view path) {
  u64 h = 0;
  for (unsigned char c : path) h = h * 131u + c;
  return h;
}

std::optional<SpawnPoint> try_make_spawn(const RayCast& ray, glm::vec3 candidate, const std::vector<SpawnPoint>& accepted,
                                         const std::vector<SpawnPoint>& authored) {
  if (authored.empty()) return std::nullopt;
  const SpawnPoint* anchor = &authored.front();
  f32 best = glm::distance(candidate, anchor->position);
  for (const SpawnPoint& a : authored) {
    const f32 d = glm::distance(candidate, a.position);
    if (d < best) {
      best = d;
      anchor = &a;
    }
  }
  // The nearest authored spawn lends its height and yaw; the candidate's own height counts only in
  // choosing that anchor.
  const glm::vec3 p(candidate.x, anchor->position.y, candidate.z);
  static const glm::vec2 kDirs[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.707f, 0.707f}, {-0.707f, 0.707f},
                                    {0.707f, -0.707f}, {-0.707f, -0.707f}};
  // A wall closer than 0.4 in one of eight directions, at one of three heights, rejects the point.
  for (f32 height : {0.5f, 1.0f, 1.6f}) {
    for (const glm::vec2& d : kDirs) {
      const auto hit = ray(p + glm::vec3(0.0f, height, 0.0f), glm::vec3(d.x, 0.0f, d.y), 0.5f);
      if (hit && *hit < 0.4f) return std::nullopt;
    }
  }
  // The ray starts 0.1 above the floor, so a ceiling lower than about 1.9 rejects the point.
  if (const auto up = ray(p + glm::vec3(0.0f, 0.1f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), 1.9f); up && *up < 1.8f)
    return std::nullopt;
  // Spacing is measured on the horizontal plane, so a spawn on another floor blocks as well.
  for (const SpawnPoint& a : accepted)
    if (std::hypot(a.position.x - p.x, a.position.z - p.z) < 0.88000005f) return std::nullopt;
  return SpawnPoint{p, anchor->yaw};
}

std::vector<SpawnPoint> generate_fallback_spawns(const RayCast& ray, const std::vector<SpawnPoint>& authored,
                                                 usize target, u64 seed) {
  const usize n = authored.size();
  if (n == 0 || n >= target) return {};
  const usize needed = target - n;
  std::vector<SpawnPoint> accepted = authored;
  std::vector<SpawnPoint> generated;
  const auto consider = [&](glm::vec3 c) {
    // Once enough are found, remaining candidates cost no ray casts.
    if (generated.size() >= needed) return;
    if (auto s = try_make_spawn(ray, c, accepted, authored)) {
      accepted.push_back(*s);
      generated.push_back(*s);
    }
  };
  std::vector<glm::vec3> segment;
  for (usize i = 0; i < n; ++i)
    for (usize j = i + 1; j < n; ++j)
      for (f32 t : {0.33f, 0.5f, 0.67f})
        segment.push_back(authored[i].position * (1.0f - t) + authored[j].position * t);
  for (const glm::vec3& c : segment) consider(c);
  if (generated.size() < needed) {
    glm::vec3 centre(0.0f);
    for (const SpawnPoint& a : authored) centre += a.position;
    centre /= static_cast<f32>(n);
    // Reads the seed as whole degrees and converts to radians.
    const f32 a0 = static_cast<f32>(seed % 360) * 0.017453292f;
    for (f32 r = 2.4f; r <= 30.0f && generated.size() < needed; r += 0.8f) {
      // Points grow with the radius: 2.4 would give 8 and is raised to 12, while 10 gives 30.
      const usize k = std::max<usize>(static_cast<usize>(std::ceil(3.0f * r)), 12);
      for (usize j = 0; j < k && generated.size() < needed; ++j) {
        const f32 angle = static_cast<f32>(j) / static_cast<f32>(k) * 6.2831855f + a0;
        consider(glm::vec3(centre.x + r * std::cos(angle), centre.y, centre.z + r * std::sin(angle)));
      }
    }
  }
  VLOG_INFO("server::match::spawn_gen", "spawn_gen: probed candidates, accepted {}/{}", generated.size(), needed);
  if (generated.size() < needed)
    VLOG_WARN("server::match::spawn_gen", "spawn_gen: only generated {}/{} fallback spawns (authored={})", generated.size(), needed, n);
  else
    VLOG_INFO("server::match::spawn_gen", "spawn_gen: generated {} fallback spawns (authored={}, target={})", generated.size(), n, target);
  return generated;
}

void regenerate_pools(const RayCast& ray, game::GameState& state, usize target, std::string_view map_path) {
  const u64 h = map_path_seed(map_path);
  state.red_fallback_spawns = generate_fallback_spawns(ray, state.red_spawns, target, h);
  // A different seed turns blue's rings by another angle than red's.
  state.blue_fallback_spawns = generate_fallback_spawns(ray, state.blue_spawns, target, h + 1);
}

}  // namespace varlen::server::match
