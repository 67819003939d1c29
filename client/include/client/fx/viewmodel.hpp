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

// What poses a first-person model for one frame: the holder's motion and view, the weapon's
// reload and draw progress, and the user's offsets (radians and metres).
struct ViewmodelMotion {
  glm::vec3 velocity{0.0f};
  bool grounded = true;
  bool reloading = false;
  bool landed = false;
  game::f32 fall_speed = 0.0f;
  game::f32 yaw = 0.0f;
  game::f32 pitch = 0.0f;
  game::f32 reload_timer = 0.0f;
  game::f32 reload_time = 1.0f;
  game::f32 switch_cooldown = 0.0f;
  game::f32 switch_time = 1.0f;
  game::f32 tilt = 0.0f;
  game::f32 muzzle_lift = 0.0f;
  game::f32 offset_right = 0.0f;
  game::f32 offset_up = 0.0f;
  game::f32 offset_forward = 0.0f;
};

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
  // The pivot and everything under it shown or hidden; nothing while no live pivot exists.
  void show(torvu::Scene& scene) const;
  void hide(torvu::Scene& scene) const;
  // Places the model for the frame.
  void update_weapon_position_and_recoil(torvu::Scene& scene, game::f32 dt, const ViewmodelMotion& motion);

  // "Deferred" or "Forward" of the first mesh found depth first under `weapon_model`; none for an
  // empty or stale handle or a subtree without meshes.
  static std::optional<std::string_view> current_mesh_render_path_name(
      torvu::Handle<torvu::Node> weapon_model, const torvu::Graph& graph);
};

}  // namespace varlen::client
