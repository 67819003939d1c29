#pragma once

// What the navigation grid asks of the map: rays into the collision scene (distance and surface
// normal of the first solid hit), a ray against the kill-zone collider, the world boxes of the
// map's solid triangle meshes, and the map's spawn and bomb-site markers. The grid builder sees
// only this view, so that a benchmark can count its rays and a test can hand it any scene.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-math/aabb.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client::bot {

using game::f32;

struct NavRayHit {
  f32 distance = 0.0f;
  glm::vec3 normal{0.0f};
};

class NavScene {
 public:
  virtual ~NavScene() = default;
  // The first solid (non-sensor) surface along the ray within `max_distance`.
  virtual std::optional<NavRayHit> cast_ray(glm::vec3 origin, glm::vec3 direction,
                                            f32 max_distance) const = 0;
  // Whether the scene still holds the map's kill-zone collider.
  virtual bool has_kill_zone() const = 0;
  // Whether the ray meets the kill-zone collider within `max_distance`.
  virtual bool ray_hits_kill_zone(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const = 0;
  // Appends the world box of every geometry source that still exists of every collider that is
  // a triangle mesh and not a sensor.
  virtual void collect_solid_mesh_boxes(std::vector<torvu::AxisAlignedBoundingBox>& boxes) const = 0;
  // Whether the ray meets the given collider (a bomb-site sensor) within `max_distance`; a
  // scene that knows no colliders by handle meets none.
  virtual bool ray_hits_collider(torvu::Handle<torvu::Node> collider, glm::vec3 origin, glm::vec3 direction,
                                 f32 max_distance) const {
    (void)collider, (void)origin, (void)direction, (void)max_distance;
    return false;
  }
};

// Positions of the map's markers, in map order.
struct NavMarkers {
  std::vector<glm::vec3> spawns_red;
  std::vector<glm::vec3> spawns_blue;
  std::vector<glm::vec3> bomb_zone_red_positions;
  std::vector<glm::vec3> bomb_zone_blue_positions;
};

// The view over a loaded map scene, through the shared rules' scene queries. The graph must have
// been updated once since the map was loaded, so that its colliders exist in the physics world.
class GraphNavScene final : public NavScene {
 public:
  // `kill_zone_collider`: the map's kill-zone collider, or the empty handle when it has none.
  GraphNavScene(const torvu::Graph& graph, torvu::Handle<torvu::Node> kill_zone_collider);

  std::optional<NavRayHit> cast_ray(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const override;
  bool has_kill_zone() const override;
  bool ray_hits_kill_zone(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const override;
  void collect_solid_mesh_boxes(std::vector<torvu::AxisAlignedBoundingBox>& boxes) const override;
  bool ray_hits_collider(torvu::Handle<torvu::Node> collider, glm::vec3 origin, glm::vec3 direction,
                         f32 max_distance) const override;

 private:
  const torvu::Graph& graph_;
  torvu::Handle<torvu::Node> kill_zone_;
};

}  // namespace varlen::client::bot
