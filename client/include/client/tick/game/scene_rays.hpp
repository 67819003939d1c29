#pragma once

// Rays through the loaded map that name the surface they meet, for shots, tracers and the bot.
#include <optional>

#include <glm/vec3.hpp>

#include "client/state/scene_hits.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::client {

struct MapScene;

// The nearest hit within `max_distance`, with the surface of its collider.
std::optional<SceneRayHit> scene_raycast_with_material(const MapScene& map, const torvu::Graph& graph,
                                                       glm::vec3 origin, glm::vec3 direction,
                                                       game::f32 max_distance);
// A bullet's walk through the penetrable surfaces, each with its material, with `penetration`
// of power to spend.
SceneWallbangWalk scene_raycast_walking_wallbangs(const MapScene& map, const torvu::Graph& graph, glm::vec3 origin,
                                                  glm::vec3 direction, game::f32 max_distance,
                                                  game::f32 penetration);

}  // namespace varlen::client
