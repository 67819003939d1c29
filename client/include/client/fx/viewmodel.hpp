#pragma once

// A first-person weapon: the model of the carried weapon under a pivot below the camera, for the
// main hand or (mirrored) the off hand, its muzzle marker, and the per-frame pose that follows the
// player (recoil, sway, bob, landing and reload dips, inspection, knife slash, wall pull-back).
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Scene;
class Node;
class Model;
class SurfaceData;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

using game::f32;

// One row of the weapon model table, as the hand sees it.
struct ViewmodelPlacement {
  std::optional<std::string_view> file;  // none: a placeholder shape
  f32 scale = 1.0f;
  glm::vec3 position{0.0f};
  glm::vec3 angles{0.0f};  // about X, Y, Z: the rotation Rz·Ry·Rx
};
// The main hand's row, or the off hand's: x, the turn about Y (π becomes −π) and about Z mirrored.
ViewmodelPlacement viewmodel_placement(game::WeaponType weapon, bool mirrored);
// How heavily a weapon type moves (1 for none).
f32 viewmodel_motion_weight(std::optional<game::WeaponType> weapon);

// Whether a node of a loaded weapon model is a helper (a marker or a plane of the modelling tool),
// and its score as the muzzle marker (3 "muzzle", 2 "flash", 1 a shot or fire point, 0 otherwise).
bool is_viewmodel_helper_name(std::string_view name);
int viewmodel_marker_score(std::string_view name);
// A face's mean texture coordinate snapped to the centre of its cell of the 100 × 100 palette grid.
f32 viewmodel_palette_cell_centre(f32 mean);

// What poses a first-person model for one frame: the holder's motion and view, the weapon's
// reload and draw progress, and the user's offsets (radians and metres).
struct ViewmodelMotion {
  glm::vec3 velocity{0.0f};
  bool is_grounded = true;
  bool is_reloading = false;
  bool landed = false;
  f32 fall_speed = 0.0f;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  f32 reload_timer = 0.0f;
  f32 reload_time = 1.0f;
  f32 switch_cooldown = 0.0f;
  f32 switch_time = 1.0f;
  f32 tilt = 0.0f;
  f32 muzzle_lift = 0.0f;
  f32 offset_right = 0.0f;
  f32 offset_up = 0.0f;
  f32 offset_forward = 0.0f;
};

struct Viewmodel {
  std::unordered_set<game::WeaponType> processed_weapons;
  torvu::Handle<torvu::Node> weapon_pivot;
  torvu::Handle<torvu::Node> weapon_model;
  torvu::Handle<torvu::Node> muzzle_marker;
  std::optional<game::WeaponType> current_weapon;
  f32 recoil_progress = 0.0f;
  f32 switch_progress = 1.0f;
  glm::vec3 recoil_offset{0.0f};
  f32 sway_last_yaw = 0.0f;
  f32 sway_last_pitch = 0.0f;
  bool sway_initialized = false;
  f32 bob_phase = 0.0f;
  f32 bob_intensity = 0.0f;
  f32 bob_speed_filtered = 0.0f;
  f32 strafe_lag_filtered = 0.0f;
  f32 idle_time = 0.0f;
  f32 land_impulse = 0.0f;
  f32 land_impulse_target = 0.0f;
  bool inspect_active = false;
  f32 inspect_time = 0.0f;
  f32 wall_pullback_z = 0.0f;
  bool mirrored = false;
  bool slash_active = false;
  f32 slash_time = 0.0f;
  // Towards the map's sun, and its linear colour times intensity, for the materials made here.
  glm::vec3 cached_sun_dir{0.0f, 1.0f, 0.0f};
  glm::vec3 cached_sun_color{3.0f, 0.0f, 3.0f};

  // Each weapon file is imported once; later switches instantiate the kept model. Flattening is
  // remembered by the surface data it changed, which those instances share.
  std::unordered_map<std::string_view, torvu::Resource<torvu::Model>> loaded_models;
  std::unordered_set<torvu::Resource<torvu::SurfaceData>> flattened_surfaces;
  // The shot path's fallback warning for a weapon without a marker: once per switch.
  bool muzzle_fallback_warned = false;

  // The main hand's pivot "WeaponPivot" under `camera`.
  static Viewmodel create(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);
  // The off hand's, mirrored, under a pivot named "OffhandWeaponPivot".
  static Viewmodel create_mirrored(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);

  // Shows the first-person model of `weapon` in place of the current one; nothing for the weapon
  // already shown. A missing or unreadable model file stops the program.
  void switch_weapon(torvu::Scene& scene, game::WeaponType weapon, const torvu::ResourceManager& resources);
  // The pivot's visibility; a stale pivot is ignored.
  void hide(torvu::Graph& graph) const;
  void show(torvu::Graph& graph) const;
  // "Deferred" or "Forward" of the first mesh found depth first under `weapon_model`; none for an
  // empty or stale handle or a subtree without meshes.
  std::optional<std::string_view> current_mesh_render_path_name(const torvu::Graph& graph) const;

  // The frame's pose of the model root and the pivot, from `motion` or from its fields one by one.
  // Angles in radians, offsets in metres.
  void update_weapon_position_and_recoil(torvu::Scene& scene, glm::vec3 velocity, bool is_grounded,
                                         bool is_reloading, bool landed, f32 dt, f32 yaw, f32 pitch,
                                         f32 reload_timer, f32 reload_time, f32 switch_cooldown,
                                         f32 switch_time, f32 fall_speed, f32 tilt, f32 muzzle_lift,
                                         f32 offset_right, f32 offset_up, f32 offset_forward);
  void update_weapon_position_and_recoil(torvu::Scene& scene, const ViewmodelMotion& motion, f32 dt);

  // "Viewmodel { processed_weapons: {..}, weapon_pivot: .., ... }"
  std::string debug() const;
};

}  // namespace varlen::client
