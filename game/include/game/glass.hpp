#pragma once

// The breakable window panes of a map, one record per pane: its geometry reduced to a centre,
// an axis frame and two half extents (what ray and blast tests against panes need), and whether
// it is whole. Pane ids are positions in the registry; the protocol names panes by them.
#include <expected>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/map_error.hpp"
#include "game/scene_util.hpp"

namespace torvu {
class Graph;
}

namespace varlen::game {

struct LoadedMapHandles;

struct GlassPane {
  u16 id = 0;
  std::string raw_name;
  glm::vec3 origin{0.0f};   // centre of the pane's world box
  glm::vec3 basis_x{0.0f};  // along the longer in-plane side
  glm::vec3 basis_y{0.0f};  // along the shorter in-plane side
  glm::vec3 normal{0.0f};   // through the pane
  glm::vec2 half_extents{0.0f};
  f32 thickness = 0.0f;
  NodeHandle mesh_handle;
  NodeHandle collider_handle;
  bool alive = true;

  friend bool operator==(const GlassPane&, const GlassPane&) = default;
  std::string debug() const;
};

struct GlassRegistry {
  std::vector<GlassPane> panes;

  // One pane per loaded pane mesh, all whole. A pane whose box is not flat (thickness at least
  // half its longer in-plane half extent) is a map content error.
  static std::expected<GlassRegistry, MapError> from_loaded_handles(const LoadedMapHandles& handles);

  std::string debug() const;
};

// A new static body "GlassPane_{id}_body_round_reset" and collider (the pane's mesh alone, the
// loader's pane settings) for a pane whose collider is gone; the pane takes the new collider.
// Returns whether the collider could be linked under the body.
bool rebuild_pane_collider(torvu::Graph& graph, GlassPane& pane);

}  // namespace varlen::game
