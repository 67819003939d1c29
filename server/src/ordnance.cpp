// Grenades in flight, one list for thrown ones and those a dying hand let go: rolling damped on
// the ground, players struck on the way, bounces, fuses, detonations with the chains an HE sets
// off, and grenades that fell off the map.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "game/scene_util.hpp"
#include "game/log.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "server/match/combat.hpp"
#include "server/match/ordnance.hpp"
#include "server_core.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

namespace varlen::server {


namespace ordnance_detail {

struct GrenadeImpact {
  PlayerId thrower, victim;
  f32 damage = 0.0f;
  glm::vec3 direction{0.0f};
  f32 speed = 0.0f;
  proto::Hitbox hitbox = proto::Hitbox::Chest;
  game::WeaponType type = game::WeaponType::HE;
};

struct GrenadeBlast {
  PlayerId thrower;
  u32 id = 0;
  game::WeaponType type = game::WeaponType::HE;
  glm::vec3 position{0.0f};
};

// A grenade sliding on a floor slows by friction and drag, and stops below the rest speed.
void damp_rolling(const torvu::Graph& graph, torvu::RigidBody& body, glm::vec3 position, glm::vec3 v) {
  const f32 h = std::sqrt(v.x * v.x + v.z * v.z);
  if (body.is_sleeping() || !(std::abs(v.y) < game::tuned(game::TunableId::grenade_min_bounce_velocity)) || !(h > 1e-4f))
    return;
  const auto floor = game::raycast_scene_and_get_hit_details(graph, position, {0.0f, -1.0f, 0.0f}, 0.15f);
  if (!floor || !(floor->normal.y > 0.7f)) return;
  const f32 friction = game::tuned(game::TunableId::grenade_rolling_friction);
  const f32 drag = game::tuned(game::TunableId::grenade_rolling_drag);
  const f32 slowed = h < game::tuned(game::TunableId::grenade_rest_threshold)
                         ? 0.0f
                         : std::max(0.0f, h - (friction + drag * h) * game::kTickSeconds);
  const f32 k = slowed / h;
  body.set_lin_vel({v.x * k, v.y, v.z * k});
  body.set_ang_vel(body.ang_vel() * k);
}

}  // namespace ordnance_detail

using namespace ordnance_detail;

void ServerCore::tick_grenades() {
  if (!match) return;
  auto& list = match->ordnance.grenades;
  constexpr f32 dt = game::kTickSeconds;
  std::vector<GrenadeImpact> impacts;
  std::vector<GrenadeBlast> blasts;
  std::vector<match::BodyId> gone;
  for (match::ServerGrenade& g : list) {
    const auto node = services->body_node(g.body);
    auto* body = node ? scene.graph.try_get_as_mut<torvu::RigidBody>(*node) : nullptr;
    if (body == nullptr) {
      // Its body went with a round reset or a map change: nothing left to fly.
      g.fuse = -1.0f;
      gone.push_back(g.body);
      continue;
    }
    const glm::vec3 position = body->base.global_position();
    // A grenade that fell below the map would otherwise fly (or smoke) forever.
    if (position.y < kKillHeight) {
      VLOG_INFO("server::ordnance", "grenade {} fell below the map at y={:.1f}; removed", g.id, position.y);
      g.fuse = -1.0f;
      gone.push_back(g.body);
      continue;
    }
    const glm::vec3 v = body->lin_vel();
    damp_rolling(scene.graph, *body, position, v);
    const f32 speed = glm::length(v);
    // A flying grenade strikes the first player it passes through, once, never its thrower.
    if (speed > 0.1f && characters) {
      const glm::vec3 dir = v / speed;
      const f32 step = speed * dt;
      const f32 reach = std::max(step + 0.5f, speed * 0.05f);
      const auto wall = game::raycast_scene_and_get_hit_details(scene.graph, position, dir, reach);
      const bool clear = !wall || wall->distance >= step + 0.15f || std::abs(wall->normal.y) > 0.7f;
      std::set<PlayerId> excluded = g.struck;
      excluded.insert(g.thrower);
      const std::vector<PlayerId> passed_over(excluded.begin(), excluded.end());
      refresh_character_transforms_along(passed_over, position, std::span(&dir, 1));
      if (auto hit = characters->raycast_hitboxes_excluding(scene.graph, excluded, position, dir, reach);
          hit && hit->distance < step + 0.15f && (clear || wall->distance > hit->distance)) {
        impacts.push_back({g.thrower, hit->player, hit->zone == proto::Hitbox::Head ? 25.0f : 5.0f, dir, speed,
                           hit->zone, g.grenade_type});
        g.struck.insert(hit->player);
      }
    }
    const f32 fuse = g.fuse - dt;
    // A thrown smoke waits to come to rest; one cooked out in the hand goes off where it is.
    const bool resting = body->is_sleeping() || speed < 0.5f;
    if (fuse <= 0.0f && (g.grenade_type != game::WeaponType::Smoke || g.cooked_out || resting)) {
      blasts.push_back({g.thrower, g.id, g.grenade_type, position});
      g.fuse = -1.0f;
      gone.push_back(g.body);
      continue;
    }
    g.fuse = std::max(fuse, 0.0f);
    g.bounces.observe(v);
  }
  for (const match::BodyId b : gone) services->remove_body(b);
  std::erase_if(list, [](const match::ServerGrenade& g) { return g.fuse < 0.0f; });

  for (const GrenadeImpact& i : impacts) {
    VLOG_INFO("server::ordnance", "Grenade type {} from player {} struck player {} ({}, {:.1f} dmg)", game::weapon_index(i.type),
                          i.thrower.value, i.victim.value, proto::hitbox_name(i.hitbox), i.damage);
    match->combat.apply_player_damage_and_check_kill(
        i.thrower, i.victim, i.hitbox, proto::KillType{proto::KillType::Grenade{game::weapon_index(i.type)}},
        i.direction, i.damage, i.speed, false);
  }
  std::vector<std::pair<PlayerId, match::UtilityRef>> chain;
  for (const GrenadeBlast& b : blasts) {
    VLOG_INFO("server::ordnance", "Thrown {} from player {} (id {}) detonated at [{}, {}, {}]", game::weapon_type_name(b.type),
                          b.thrower.value, b.id, b.position.x, b.position.y, b.position.z);
    match->ordnance.resolve_and_broadcast_grenade_detonation(b.thrower, b.type, b.id, b.position);
    if (b.type != game::WeaponType::HE) continue;
    match->ordnance.apply_blast_to_grenades(b.position, match::kHeRadius, 12.0f);
    for (const match::UtilityRef& r : match->ordnance.he_chain_targets(b.position)) chain.emplace_back(b.thrower, r);
  }
  if (!chain.empty()) match->ordnance.detonate_utilities(std::move(chain));
}

std::vector<proto::NetworkGrenade> ServerCore::collect_in_flight_grenades() const {
  std::vector<proto::NetworkGrenade> out;
  if (!match) return out;
  out.reserve(match->ordnance.grenades.size());
  for (const auto& g : match->ordnance.grenades) {
    const auto pose = services->body_pose(g.body);
    if (!pose) continue;
    proto::NetworkGrenade n;
    n.id = g.id;
    n.grenade_type = game::weapon_index(g.grenade_type);
    n.position = pose->position;
    n.rotation = pose->rotation;
    n.velocity = pose->velocity;
    n.bounce_count = g.bounces.count;
    out.push_back(n);
  }
  return out;
}

}  // namespace varlen::server
