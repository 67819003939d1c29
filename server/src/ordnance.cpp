// Grenades in flight: their fuses, bounces and detonations, and those that fell off the map.
#include <algorithm>
#include <fmt/format.h>

#include "server_core.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/scene/rigidbody/rigid_body.hpp"

namespace varlen::server {

using torvu::Log;

void ServerCore::tick_grenades() {
  for (auto it = grenades.begin(); it != grenades.end();) {
    ServerGrenade& g = *it;
    const auto* body = scene.graph.try_get_as<torvu::RigidBody>(g.body);
    if (body == nullptr) {
      it = grenades.erase(it);
      continue;
    }
    const glm::vec3 position = body->base.global_position();
    g.bounces.observe(body->lin_vel());
    g.fuse -= game::kTickSeconds;
    // A grenade that fell below the map would otherwise fly (or smoke) forever.
    if (position.y < kKillHeight) {
      Log::info(fmt::format("grenade {} fell below the map at y={:.1f}; removed", g.id, position.y));
      scene.graph.remove_node(g.body);
      it = grenades.erase(it);
      continue;
    }
    if (g.fuse > 0.0f) {
      ++it;
      continue;
    }
    const ServerGrenade done = g;
    scene.graph.remove_node(g.body);
    it = grenades.erase(it);
    if (match)
      match->ordnance.resolve_and_broadcast_grenade_detonation(done.thrower, done.type, done.id, position);
    else
      broadcast_message_with_reliability(
          proto::ServerMessage::GrenadeDetonated{game::weapon_index(done.type), done.id, position, done.thrower});
  }
  if (!match) return;
  // Grenades the match logic put in flight (a cooked grenade dropped on death).
  auto& theirs = match->ordnance.grenades;
  for (usize i = 0; i < theirs.size();) {
    const auto pose = services->body_pose(theirs[i].body);
    if (pose && pose->position.y < kKillHeight) {
      services->remove_body(theirs[i].body);
      theirs.erase(theirs.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    theirs[i].fuse -= game::kTickSeconds;
    if (theirs[i].fuse <= 0.0f) {
      match->ordnance.detonate_grenade_at_fuse(i);
      continue;
    }
    ++i;
  }
}

std::vector<proto::NetworkGrenade> ServerCore::collect_in_flight_grenades() const {
  std::vector<proto::NetworkGrenade> out;
  out.reserve(grenades.size());
  for (const ServerGrenade& g : grenades) {
    const auto* body = scene.graph.try_get_as<torvu::RigidBody>(g.body);
    if (body == nullptr) continue;
    proto::NetworkGrenade n;
    n.id = g.id;
    n.grenade_type = game::weapon_index(g.type);
    n.position = body->base.global_position();
    n.rotation = body->base.local_transform().rotation().get();
    n.velocity = body->lin_vel();
    n.bounce_count = g.bounces.count;
    out.push_back(n);
  }
  if (match) {
    for (const auto& g : match->ordnance.grenades) {
      const auto pose = services->body_pose(g.body);
      if (!pose) continue;
      proto::NetworkGrenade n;
      n.id = g.id;
      n.grenade_type = game::weapon_index(g.grenade_type);
      n.position = pose->position;
      n.rotation = pose->rotation;
      n.velocity = pose->velocity;
      out.push_back(n);
    }
  }
  return out;
}

}  // namespace varlen::server
