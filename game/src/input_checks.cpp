/*
 * Filters client input before it is used: frames with non-finite numbers are dropped, and angles
 * and strengths are clamped into range.
 */
#include "game/input_checks.hpp"

#include <algorithm>
#include <cmath>

namespace varlen::game {
namespace input_checks_detail {

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool shot_usable(const std::optional<protocol::ShotRequest>& shot) {
  return !shot || (finite(shot->origin) && finite(shot->direction));
}

}  // namespace input_checks_detail

using namespace input_checks_detail;

bool accept_input_frame(protocol::InputFrame& frame) {
  // The finiteness checks must precede the clamp, because std::clamp hands NaN back unchanged.
  if (!std::isfinite(frame.yaw) || !std::isfinite(frame.pitch) || !std::isfinite(frame.mouse_dx) ||
      !std::isfinite(frame.mouse_dy))
    return false;
  // An absent shot is acceptable; one bad shot rejects the whole frame.
  if (!shot_usable(frame.shot) || !shot_usable(frame.offhand_shot)) return false;
  frame.pitch = std::clamp(frame.pitch, -kPitchLimit, kPitchLimit);
  return true;
}

usize accept_input_frames(protocol::ClientMessage::InputFrames& message) {
  const usize before = message.frames.size();
  std::erase_if(message.frames, [](protocol::InputFrame& f) { return !accept_input_frame(f); });
  if (message.spectator_view) {
    // A bad roaming position clears only the view; the frames stay, and the returned count covers
    // dropped frames alone.
    if (const auto* roam = std::get_if<protocol::SpectatorView::FreeRoam>(&message.spectator_view->value);
        roam != nullptr && !finite(roam->position))
      message.spectator_view.reset();
  }
  return before - message.frames.size();
}

std::optional<f32> accept_throw_strength(f32 strength) {
  if (!std::isfinite(strength)) return std::nullopt;
  return std::clamp(strength, 0.0f, 1.0f);
}

// Only the button states carry over; view angles, mouse deltas and shots must be taken from the
// frame itself.
PlayerInput player_input_from_frame(const protocol::InputFrame& frame) {
  PlayerInput in;
  in.forward = frame.forward;
  in.backward = frame.backward;
  in.left = frame.left;
  in.right = frame.right;
  in.jump = frame.jump;
  in.crouch = frame.crouch;
  in.walk = frame.walk;
  in.fire = frame.fire;
  return in;
}

}  // namespace varlen::game
