/*
 * Turns a remote player's replicated state into what is shown: aim angles, an animation state and
 * how far the held weapon is drawn back from walls. The functions hold no state of their own;
 * timers, the smoothed grounded flag and the pull-back live with the caller and are changed
 * through references. Per frame, debounce_grounded settles the ground flag, choose_animation_state
 * picks a state from it, and apply_landing may replace that pick with Landing. The pull-back needs
 * aim_yaw and aim_pitch in the convention of aim_yaw_pitch.
 */
#include "client/fx/remote_character.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/scene_util.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

namespace remote_character_cpp {

using game::AnimationState;

constexpr f32 kPullbackSeconds = 0.05f;
constexpr f32 kMaxPullbackShare = 0.7f;

bool has_intent(f32 intent) { return intent > 0.0f; }

}  // namespace remote_character_cpp

using namespace remote_character_cpp;

glm::vec3 aim_direction(glm::quat rotation) {
  const f32 length = glm::length(rotation);
  // The negated test also catches a NaN length, so a zero or broken quaternion yields plain +Z
  // instead of spreading NaN into the angles.
  if (!(length > 0.0f) || !std::isfinite(length)) return glm::vec3(0.0f, 0.0f, 1.0f);
  return (rotation / length) * glm::vec3(0.0f, 0.0f, 1.0f);
}

// Yaw is measured from +Z towards +X, and positive pitch looks down because y is negated.
// update_weapon_pullback rebuilds its ray with the inverse formula, so a sign change here must be
// made there too. The clamp keeps rounding just past 1 from making asin return NaN.
std::pair<f32, f32> aim_yaw_pitch(glm::quat rotation) {
  const glm::vec3 f = aim_direction(rotation);
  return {std::atan2(f.x, f.z), std::asin(-std::clamp(f.y, -1.0f, 1.0f))};
}

// Flips smoothed only after snapshots have disagreed with it for kGroundedDebounceSeconds without
// a break; one agreeing snapshot restarts the count. Returns the value from before this call, so
// the caller can compare it with smoothed to spot a touchdown.
bool debounce_grounded(bool& smoothed, f32& mismatch_seconds, bool snapshot, f32 dt) {
  const bool before = smoothed;
  if (smoothed == snapshot) {
    mismatch_seconds = 0.0f;
  } else {
    mismatch_seconds += dt;
    if (mismatch_seconds >= kGroundedDebounceSeconds) {
      smoothed = snapshot;
      mismatch_seconds = 0.0f;
    }
  }
  return before;
}

// The order of the tests is the priority: death beats every action, and actions beat movement. A
// reload in the air falls through to Jumping or Falling. Landing is not chosen here, since it
// needs the timer in apply_landing.
AnimationState choose_animation_state(const AnimChoice& c) {
  const f32 v_h = std::sqrt(c.velocity.x * c.velocity.x + c.velocity.z * c.velocity.z);
  const bool moving_key = has_intent(c.intent);
  if (!c.alive) return AnimationState::Dead;
  if (c.planting) return AnimationState::Planting;
  if (c.defusing) return AnimationState::Defusing;
  if (c.throwing) return AnimationState::Throwing;
  if (c.knifing) return AnimationState::KnifeAttacking;
  if (c.reloading && c.grounded) return AnimationState::Reloading;
  if (!c.grounded) return c.velocity.y > 0.5f ? AnimationState::Jumping : AnimationState::Falling;
  if (c.crouching) {
    const f32 threshold = c.last_state == AnimationState::CrouchWalking ? 0.35f : 0.5f;
    return moving_key || v_h > threshold ? AnimationState::CrouchWalking : AnimationState::CrouchIdle;
  }
  // Thresholds depend on the last state so that a speed near a limit doesn't flicker. Running
  // starts above 5.0 but holds down to 4.2, or 3.5 with a movement key: at 4.5 a runner keeps
  // Running while a walker keeps Walking.
  if (c.last_state == AnimationState::Running) {
    if (moving_key) return v_h > 3.5f ? AnimationState::Running : AnimationState::Walking;
    if (v_h > 4.2f) return AnimationState::Running;
    return v_h > 0.35f ? AnimationState::Walking : AnimationState::Idle;
  }
  if (v_h > 5.0f) return AnimationState::Running;
  const f32 walk = c.last_state == AnimationState::Walking ? 0.35f : 0.5f;
  return moving_key || v_h > walk ? AnimationState::Walking : AnimationState::Idle;
}

AnimationState apply_landing(AnimationState chosen, bool grounded, bool was_grounded, f32& landing_seconds, f32 dt) {
  AnimationState state = chosen;
  if (chosen != AnimationState::Dead) {
    if (grounded && !was_grounded) landing_seconds = kLandingSeconds;
    // Planting and Defusing stay visible through a touchdown, but the timer still runs down
    // beneath them.
    if (grounded && landing_seconds > 0.0f && chosen != AnimationState::Planting &&
        chosen != AnimationState::Defusing)
      state = AnimationState::Landing;
  }
  // Counting down after the check lets the touchdown frame show Landing even when dt is longer
  // than the timer.
  landing_seconds = std::max(landing_seconds - dt, 0.0f);
  return state;
}

std::optional<PullbackRow> pullback_row(std::optional<game::WeaponType> weapon) {
  if (!weapon) return std::nullopt;
  using game::WeaponType;
  switch (*weapon) {
    case WeaponType::Knife: return PullbackRow{0.1f, 0.0f};
    case WeaponType::Pistol:
    case WeaponType::BigPistol: return PullbackRow{0.3f, 0.15f};
    case WeaponType::SMG: return PullbackRow{0.4f, 0.2f};
    case WeaponType::Shotgun:
    case WeaponType::Rifle: return PullbackRow{0.5f, 0.2f};
    case WeaponType::Sniper: return PullbackRow{0.65f, 0.2f};
    default: return std::nullopt;
  }
}

f32 pullback_target(f32 reach, std::optional<f32> hit_distance) {
  if (!hit_distance) return 0.0f;
  // Pulls back by the part of the reach that is beyond the hit, capped at 70% of it. With reach
  // 0.5, a hit at 0.3 gives 0.2; a hit at 0.05 would give 0.45 and is capped at 0.35.
  return std::min(std::max(reach - *hit_distance, 0.0f), kMaxPullbackShare * reach);
}

void update_weapon_pullback(torvu::Graph& graph, game::CharacterInstance& c, f32 dt) {
  const auto row = pullback_row(c.current_weapon_type);
  const auto hand = graph.try_get_node(c.hand_bone);
  if (!row || c.weapon.is_none() || c.hand_bone.is_none() || !hand) {
    c.weapon_pullback = 0.0f;
    return;
  }
  // A weapon not drawn (a crowd's far one) shows no pull-back: it keeps the one it had.
  if (const auto weapon = graph.try_get_node(c.weapon); weapon && !(**weapon).base().visibility()) return;
  const glm::vec3 direction(std::sin(c.aim_yaw) * std::cos(c.aim_pitch), -std::sin(c.aim_pitch),
                            std::cos(c.aim_yaw) * std::cos(c.aim_pitch));
  const glm::vec3 origin((**hand).base().global_transform()[3]);
  const auto hit = game::raycast_scene_and_get_hit_details(graph, origin, direction, row->reach);
  const f32 target = pullback_target(row->reach, hit ? std::optional<f32>(hit->distance) : std::nullopt);
  // Closes a share of the remaining gap each frame, a third of it at 60 frames per second. The cap
  // at 1 stops a long frame from overshooting the target.
  c.weapon_pullback += (target - c.weapon_pullback) * std::min(dt / kPullbackSeconds, 1.0f);
  if (auto node = graph.try_get_node_mut(c.weapon)) {
    torvu::Transform& transform = (**node).base_mut().local_transform_mut();
    // The whole local position is replaced, so any x or z offset on the weapon node is lost.
    const glm::vec3 wanted(0.0f, row->base_offset - c.weapon_pullback, 0.0f);
    if (transform.position().get() != wanted) transform.set_position(wanted);
  }
}

std::string_view animation_state_text(game::AnimationState state) {
  // Indexed by the enum's numeric value, so the names must stay in the enum's order.
  static constexpr std::string_view kNames[] = {"Idle",     "Walking",   "Running",    "Jumping",
                                                "Falling",  "Landing",   "CrouchIdle", "CrouchWalking",
                                                "Shooting", "Reloading", "Throwing",   "KnifeAttacking",
                                                "Planting", "Defusing",  "Dead"};
  const auto i = static_cast<game::usize>(state);
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

// Wraps into the range from -pi up to but not including pi. fmod keeps the sign of its input,
// hence the extra turn for negative remainders.
f32 wrap_pi(f32 radians) {
  constexpr f32 pi = 3.14159265358979f;
  f32 r = std::fmod(radians + pi, 2.0f * pi);
  if (r < 0.0f) r += 2.0f * pi;
  return r - pi;
}

// Same scheme in degrees: 270 becomes 450, then 90, then -90; -190 becomes -10, then 350, then
// 170.
f32 wrap_180(f32 degrees) {
  f32 r = std::fmod(degrees + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

// Gives the turn about Y alone. The result can lie outside -pi to pi, as w = -1 with y = 0 gives a
// full turn, so wrap it before comparing angles.
f32 yaw_of(glm::quat rotation) { return 2.0f * std::atan2(rotation.y, rotation.w); }

// Shortest rotation that takes +Y onto u, which need not be unit length. A zero or NaN vector
// gives the identity.
glm::quat rotation_from_up(glm::vec3 u) {
  const f32 length = glm::length(u);
  if (!(length > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  u /= length;
  const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), u);
  const f32 axis_length = glm::length(axis);
  // Along the vertical the cross product vanishes: straight down is a half turn about X.
  if (axis_length <= 1e-6f)
    return u.y > 0.0f ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : glm::angleAxis(3.14159265358979f, glm::vec3(1, 0, 0));
  return glm::angleAxis(std::acos(std::clamp(u.y, -1.0f, 1.0f)), axis / axis_length);
}

}  // namespace varlen::client
