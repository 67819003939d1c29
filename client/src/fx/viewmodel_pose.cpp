// The first-person weapon's pose each frame: recoil, sway, bob, strafe lag, idle breathing,
// landing and reload dips, inspection, knife slash, wall pull-back and the user's offsets.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/fx/viewmodel.hpp"
#include "fx/viewmodel_math.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace viewmodel_pose_cpp {

using NodeHandle = torvu::Handle<torvu::Node>;
using viewmodel_math::euler_zyx;
using viewmodel_math::kPi;
using viewmodel_math::smoothstep01;

// Recoil returns to rest at this rate per second.
constexpr f32 kRecoilReturnRate = 12.0f;

// Sway: a view turn past this in one frame (radians) is a teleport or a respawn and restarts the
// sway instead of swinging the weapon.
constexpr f32 kSwaySnapRadians = 1.0f;
// Turns faster than this per frame make the lagging view catch up proportionally faster.
constexpr f32 kSwayFastTurn = 0.12f;
constexpr f32 kSwayFollowRate = 5.0f;
constexpr f32 kMinSwayWeight = 0.1f;

// Walking bob: the speed (m/s) of a full bob, and the filters' time constants in seconds.
constexpr f32 kBobFullSpeed = 6.0f;
constexpr f32 kBobSpeedFilterSecs = 0.1f;
constexpr f32 kBobIntensityFilterSecs = 0.15f;
constexpr f32 kBobPhaseRate = 4.0f;
// The phase wraps at a whole number of both bob periods (phi and 2 phi), so that the wrap cannot jump.
constexpr f32 kBobPhaseWrap = 64.0f * kPi;

constexpr f32 kStrafeFilterSecs = 0.08f;

// The idle breathing clock wraps well before f32 loses the precision of a frame.
constexpr f32 kIdleWrapSecs = 1000.0f;
constexpr f32 kIdleRate = 0.6f * kPi;
constexpr f32 kIdleSideRate = 0.55f;

// Landing: the dip per m/s of fall speed, its most, and its decay and follow times in seconds.
constexpr f32 kLandDipPerFallSpeed = 0.0042f;
constexpr f32 kMaxLandDip = 0.035f;
constexpr f32 kLandDecaySecs = 0.12f;
constexpr f32 kLandFollowSecs = 0.04f;

// Reload and weapon switch lower the weapon by this much (metres), reaching it within the ramp.
constexpr f32 kDipDepth = 0.35f;
constexpr f32 kReloadDipRampSecs = 0.18f;

// The model root's offsets per unit of motion weight (metres, per radian or per m/s).
constexpr f32 kSwayShift = 0.0336f;
constexpr f32 kMaxSwayShift = 0.035f;
constexpr f32 kPitchShiftX = 0.0301f;
constexpr f32 kPitchShiftY = 0.0203f;
constexpr f32 kPitchShiftZ = 0.035f;
constexpr f32 kBobShiftX = 0.0042f;
constexpr f32 kBobShiftY = 0.005f;
constexpr f32 kBobShiftZ = 0.0014f;
constexpr f32 kStrafeShift = 0.0014f;
constexpr f32 kMaxStrafeShift = 0.02f;
constexpr f32 kIdleShiftX = 0.0007f;
constexpr f32 kIdleShiftY = 0.00175f;
constexpr f32 kTurnPullBack = 0.02f;
constexpr f32 kMaxTurnPullBack = 0.035f;

// Inspection: raised by 0.4 s, held, lowered from 0.8 s over 0.7 s.
constexpr f32 kInspectRaisedAt = 0.4f;
constexpr f32 kInspectLowerAt = 0.8f;
constexpr f32 kInspectLowerSecs = 0.7f;
constexpr f32 kInspectEnd = 1.5f;
// The inspected pose: turns about X, Y, Z (radians) and the pivot's shift (metres).
constexpr glm::vec3 kInspectTurn{-0.52f, 0.55f, 0.18f};
constexpr f32 kInspectShiftX = -0.04f;
constexpr f32 kInspectShiftUp = 0.06f;

// Knife slash: a wind-up of 0.06 s, a swing of 0.11 s and a recovery of 0.1 s (the end rounded
// up to 0.27 s); turns in radians.
constexpr f32 kSlashWindUpEnd = 0.06f;
constexpr f32 kSlashSwingSecs = 0.11f;
constexpr f32 kSlashSwingEnd = 0.17f;
constexpr f32 kSlashRecoverySecs = 0.1f;
constexpr f32 kSlashEnd = 0.27f;
constexpr f32 kSlashWindUpYaw = -0.35f;
constexpr f32 kSlashWindUpPitch = -0.2f;
constexpr f32 kSlashSwingYaw = 1.2f;
constexpr f32 kSlashSwingPitch = 0.42f;
// Where the swing ends: the wind-up plus the swing.
constexpr f32 kSlashEndYaw = 0.85f;
constexpr f32 kSlashEndPitch = 0.22f;
constexpr f32 kSlashRoll = -0.5f;
constexpr f32 kSlashPush = 0.1f;

// Wall pull-back: a wall nearer than the probe pulls the weapon back by the difference, at most
// the limit (metres).
constexpr f32 kWallProbe = 0.55f;
constexpr f32 kMaxWallPullBack = 0.4f;
constexpr f32 kWallFollowSecs = 0.05f;

// The tilt turns the weapon about a point this far ahead of and below the pivot (metres).
constexpr f32 kTiltArmAhead = 0.25f;
constexpr f32 kTiltArmBelow = 0.18f;

struct Sway {
  f32 d_yaw = 0.0f;
  f32 d_pitch = 0.0f;
  f32 omega = 0.0f;  // the turn's size
};

struct Bob {
  f32 beta = 0.0f;  // intensity
  f32 phi = 0.0f;   // phase
};

struct Slash {
  f32 yaw = 0.0f, pitch = 0.0f, roll = 0.0f, push = 0.0f;
};

void settle_recoil(Viewmodel& vm, f32 dt) {
  const f32 k = std::max(0.0f, 1.0f - kRecoilReturnRate * dt);
  vm.recoil_offset *= k;
  vm.recoil_progress = std::max(0.0f, vm.recoil_progress - kRecoilReturnRate * dt);
}

// The view's turn since the lagging sway angles, which then follow it.
Sway follow_view(Viewmodel& vm, const ViewmodelMotion& m, f32 w, f32 dt) {
  constexpr f32 kTwoPi = 2.0f * kPi;
  Sway out;
  out.d_yaw = m.yaw - vm.sway_last_yaw;
  if (std::isfinite(out.d_yaw)) out.d_yaw = std::remainder(out.d_yaw, kTwoPi);
  out.d_pitch = m.pitch - vm.sway_last_pitch;
  if (std::abs(out.d_yaw) > kSwaySnapRadians || !vm.sway_initialized ||
      std::abs(out.d_pitch) > kSwaySnapRadians || !std::isfinite(out.d_yaw) || !std::isfinite(out.d_pitch)) {
    vm.sway_initialized = true;
    vm.sway_last_yaw = m.yaw;
    vm.sway_last_pitch = m.pitch;
    return {};
  }
  out.omega = std::sqrt(out.d_yaw * out.d_yaw + out.d_pitch * out.d_pitch);
  const f32 fast = out.omega > kSwayFastTurn ? out.omega / kSwayFastTurn : 1.0f;
  const f32 f = std::min(1.0f, kSwayFollowRate / std::max(w, kMinSwayWeight) * fast * dt);
  vm.sway_last_yaw += out.d_yaw * f;
  vm.sway_last_pitch += out.d_pitch * f;
  return out;
}

Bob advance_bob(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  vm.bob_speed_filtered +=
      (std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z) - vm.bob_speed_filtered) *
      std::min(1.0f, dt / kBobSpeedFilterSecs);
  const f32 target = m.is_grounded ? std::clamp(vm.bob_speed_filtered / kBobFullSpeed, 0.0f, 1.0f) : 0.0f;
  vm.bob_intensity += (target - vm.bob_intensity) * std::min(1.0f, dt / kBobIntensityFilterSecs);
  if (m.is_grounded) {
    const f32 r = std::min(1.0f, vm.bob_speed_filtered / kBobFullSpeed);
    vm.bob_phase += kBobPhaseRate * r * r * dt;
  }
  if (vm.bob_phase > kBobPhaseWrap) vm.bob_phase -= kBobPhaseWrap;
  return {vm.bob_intensity, vm.bob_phase};
}

void follow_strafe(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  const f32 lateral = -m.velocity.x * std::cos(m.yaw) + m.velocity.z * std::sin(m.yaw);
  vm.strafe_lag_filtered += (lateral - vm.strafe_lag_filtered) * std::min(1.0f, dt / kStrafeFilterSecs);
}

// The idle breathing angle.
f32 advance_idle(Viewmodel& vm, f32 dt) {
  vm.idle_time += dt;
  if (vm.idle_time > kIdleWrapSecs) vm.idle_time -= kIdleWrapSecs;
  return vm.idle_time * kIdleRate;
}

void settle_landing(Viewmodel& vm, const ViewmodelMotion& m, f32 w, f32 dt) {
  f32 c = vm.land_impulse_target;
  if (m.landed) {
    const f32 product = kLandDipPerFallSpeed * w * m.fall_speed;
    c = std::isnan(product) ? kMaxLandDip * w : std::min(kMaxLandDip * w, product);
  }
  vm.land_impulse_target = c * std::exp(-dt / kLandDecaySecs);
  vm.land_impulse += (vm.land_impulse_target - vm.land_impulse) * std::min(1.0f, dt / kLandFollowSecs);
}

// Down at the start and the end of a reload, held down between.
f32 reload_dip(const ViewmodelMotion& m) {
  if (!m.is_reloading || m.reload_time <= 0.0f) return 0.0f;
  const f32 h = std::min(0.5f * m.reload_time, kReloadDipRampSecs);
  const f32 since = std::max(0.0f, m.reload_time - m.reload_timer);
  const f32 left = std::max(0.0f, m.reload_timer);
  return since < h ? -kDipDepth * since / h : left < h ? -kDipDepth * left / h : -kDipDepth;
}

// Down while the drawn weapon comes up; also the switch progress.
f32 switch_dip(Viewmodel& vm, const ViewmodelMotion& m) {
  const f32 dip = m.switch_cooldown > 0.0f && m.switch_time > 0.0f
                      ? -kDipDepth * std::min(1.0f, m.switch_cooldown / m.switch_time)
                      : 0.0f;
  vm.switch_progress =
      m.switch_time > 0.0f ? std::clamp(1.0f - m.switch_cooldown / m.switch_time, 0.0f, 1.0f) : 1.0f;
  return dip;
}

glm::vec3 model_position(const Viewmodel& vm, const ViewmodelMotion& m, glm::vec3 base, f32 w,
                         const Sway& sway, const Bob& bob, f32 idle, f32 reload_dip, f32 switch_dip) {
  const f32 beta = bob.beta, phi = bob.phi;
  return {
      base.x + vm.recoil_offset.x +
          std::clamp(-kSwayShift * w * sway.d_yaw, -kMaxSwayShift * w, kMaxSwayShift * w) +
          kPitchShiftX * w * m.pitch + kBobShiftX * w * beta * std::sin(phi) +
          std::clamp(kStrafeShift * w * vm.strafe_lag_filtered, -kMaxStrafeShift * w, kMaxStrafeShift * w) +
          kIdleShiftX * w * (1.0f - beta) * std::sin(kIdleSideRate * idle),
      base.y + vm.recoil_offset.y +
          std::clamp(kSwayShift * w * sway.d_pitch, -kMaxSwayShift * w, kMaxSwayShift * w) -
          kPitchShiftY * w * m.pitch + kBobShiftY * w * beta * std::sin(2.0f * phi) +
          kIdleShiftY * w * (1.0f - beta) * std::sin(idle) - vm.land_impulse + reload_dip + switch_dip,
      base.z + vm.recoil_offset.z - std::min(kMaxTurnPullBack * w, kTurnPullBack * w * sway.omega) -
          kPitchShiftZ * w * m.pitch + kBobShiftZ * w * beta * std::cos(2.0f * phi)};
}

// The inspection's envelope, 0 at rest and 1 fully raised; a reload or a switch ends it.
f32 advance_inspect(Viewmodel& vm, const ViewmodelMotion& m, f32 dt) {
  if (m.is_reloading || m.switch_cooldown > 0.0f) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
    return 0.0f;
  }
  if (!vm.inspect_active) return 0.0f;
  vm.inspect_time += dt;
  const f32 t = vm.inspect_time;
  if (t >= kInspectEnd) {
    vm.inspect_active = false;
    vm.inspect_time = 0.0f;
    return 0.0f;
  }
  if (t < kInspectRaisedAt) return smoothstep01(t / kInspectRaisedAt);
  if (t < kInspectLowerAt) return 1.0f;
  return 1.0f - smoothstep01((t - kInspectLowerAt) / kInspectLowerSecs);
}

Slash advance_slash(Viewmodel& vm, f32 dt) {
  if (!vm.slash_active) return {};
  vm.slash_time += dt;
  const f32 t = vm.slash_time;
  if (t >= kSlashEnd) {
    vm.slash_active = false;
    vm.slash_time = 0.0f;
    return {};
  }
  if (t < kSlashWindUpEnd) {
    const f32 e = smoothstep01(t / kSlashWindUpEnd);
    return {kSlashWindUpYaw * e, kSlashWindUpPitch * e, 0.0f, 0.0f};
  }
  if (t < kSlashSwingEnd) {
    const f32 e = smoothstep01((t - kSlashWindUpEnd) / kSlashSwingSecs);
    return {kSlashWindUpYaw + kSlashSwingYaw * e, kSlashWindUpPitch + kSlashSwingPitch * e, kSlashRoll * e,
            kSlashPush * std::sin(kPi * e)};
  }
  const f32 e = 1.0f - smoothstep01((t - kSlashSwingEnd) / kSlashRecoverySecs);
  return {kSlashEndYaw * e, kSlashEndPitch * e, kSlashRoll * e, 0.0f};
}

void pull_back_from_walls(Viewmodel& vm, torvu::Graph& graph, f32 dt) {
  if (!graph.try_get_node(vm.weapon_pivot))
    torvu::panic(fmt::format("viewmodel pivot {} is not a node of the scene", vm.weapon_pivot.debug()));
  const NodeHandle camera = graph[vm.weapon_pivot].parent();
  if (!graph.try_get_node(camera))
    torvu::panic(fmt::format("viewmodel pivot {} has no camera above it", vm.weapon_pivot.debug()));
  const glm::mat4& camera_world = graph[camera].base().global_transform();
  const glm::vec3 eye(camera_world[3]);
  const glm::vec3 ahead(camera_world[2]);
  const f32 ahead_length = glm::length(ahead);
  f32 pull = 0.0f;
  if (ahead_length > 0.0f) {
    if (auto hit = game::raycast_scene_and_get_hit_details(graph, eye, ahead / ahead_length, kWallProbe))
      pull = std::min(kMaxWallPullBack, std::max(0.0f, kWallProbe - hit->distance));
  }
  vm.wall_pullback_z += (pull - vm.wall_pullback_z) * std::min(1.0f, dt / kWallFollowSecs);
}

// The pivot's turn (inspection, slash, the user's tilt and muzzle lift) and shift (inspection,
// the tilt's arm, the user's offsets, the wall and the slash's push).
void pose_pivot(const Viewmodel& vm, torvu::Graph& graph, const ViewmodelMotion& m, f32 side, f32 envelope,
                const Slash& slash) {
  const glm::quat rotation =
      euler_zyx(kInspectTurn * envelope) * euler_zyx({slash.pitch, side * slash.yaw, side * slash.roll}) *
      glm::angleAxis(side * m.tilt, glm::vec3(0, 1, 0)) * glm::angleAxis(m.muzzle_lift, glm::vec3(1, 0, 0));
  torvu::Transform& pivot = graph[vm.weapon_pivot].base_mut().local_transform_mut();
  const glm::quat current = pivot.rotation().get();
  if (current != rotation && current != -rotation) pivot.set_rotation(rotation);
  const glm::vec3 position{
      kInspectShiftX * envelope -
          side * (kTiltArmAhead * std::sin(m.tilt) + kTiltArmBelow * (1.0f - std::cos(m.tilt))) -
          side * m.offset_right,
      m.offset_up + kInspectShiftUp * envelope, m.offset_forward - vm.wall_pullback_z + slash.push};
  if (pivot.position().get() != position) pivot.set_position(position);
}

}  // namespace viewmodel_pose_cpp

using namespace viewmodel_pose_cpp;

void Viewmodel::update_weapon_position_and_recoil(torvu::Scene& scene, glm::vec3 velocity, bool is_grounded,
                                                  bool is_reloading, bool landed, f32 dt, f32 yaw, f32 pitch,
                                                  f32 reload_timer, f32 reload_time, f32 switch_cooldown,
                                                  f32 switch_time, f32 fall_speed, f32 tilt, f32 muzzle_lift,
                                                  f32 offset_right, f32 offset_up, f32 offset_forward) {
  update_weapon_position_and_recoil(
      scene,
      ViewmodelMotion{velocity, is_grounded, is_reloading, landed, fall_speed, yaw, pitch, reload_timer,
                      reload_time, switch_cooldown, switch_time, tilt, muzzle_lift, offset_right, offset_up,
                      offset_forward},
      dt);
}

void Viewmodel::update_weapon_position_and_recoil(torvu::Scene& scene, const ViewmodelMotion& motion,
                                                  f32 dt) {
  if (weapon_model.is_none()) return;
  torvu::Graph& graph = scene.graph;
  const f32 w = viewmodel_motion_weight(current_weapon);
  const glm::vec3 base =
      current_weapon ? viewmodel_placement(*current_weapon, mirrored).position : glm::vec3(0.0f);
  const f32 side = mirrored ? -1.0f : 1.0f;

  settle_recoil(*this, dt);
  const Sway sway = follow_view(*this, motion, w, dt);
  const Bob bob = advance_bob(*this, motion, dt);
  follow_strafe(*this, motion, dt);
  const f32 idle = advance_idle(*this, dt);
  settle_landing(*this, motion, w, dt);
  const f32 reload = reload_dip(motion);
  const f32 draw = switch_dip(*this, motion);
  if (auto node = graph.try_get_node_mut(weapon_model)) {
    const glm::vec3 position = model_position(*this, motion, base, w, sway, bob, idle, reload, draw);
    torvu::Transform& t = (*node)->base_mut().local_transform_mut();
    if (t.position().get() != position) t.set_position(position);
  }
  const f32 envelope = advance_inspect(*this, motion, dt);
  const Slash slash = advance_slash(*this, dt);
  pull_back_from_walls(*this, graph, dt);
  pose_pivot(*this, graph, motion, side, envelope, slash);
}

}  // namespace varlen::client
