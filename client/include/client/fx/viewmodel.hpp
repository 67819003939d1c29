#pragma once

// A first-person weapon model: the main hand's, or the mirrored off hand's.
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client {

struct Viewmodel {
  torvu::Handle<torvu::Node> weapon_model;
  // The map's sun, for the materials of weapons loaded after the map ("sunDirection" points
  // towards the sun; "sunColor" is scaled by its intensity).
  glm::vec3 cached_sun_dir{0.0f, 1.0f, 0.0f};
  glm::vec3 cached_sun_color{0.0f};

  // "Deferred" or "Forward" of the first mesh found depth first under `weapon_model`; none for an
  // empty or stale handle or a subtree without meshes.
  static std::optional<std::string_view> current_mesh_render_path_name(
      torvu::Handle<torvu::Node> weapon_model, const torvu::Graph& graph);
};

}  // namespace varlen::client
