#pragma once

// Loading a map: a GLB file whose node names carry every gameplay role. The loader instantiates
// it into a scene, sorts its nodes by the name rules, removes or hides what the game must not
// see, and builds the static bodies the simulation collides with, casts rays against and tests
// zones with. It returns everything it found and built.
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/map_error.hpp"
#include "game/scene_util.hpp"
#include "game/surface_material.hpp"
#include "torvu-math/aabb.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Scene;
class ResourceManager;
class Model;
}  // namespace torvu

namespace varlen::game {

using Aabb = torvu::AxisAlignedBoundingBox;

struct LoadedMapHandles {
  std::map<NodeHandle, SurfaceMaterial, HandleOrder>
      collider_materials;                       // every MapCollision_ and Wallbang_ collider
  std::vector<NodeHandle> kill_zone_colliders;  // at most one
  std::vector<NodeHandle> collision_bodies;     // in the order of building
  std::vector<NodeHandle> collision_meshes;     // invisible_col meshes included
  std::vector<NodeHandle> kill_zone_meshes;
  std::vector<NodeHandle> bomb_zone_red_meshes;
  std::vector<NodeHandle> bomb_zone_blue_meshes;
  std::vector<NodeHandle> bomb_marker_meshes;
  std::vector<NodeHandle> invisible_col_meshes;
  std::vector<NodeHandle> sky_dome_meshes;
  std::vector<NodeHandle> spawn_nodes;
  std::vector<NodeHandle> no_col_meshes;
  std::vector<std::pair<std::string, Aabb>> area_callouts;  // callout as written after "area_", world box
  std::vector<NodeHandle> area_marker_meshes;
  SoftnessTable collider_softness;
  std::vector<NodeHandle> wallbang_meshes;
  // The breakable panes; entry i of the four lists is pane i.
  std::vector<NodeHandle> glass_window_breakable_mesh_handles;
  std::vector<NodeHandle> glass_window_breakable_collider_handles;
  std::vector<Aabb> glass_window_breakable_aabbs;
  std::vector<std::string> glass_window_breakable_raw_names;
  NodeHandle root;
  NodeHandle concrete_body;
  NodeHandle bomb_zone_red_collider;
  NodeHandle bomb_zone_blue_collider;
  NodeHandle invisible_col_collider;
  usize untagged_collision_mesh_count = 0;
};

// Pane colliders belong to group 16 alone and are blind to 2, 8 and 16: they stop players, not
// the shot rays (which meet panes through the glass registry).
inline constexpr u32 kGlassMemberships = 0x10u;
inline constexpr u32 kGlassFilter = 0xFFFF'FFE5u;

// Requests the map's model from the resource manager, waits for it, then `finish_map_load`.
std::expected<LoadedMapHandles, MapError> load_map_into(torvu::Scene& scene,
                                                        torvu::ResourceManager& resources,
                                                        std::string_view map_path);

// The rest of the loading, on a model that has finished loading; `map_path` names the map in
// messages, and a path containing "test_netcode" marks the netcode test map.
std::expected<LoadedMapHandles, MapError> finish_map_load(torvu::Scene& scene,
                                                          const torvu::Resource<torvu::Model>& model,
                                                          std::string_view map_path);

}  // namespace varlen::game
