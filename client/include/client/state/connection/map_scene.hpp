#pragma once

// The map the client has loaded: its subtree and the nodes built beside it (outlines, markers,
// sky labels, lights), its colliders and their surfaces, spawn points and sites, call-out areas,
// materials, light probes and custom shaders. The map load fills it; removing a map takes its
// nodes out of the scene and starts it afresh (`map_scene = {}`).
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/fx/areas.hpp"
#include "client/fx/game_bomb.hpp"
#include "client/map/map_lighting.hpp"
#include "client/state/optional_box.hpp"
#include "game/glass.hpp"
#include "game/scalars.hpp"
#include "game/scene_util.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Material;
class Node;
}  // namespace torvu

namespace varlen::client {

struct MapScene {
  using Node = torvu::Handle<torvu::Node>;

  Node map_root;
  std::optional<std::string> current_map_path;
  bool map_loaded = false;

  // Spawn points: position and yaw.
  std::vector<std::pair<glm::vec3, game::f32>> spawns_red;
  std::vector<std::pair<glm::vec3, game::f32>> spawns_blue;
  Node kill_zone_collider;
  Node bomb_zone_red_collider;
  Node bomb_zone_blue_collider;
  Node invisible_collider;
  std::vector<glm::vec3> bomb_zone_red_positions;
  std::vector<glm::vec3> bomb_zone_blue_positions;
  std::vector<Node> bomb_zone_red_indicators;
  std::vector<Node> bomb_zone_blue_indicators;
  std::vector<Node> spawn_markers;
  std::vector<SkyLabel> sky_labels;

  std::vector<Area> areas;
  bool area_overlay_visible = false;
  std::vector<Node> area_overlay_handles;
  std::optional<std::string> current_area;

  // The unit direction the sunlight travels, and its colour.
  glm::vec3 sun_dir{0.0f, -1.0f, 0.0f};
  glm::vec3 sun_color_linear{0.0f};
  std::vector<torvu::Resource<torvu::Material>> foliage_materials;
  std::vector<torvu::Resource<torvu::Material>> map_default_materials;

  Node map_collision_body;
  std::vector<Node> map_collision_bodies;
  std::unordered_map<Node, game::SurfaceMaterial> surface_colliders;
  game::SoftnessTable wallbang_softness;
  game::GlassRegistry glass_registry;

  Node map_sun_light;
  std::vector<Node> map_runtime_lights;
  OptionalBox<HdriProbeSystem> hdri_probes;
  OptionalBox<CustomShaderSystem> custom_shaders;
};

}  // namespace varlen::client
