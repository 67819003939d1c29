#pragma once

// How the local player sees: the scope and the field of view, the death camera's pose, the
// crosshair's widgets and dynamic state with its redraw flags, and the camera's aspect. The
// frame update and the crosshair refresh write it.
#include <optional>

#include <glm/vec3.hpp>

#include "client/hud/crosshair.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalView {
  // The crosshair is rebuilt, or only redrawn, on the next refresh.
  bool crosshair_pending_rebuild = false;
  bool crosshair_visual_dirty = false;
  game::f32 death_cam_timer = 0.0f;
  glm::vec3 death_cam_position{0.0f};
  game::f32 death_cam_yaw = 0.0f;
  game::f32 death_cam_pitch = 0.0f;
  bool is_zoomed = false;
  // A sniper's scope stays on this long after a shot.
  std::optional<game::f32> sniper_unscope_timer;
  game::f32 current_h_fov = 90.0f;
  game::f32 current_speed_fov_pulse = 0.0f;
  CrosshairWidgets crosshair;
  CrosshairRuntime crosshair_runtime;
  bool crosshair_last_moving = false;
  std::optional<game::WeaponType> crosshair_last_weapon;
  game::f32 camera_aspect = 16.0f / 9.0f;
};

}  // namespace varlen::client
