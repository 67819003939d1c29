// The living player's first-person eye between two ticks.
#include <cmath>
#include <numbers>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/app/game_struct.hpp"

namespace varlen::client {

// Until the cameras land: the first-person view only (no debug cameras).
CameraPose Game::alive_camera_pose(f32 alpha) const {
  constexpr f32 kRadiansPerCount = 0.00038397245f;
  f32 k = config.test_scenario ? 0.002f : settings.mouse_sensitivity * kRadiansPerCount;
  if (is_zoomed) k *= 0.3f;
  f32 pitch_change = input.mouse_delta.y * k;
  if (settings.invert_y) pitch_change = -pitch_change;
  const f32 yaw_change = input.mouse_delta.x * k;

  // alpha weighs the current tick against the previous one: at 0.25 the eye sits a quarter of the
  // way from prev_player_position to current. Height is 1.7 standing and 1.1 at full crouch,
  // before the landing impulse lowers it.
  const glm::vec3 current = player.state.position.vec();
  const glm::vec3 eye = current * alpha + prev_player_position * (1.0f - alpha) + local_render_error +
                        glm::vec3(0.0f, 1.7f - 0.6f * player.state.crouch_progress - camera_land_impulse, 0.0f);

  CameraPose pose;
  pose.yaw = player.state.yaw - yaw_change;
  pose.pitch = std::clamp(player.state.pitch + pitch_change, -game::kPitchLimit, game::kPitchLimit);
  constexpr f32 kTau = 2.0f * std::numbers::pi_v<f32>;
  // Only the rotation uses the wrapped angle; pose.yaw stays unwrapped. A yaw of 4.0 passes fmod
  // unchanged, exceeds pi and becomes about -2.28.
  f32 wrapped = std::fmod(pose.yaw, kTau);
  if (wrapped > std::numbers::pi_v<f32>) wrapped -= kTau;
  if (wrapped < -std::numbers::pi_v<f32>) wrapped += kTau;
  // Yaw multiplies from the left, so pitch tilts about the already turned sideways axis and adds
  // no roll.
  pose.rotation = glm::angleAxis(wrapped, glm::vec3(0.0f, 1.0f, 0.0f)) *
                  glm::angleAxis(pose.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
  pose.position = eye;
  return pose;
}

}  // namespace varlen::client
