#pragma once

// What the client's material-tagged ray casts through the map scene report: the hit with the
// surface material of its collider (none for the map's invisible collider), and a bullet's walk
// through penetrable surfaces with the material of each.
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/scene_util.hpp"
#include "game/surface_material.hpp"

namespace varlen::client {

struct MaterialHit {
  game::f32 distance = 0.0f;  // along the normalised direction
  std::optional<game::SurfaceMaterial> material;
  glm::vec3 normal{0.0f};
};

struct WallbangWalk {
  std::vector<std::pair<game::WallbangEntry, std::optional<game::SurfaceMaterial>>> crossed;  // in order
  std::optional<MaterialHit> stop;  // none: the ray ended in the open
  game::f32 remaining = 1.0f;
};

}  // namespace varlen::client
