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
    broadcast_message_with_reliability(
        proto::ServerMessage::GrenadeDetonated{game::weapon_index(g.type), g.id, position, g.thrower});
    scene.graph.remove_node(g.body);
    it = grenades.erase(it);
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
  return out;
}

}  // namespace varlen::server
