#pragma once

// What the client's ray casts through the map report, with the surface material of each hit: the
// tick casts them, the fire path reads them.
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/scene_util.hpp"
#include "game/surface_material.hpp"

namespace varlen::client {

// A hit of a ray through the map; the material is none for the map's invisible collider.
struct SceneRayHit {
  game::f32 distance = 0.0f;
  std::optional<game::SurfaceMaterial> material;
  glm::vec3 normal{0.0f};
  friend bool operator==(const SceneRayHit&, const SceneRayHit&) = default;
};

// A bullet's walk: the penetrable surfaces crossed in order, each with its material, where it
// stopped (none in the open) and the share of power left.
struct SceneWallbangWalk {
  std::vector<std::pair<game::WallbangEntry, std::optional<game::SurfaceMaterial>>> crossed;
  std::optional<SceneRayHit> stop;
  game::f32 remaining = 1.0f;
};

}  // namespace varlen::client
