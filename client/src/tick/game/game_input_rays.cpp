/*
 * Casts rays into the scene graph and adds to each collider hit the surface material the map gave
 * it. One method returns a single hit; the other follows a ray through penetrable surfaces and
 * reports those crossed, the one that stopped it and the penetration left. Both look materials up
 * through material_of, which needs map_scene to match the graph passed in.
 */
#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace game_input_rays_cpp {

// Every collider the map loader builds has a material, but for the one invisible collider.
std::optional<game::SurfaceMaterial> material_of(const Game& game, NodeHandle collider) {
  // The invisible collider must be tested before the lookup, since it need not be in the table and
  // would otherwise reach the panic. An empty material thus means that collider, not a failed
  // lookup.
  if (collider == game.map_scene.invisible_collider) return std::nullopt;
  const auto found = game.map_scene.surface_colliders.find(collider);
  if (found == game.map_scene.surface_colliders.end())
    torvu::panic(
        fmt::format("raycast hit collider {} that is neither in surface_colliders nor the invisible collider "
                    "— scene_loader bug",
                    collider));
  return found->second;
}

SceneRayHit with_material(const Game& game, const game::HitDetails& hit) {
  return SceneRayHit{hit.distance, material_of(game, hit.collider), hit.normal};
}

}  // namespace game_input_rays_cpp

std::optional<SceneRayHit> Game::perform_scene_raycast_with_material(const torvu::Graph& graph,
                                                                     glm::vec3 origin, glm::vec3 direction,
                                                                     f32 max_distance) const {
  const auto hit = game::raycast_scene_and_get_hit_details(graph, origin, direction, max_distance);
  if (!hit) return std::nullopt;
  return game_input_rays_cpp::with_material(*this, *hit);
}

SceneWallbangWalk Game::perform_scene_raycast_walking_wallbangs(const torvu::Graph& graph, glm::vec3 origin,
                                                                glm::vec3 direction, f32 max_distance,
                                                                f32 penetration) const {
  using namespace game_input_rays_cpp;
  game::WallbangResult walk = game::raycast_scene_walk_wallbangs(graph, origin, direction, map_scene.wallbang_softness,
                                                                 max_distance, penetration);
  SceneWallbangWalk out;
  out.crossed.reserve(walk.entries.size());
  for (const game::WallbangEntry& entry : walk.entries)
    out.crossed.emplace_back(entry, material_of(*this, entry.collider));
  // A ray that meets no blocking surface leaves stop empty, while crossed may still hold entries.
  if (walk.blocking) out.stop = with_material(*this, *walk.blocking);
  out.remaining = walk.remaining_factor;
  return out;
}

}  // namespace varlen::client
