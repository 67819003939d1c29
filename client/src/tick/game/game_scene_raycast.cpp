/*
 * Answers scene raycasts with materials attached: a plain cast yields one hit or nothing, and a
 * wallbang walk yields the surfaces passed through, an optional stopping hit and the penetration
 * that remains. Both resolve colliders through collider_material against the tables the Game
 * object holds, so the graph passed in must be the scene those tables were built for.
 */
#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/tick/scene_raycast.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace game_scene_raycast_cpp {

std::optional<game::SurfaceMaterial> collider_material(const Game& game, NodeHandle collider) {
  // Returning nothing marks the invisible collider itself. An unknown collider is a broken map
  // table and stops the program, so callers never take it for a surface without material.
  if (collider == game.invisible_collider) return std::nullopt;
  const auto found = game.surface_colliders.find(collider);
  if (found == game.surface_colliders.end())
    torvu::panic(fmt::format(
        "raycast hit collider {} that is neither in surface_colliders nor the invisible collider — scene_loader bug",
        collider));
  return found->second;
}

}  // namespace game_scene_raycast_cpp

std::optional<MaterialHit> Game::perform_scene_raycast_with_material(const torvu::Graph& graph, glm::vec3 origin,
                                                                     glm::vec3 direction, f32 max_distance) const {
  const auto hit = game::raycast_scene_and_get_hit_details(graph, origin, direction, max_distance);
  if (!hit) return std::nullopt;
  return MaterialHit{hit->distance, game_scene_raycast_cpp::collider_material(*this, hit->collider), hit->normal};
}

WallbangWalk Game::perform_scene_raycast_walking_wallbangs(const torvu::Graph& graph, glm::vec3 origin,
                                                           glm::vec3 direction, f32 max_distance,
                                                           f32 penetration) const {
  using namespace game_scene_raycast_cpp;
  // The walk takes a SoftnessTable, so the map's values are copied into one on each call.
  const game::SoftnessTable softness(wallbang_softness.begin(), wallbang_softness.end());
  game::WallbangResult walked =
      game::raycast_scene_walk_wallbangs(graph, origin, direction, softness, max_distance, penetration);
  WallbangWalk out;
  out.remaining = walked.remaining_factor;
  out.crossed.reserve(walked.entries.size());
  for (const game::WallbangEntry& entry : walked.entries)
    out.crossed.emplace_back(entry, collider_material(*this, entry.collider));
  if (walked.blocking)
    out.stop = MaterialHit{walked.blocking->distance, collider_material(*this, walked.blocking->collider),
                           walked.blocking->normal};
  return out;
}

}  // namespace varlen::client
