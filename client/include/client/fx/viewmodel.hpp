#pragma once

// A first-person weapon model: the main hand's, or the mirrored off hand's, under the camera.
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Scene;
class Node;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

struct Viewmodel {
  torvu::Handle<torvu::Node> weapon_model;
  // The map's sun, for the materials of weapons loaded after the map ("sunDirection" points
  // towards the sun; "sunColor" is scaled by its intensity).
  glm::vec3 cached_sun_dir{0.0f, 1.0f, 0.0f};
  glm::vec3 cached_sun_color{0.0f};
  // The rig's pivot under the camera; the empty handle while none is built.
  torvu::Handle<torvu::Node> pivot;
  std::optional<game::WeaponType> current_weapon;
  bool mirrored = false;
  // The inspect animation: set to true and 0 to start it.
  bool inspect_active = false;
  game::f32 inspect_time = 0.0f;

  // The main hand's rig under `camera`, a pivot named "WeaponPivot".
  static Viewmodel create(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);
  // The off hand's, mirrored, under a pivot named "OffhandWeaponPivot".
  static Viewmodel create_mirrored(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);
  // Shows the first-person model of `weapon`.
  void switch_weapon(torvu::Scene& scene, game::WeaponType weapon, const torvu::ResourceManager& resources);

  // "Deferred" or "Forward" of the first mesh found depth first under `weapon_model`; none for an
  // empty or stale handle or a subtree without meshes.
  static std::optional<std::string_view> current_mesh_render_path_name(
      torvu::Handle<torvu::Node> weapon_model, const torvu::Graph& graph);
};

}  // namespace varlen::client
