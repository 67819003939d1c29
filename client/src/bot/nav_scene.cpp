/*
 * Answers a bot's questions about the world by running them against the scene graph given at
 * construction. The ray queries go through the shared raycast helpers and hand back plain
 * distances, normals or booleans, while the box query walks the whole node pool. A handle can be
 * set and yet name no node in the graph; has_kill_zone tests for that, and ray_hits_kill_zone
 * leaves the test to its caller.
 */
#include "client/bot/nav_scene.hpp"

#include <cmath>

#include "game/scene_util.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client::bot {

GraphNavScene::GraphNavScene(const torvu::Graph& graph, torvu::Handle<torvu::Node> kill_zone_collider)
    : graph_(graph), kill_zone_(kill_zone_collider) {}

std::optional<NavRayHit> GraphNavScene::cast_ray(glm::vec3 origin, glm::vec3 direction,
                                                 f32 max_distance) const {
  const auto hit = game::raycast_scene_and_get_hit_details(graph_, origin, direction, max_distance);
  if (!hit) return std::nullopt;
  return NavRayHit{hit->distance, hit->normal};
}

bool GraphNavScene::has_kill_zone() const {
  return kill_zone_.is_some() && graph_.try_get_node(kill_zone_).has_value();
}

bool GraphNavScene::ray_hits_kill_zone(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const {
  return game::raycast_scene_hits_collider(graph_, origin, direction, kill_zone_, max_distance);
}

bool GraphNavScene::ray_hits_collider(torvu::Handle<torvu::Node> collider, glm::vec3 origin, glm::vec3 direction,
                                      f32 max_distance) const {
  if (collider.is_none() || !graph_.try_get_node(collider)) return false;
  return game::raycast_scene_hits_collider(graph_, origin, direction, collider, max_distance);
}

void GraphNavScene::collect_solid_mesh_boxes(std::vector<torvu::AxisAlignedBoundingBox>& boxes) const {
  for (const auto& [handle, node] : graph_.pool().iter_with_handles()) {
    (void)handle;
    const torvu::Collider* collider = node.cast<torvu::Collider>();
    // Sensors are skipped as they are not solid; the next test then drops each shape that is not a
    // triangle mesh.
    if (collider == nullptr || collider->is_sensor()) continue;
    const auto* mesh = collider->shape().as<torvu::ColliderShape::Trimesh>();
    if (mesh == nullptr) continue;
    for (const torvu::GeometrySource& source : mesh->value.sources) {
      const auto source_node = graph_.try_get_node(source.handle);
      if (!source_node) continue;
      // The box is that of the source node, not of the collider, so two sources on one node add it
      // twice.
      boxes.push_back((**source_node)->world_bounding_box());
    }
  }
}

}  // namespace varlen::client::bot
