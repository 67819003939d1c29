// Players running into each other: the closing speed above 10 m/s hurts both (the one who stood
// his ground least), the part of their velocities that carries them into each other is taken
// away, and the pair cannot hurt each other again for nine ticks.
#include <algorithm>
#include <cmath>

#include "server_core.hpp"

namespace varlen::server {

namespace collisions_detail {

constexpr f32 kCollisionMinClosingSpeed = 10.0f;
constexpr f32 kCollisionDamagePerSpeed = 5.0f;
constexpr f32 kCollisionReach = 2.0f;
// The count drops at the start of each later call, so a pair entered at 10 is skipped nine times
// and can collide again on the tenth.
constexpr u32 kCollisionCooldownTicks = 10;

struct CollisionCandidate {
  PlayerId id;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  Team team = Team::Spectator;
};

// One colliding pair, kept until all pairs are judged. The normal points from a to b in the
// horizontal plane, and each damage belongs to the player of the same letter.
struct CollisionHit {
  PlayerId a, b;
  f32 damage_a = 0.0f, damage_b = 0.0f;
  glm::vec3 normal{0.0f};
  f32 closing = 0.0f;
};

// A player moving away counts as 0 instead of lowering the other's share, and NaN also becomes 0
// so it cannot spread into damage or velocity.
f32 collision_speed_or_zero(f32 v) { return std::isnan(v) ? 0.0f : std::max(0.0f, v); }

}  // namespace collisions_detail

using namespace collisions_detail;

void ServerCore::apply_player_collisions() {
  if (match_record().phase == RoundState::BuyPhase) return;
  for (auto it = collision_cooldowns.begin(); it != collision_cooldowns.end();) {
    if (it->second > 0) --it->second;
    it = it->second == 0 ? collision_cooldowns.erase(it) : std::next(it);
  }
  // Kept from tick to tick for their capacity.
  thread_local std::vector<CollisionCandidate> candidates;
  thread_local std::vector<std::pair<PlayerId, glm::vec3>> impulses;
  thread_local std::vector<CollisionHit> hits;
  candidates.clear();
  impulses.clear();
  hits.clear();
  for (const auto& [id, p] : players) {
    if (!p.state.is_alive) continue;
    const auto* np = game_state.get_player(id);
    if (np == nullptr) continue;
    candidates.push_back({id, p.state.position.vec(), p.state.velocity.vec(), np->team});
  }
  if (candidates.size() < 2) return;
  for (usize i = 0; i < candidates.size(); ++i) {
    for (usize j = i + 1; j < candidates.size(); ++j) {
      const CollisionCandidate& A = candidates[i];
      const CollisionCandidate& B = candidates[j];
      // The smaller id goes first, so the pair has one cooldown entry whichever of the two is met
      // first.
      const std::pair<PlayerId, PlayerId> key = A.id < B.id ? std::pair(A.id, B.id) : std::pair(B.id, A.id);
      if (collision_cooldowns.contains(key)) continue;
      const f32 dx = B.position.x - A.position.x, dz = B.position.z - A.position.z;
      const f32 h = std::sqrt(dx * dx + dz * dz);
      // The negated test also rejects NaN, and it keeps the divisions by h below from blowing up
      // when two players share a spot.
      if (!(h >= 0.001f) || std::abs(B.position.y - A.position.y) > kCollisionReach || h > kCollisionReach) continue;
      const glm::vec3 n(dx / h, 0.0f, dz / h);
      const f32 sa = collision_speed_or_zero(n.x * A.velocity.x + n.z * A.velocity.z);
      const f32 sb = collision_speed_or_zero(-(n.x * B.velocity.x + n.z * B.velocity.z));
      const f32 c = sa + sb;
      if (c < kCollisionMinClosingSpeed) continue;
      const f32 total = (c - kCollisionMinClosingSpeed) * kCollisionDamagePerSpeed;
      // Each takes the share the other's speed brought. With sa 12 and sb 4, c is 16 and total is
      // 30, so A takes 7.5 and B 22.5. At exactly 10 the total is 0, and the clamp still gives
      // each 1.
      f32 damage_a = std::clamp(total * sb / c, 1.0f, 100.0f);
      f32 damage_b = std::clamp(total * sa / c, 1.0f, 100.0f);
      if (A.team == B.team) {
        const f32 factor = config.casual ? 0.0f : 0.5f;
        damage_a *= factor;
        damage_b *= factor;
      }
      impulses.emplace_back(A.id, -n * sa);
      impulses.emplace_back(B.id, n * sb);
      hits.push_back({A.id, B.id, damage_a, damage_b, n, c});
      collision_cooldowns.emplace(key, kCollisionCooldownTicks);
    }
  }
  // Applied only after the pair loop, so every pair is judged on the velocities the players had at
  // the start. This happens even without a match; the damage does not.
  for (const auto& [id, dv] : impulses)
    if (auto it = players.find(id); it != players.end())
      it->second.state.velocity = game::WorldVec(it->second.state.velocity.vec() + dv);
  if (!match) return;
  for (const CollisionHit& hit : hits) {
    match->combat.apply_player_collision_damage_one(hit.a, hit.b, -hit.normal, hit.damage_a, hit.closing);
    match->combat.apply_player_collision_damage_one(hit.b, hit.a, hit.normal, hit.damage_b, hit.closing);
  }
}

}  // namespace varlen::server
