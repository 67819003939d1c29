/*
 * Works out where the local player's camera stands and looks, and builds and moves the camera
 * node. A living player's pose combines the predicted state, the position blended between ticks
 * and the mouse motion in the current input, without changing the player state. A death instead
 * freezes a view and a countdown in the local view. Both kinds of pose reach the scene through
 * place_camera, which needs the node made by build_player_camera.
 */
#include "client/tick/game/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/state/received/server_rotation.hpp"
#include "game/player.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/sound/listener.hpp"

namespace varlen::client {

namespace camera_cpp {

using game::f32;

constexpr f32 kRadiansPerCount = 0.00038397245f;  // 0.022 degrees
constexpr f32 kScriptedLookScale = 0.002f;
constexpr f32 kZoomLookScale = 0.3f;
// About 85.9 degrees, just short of straight up or down, so the first-person view cannot tip over.
constexpr f32 kPitchLimit = 1.5f;
constexpr f32 kAboveHeight = 18.0f;
constexpr f32 kBehindDistance = 6.0f;
constexpr f32 kBehindRise = 2.0f;
constexpr f32 kBehindPitch = 0.25f;
constexpr f32 kSideDistance = 6.0f;
constexpr f32 kSideRise = 1.0f;
constexpr f32 kPi = std::numbers::pi_v<f32>;

// Brings an angle into -pi to pi. The remainder lies within one full turn either way, so a single
// correction is enough: 4.0 becomes 4.0 - 6.283 = -2.283.
f32 wrapped_yaw(f32 yaw) {
  f32 w = std::fmod(yaw, 2.0f * kPi);
  if (w > kPi) w -= 2.0f * kPi;
  if (w < -kPi) w += 2.0f * kPi;
  return w;
}

}  // namespace camera_cpp

void start_death_camera(LocalView& view, TickSoundCues& sounds, const DeathCameraStart& death) {
  // Zoom, its pending sound and the unscope timer are cleared together, so nothing of a scoped
  // shot carries on into the death view.
  view.is_zoomed = false;
  sounds.pending_zoom_sound = false;
  view.sniper_unscope_timer.reset();
  view.death_cam_position = death.eye;
  view.death_cam_yaw = death.yaw;
  view.death_cam_pitch = death.pitch;
  view.death_cam_timer = death.seconds;
}

CameraPose alive_camera_pose(const LocalPrediction& prediction, const LocalControls& controls, const LocalView& view,
                             const CameraReads& reads, game::f32 alpha) {
  using namespace camera_cpp;
  // Scripted input has its own fixed scale, so a scenario turns the same whatever sensitivity the
  // user has chosen.
  f32 k = reads.scripted ? kScriptedLookScale : reads.mouse_sensitivity * kRadiansPerCount;
  if (view.is_zoomed) k *= kZoomLookScale;
  const game::PlayerState& s = reads.state;
  // Checks the angles are finite and the view unit long, stopping the program otherwise.
  (void)game::forward_vector(s.yaw, s.pitch);

  // This motion is laid over the state's angles for the pose alone. At sensitivity 1 and unzoomed,
  // 100 counts to the right lower the yaw by about 0.038 radians.
  const glm::vec2 delta = controls.input.mouse_delta;
  const f32 pitch_change = reads.invert_y ? -delta.y * k : delta.y * k;
  const f32 yaw_change = delta.x * k;

  const glm::vec3 now = s.position.vec();
  const glm::vec3 before = prediction.prev_player_position;
  const glm::vec3 error = prediction.local_render_error;
  // Blends the last two positions: with x going from 0 to 1 and alpha 0.25, the eye is at 0.25
  // plus the render error.
  glm::vec3 eye = now * alpha + before * (1.0f - alpha) + error;
  // A crouch lowers the eye through eye_height, and a landing lowers it further by the impulse
  // that update_living_camera fades out.
  eye.y += game::eye_height(s.crouch_progress) - prediction.camera_land_impulse;

  CameraPose pose;
  pose.yaw = s.yaw - yaw_change;
  pose.pitch = std::clamp(s.pitch + pitch_change, -kPitchLimit, kPitchLimit);
  switch (reads.debug_cam) {
    case DebugCamMode::First:
      pose.position = eye;
      pose.rotation = view_rotation(wrapped_yaw(pose.yaw), pose.pitch);
      break;
    case DebugCamMode::Above:
      pose.position = eye + glm::vec3(0.0f, kAboveHeight, 0.0f);
      pose.rotation = view_rotation(pose.yaw, kPi / 2.0f);
      break;
    case DebugCamMode::Behind: {
      // The distance shrinks as the view tilts: 6 metres when level, about 0.42 at a pitch of 1.5.
      const f32 back = kBehindDistance * std::cos(s.pitch);
      pose.position = glm::vec3(eye.x - back * std::sin(s.yaw), eye.y + kBehindRise, eye.z - back * std::cos(s.yaw));
      pose.rotation = view_rotation(pose.yaw, kBehindPitch);
      break;
    }
    case DebugCamMode::Side:
      // (x − 6 cos yaw, z + 6 sin yaw): six metres along the player's right.
      pose.position = eye + kSideDistance * game::right_vector(s.yaw) + glm::vec3(0.0f, kSideRise, 0.0f);
      pose.rotation = view_rotation(pose.yaw + kPi / 2.0f, 0.0f);
      break;
  }
  return pose;
}

void place_camera(torvu::Graph& graph, torvu::Handle<torvu::Node> camera, glm::vec3 position, glm::quat rotation) {
  auto node = graph.try_get_node_mut(camera);
  // A missing camera node stops the program, so the handle must come from a camera still in this
  // graph.
  if (!node) torvu::panic(fmt::format("camera node: {}", node.error().to_string()));
  torvu::Transform& transform = (*node)->base_mut().local_transform_mut();
  // Position and rotation are each written only when they differ, so a camera at rest does not
  // mark its transform as changed.
  if (transform.position().get() != position) transform.set_position(position);
  if (!same_turn(transform.rotation().get(), rotation)) transform.set_rotation(rotation);
}

torvu::Handle<torvu::Node> build_player_camera(torvu::Graph& graph, glm::vec3 position) {
  torvu::Transform transform = torvu::TransformBuilder()
                                   .with_local_position(position)
                                   .with_local_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
                                   .with_local_scale(glm::vec3(1.0f))
                                   .build();
  const torvu::Handle<torvu::Node> camera =
      torvu::CameraBuilder(torvu::BaseBuilder().with_local_transform(std::move(transform)))
          .with_projection(torvu::Projection::perspective(torvu::PerspectiveProjection{
              .fov = 75.0f * std::numbers::pi_v<game::f32> / 180.0f, .z_near = 0.025f, .z_far = 2048.0f}))
          .with_viewport(torvu::Rect<game::f32>{0.0f, 0.0f, 1.0f, 1.0f})
          .enabled(true)
          .with_environment(std::nullopt)
          .with_exposure(torvu::Exposure::manual(1.0f))
          .with_hdr_adaptation_speed(0.5f)
          .with_color_grading_lut(std::nullopt)
          .with_color_grading_enabled(false)
          .build(graph);
  // The ear rides on the camera: every positional sound, occlusion, reverb probe, fly-by and
  // ambience reads the sound context's listener, which this node moves with each graph update.
  const torvu::Handle<torvu::Node> listener =
      torvu::ListenerBuilder(torvu::BaseBuilder().with_name("Listener")).build(graph);
  (void)graph.link_nodes(listener, camera);
  return camera;
}

}  // namespace varlen::client
