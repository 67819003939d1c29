/*
 * Casts rays through the scene graph and adds to each hit the surface material that the map
 * recorded for its collider. One function reports the first hit, the other also lists what the ray
 * passed through before it stopped. Both look materials up through material_of, so they share its
 * rule about unknown colliders.
 */
#include "client/tick/game/scene_rays.hpp"

#include <fmt/format.h>

#include "client/state/connection/map_scene.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace scene_rays_cpp {

// Every collider the map loader builds has a material, but for the one invisible collider.
std::optional<game::SurfaceMaterial> material_of(const MapScene& map, MapScene::Node collider) {
  // Tested first because this collider has no entry in the map and would otherwise end in the
  // panic below. An empty material therefore means the invisible collider, not a miss.
  if (collider == map.invisible_collider) return std::nullopt;
  const auto found = map.surface_colliders.find(collider);
  if (found == map.surface_colliders.end())
    torvu::panic(
        fmt::format("raycast hit collider {} that is neither in surface_colliders nor the invisible collider "
                    "— scene_loader bug",
                    collider));
  return found->second;
}

SceneRayHit with_material(const MapScene& map, const game::HitDetails& hit) {
  return SceneRayHit{hit.distance, material_of(map, hit.collider), hit.normal};
}

}  // namespace scene_rays_cpp

// An empty result means nothing was hit within max_distance; a hit on the invisible collider still
// returns a distance and a normal.
std::optional<SceneRayHit> scene_raycast_with_material(const MapScene& map, const torvu::Graph& graph,
                                                       glm::vec3 origin, glm::vec3 direction,
                                                       game::f32 max_distance) {
  const auto hit = game::raycast_scene_and_get_hit_details(graph, origin, direction, max_distance);
  if (!hit) return std::nullopt;
  return scene_rays_cpp::with_material(map, *hit);
}

// `crossed` keeps the order of the walk's entries. `stop` stays empty when nothing blocked the
// ray, and `remaining` is the penetration factor the walk had left.
SceneWallbangWalk scene_raycast_walking_wallbangs(const MapScene& map, const torvu::Graph& graph, glm::vec3 origin,
                                                  glm::vec3 direction, game::f32 max_distance,
                                                  game::f32 penetration) {
  using namespace scene_rays_cpp;
  game::WallbangResult walk = game::raycast_scene_walk_wallbangs(graph, origin, direction, map.wallbang_softness,
                                                                 max_distance, penetration);
  SceneWallbangWalk out;
  out.crossed.reserve(walk.entries.size());
  for (const game::WallbangEntry& entry : walk.entries)
    out.crossed.emplace_back(entry, material_of(map, entry.collider));
  if (walk.blocking) out.stop = with_material(map, *walk.blocking);
  out.remaining = walk.remaining_factor;
  return out;
}

}  // namespace varlen::client
