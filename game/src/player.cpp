/*
 * Advances one player by a fixed tick of 1/192 s and turns view angles into direction vectors. A
 * tick applies the look input, turns the keys into a wish direction, updates the crouch, then
 * changes the velocity by ground or air rules and finally moves the position. No collision is
 * resolved here: the caller supplies is_grounded and the wall normals, and the tick itself can
 * only clear is_grounded, by jumping. Angles or factors that are out of range or not finite cause
 * a panic rather than spreading through the state.
 */
#include "game/player.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "game/time_units.hpp"
#include "game/tuning.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {
namespace {

constexpr f32 kGravityPerTick = 0.079375f;  // 15.24 m/s² over one tick
constexpr f32 kCrouchDownRate = 8.333334f;  // a full crouch in 0.12 s
constexpr f32 kCrouchUpRate = 2.2222223f;   // standing up in 0.45 s
constexpr f32 kCrouchSpeed = 1.85f;
constexpr f32 kWalkSpeed = 2.65f;
constexpr f32 kRunSpeed = 6.0f;
constexpr f32 kBufferWindow = 0.1f;  // times the weight factor

}  // namespace

// Yaw 0 and pitch 0 look along +z, and a positive pitch looks down because y is -sin(pitch).
glm::vec3 forward_vector(f32 yaw, f32 pitch) {
  if (!std::isfinite(yaw) || !std::isfinite(pitch))
    torvu::panic(fmt::format("forward_vector: yaw={} pitch={} (NaN propagation would silently corrupt aim)",
                             text::display(yaw), text::display(pitch)));
  const f32 cp = std::cos(pitch);
  const glm::vec3 v{std::sin(yaw) * cp, -std::sin(pitch), std::cos(yaw) * cp};
  const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated "less than" so that NaN fails the check too.
  if (!(std::fabs(length - 1.0f) < 0.01f))
    torvu::panic(fmt::format("forward_vector not unit: len={}", text::display(length)));
  return v;
}

// Lies in the horizontal plane whatever the pitch. Yaw 0 gives (-1, 0, 0).
glm::vec3 right_vector(f32 yaw) {
  if (!std::isfinite(yaw))
    torvu::panic(fmt::format("right_vector: yaw={} (NaN propagation would silently corrupt movement)",
                             text::display(yaw)));
  const glm::vec3 v{-std::cos(yaw), 0.0f, std::sin(yaw)};
  const f32 length = std::sqrt(v.x * v.x + v.z * v.z);
  if (!(std::fabs(length - 1.0f) < 0.01f))
    torvu::panic(fmt::format("right_vector not unit: len={}", text::display(length)));
  return v;
}

glm::vec3 PlayerState::forward_vector() const { return game::forward_vector(yaw, pitch); }
glm::vec3 PlayerState::right_vector() const { return game::right_vector(yaw); }

// weight_mult scales the speed limit, and with it acceleration and the jump timing window.
void simulate_movement_tick_with_all_options(PlayerState& s, const PlayerInput& input, bool invert_pitch,
                                             f32 mouse_sensitivity, f32 weight_mult) {
  if (!(weight_mult > 0.0f && weight_mult <= 1.0f))
    torvu::panic(fmt::format("simulate_movement_tick: weight_mult must be in (0, 1], got {}",
                             text::display(weight_mult)));

  // A dead player neither looks nor moves. The timer may go below zero; ending the death is up to
  // the caller.
  if (!s.is_alive) {
    s.respawn_timer -= kTickSeconds;
    return;
  }

  // Look.
  s.yaw -= input.mouse_delta.x * mouse_sensitivity;
  f32 pitch_change = input.mouse_delta.y * mouse_sensitivity;
  if (invert_pitch) pitch_change = -pitch_change;
  s.pitch = std::clamp(s.pitch + pitch_change, -kPitchLimit, kPitchLimit);
  if (!std::isfinite(s.yaw))
    torvu::panic(fmt::format("yaw became non-finite after mouse input: {}", text::display(s.yaw)));
  if (!(s.pitch >= -kPitchLimit && s.pitch <= kPitchLimit))
    torvu::panic(fmt::format("pitch out of range after clamp: {}", text::display(s.pitch)));

  // Wish direction in (x, z).
  f32 fb = (input.backward ? 1.0f : 0.0f) - (input.forward ? 1.0f : 0.0f);
  f32 lr = (input.left ? 1.0f : 0.0f) - (input.right ? 1.0f : 0.0f);
  // Normalised so that a diagonal is no faster than a straight line: (1, 1) becomes (0.707,
  // 0.707). Opposite keys cancel and leave zero, which must not be divided.
  if (fb != 0.0f || lr != 0.0f) {
    const f32 length = std::sqrt(fb * fb + lr * lr);
    fb /= length;
    lr /= length;
  }
  const f32 sy = std::sin(s.yaw), cy = std::cos(s.yaw);
  const f32 basis = std::sqrt(sy * sy + cy * cy);
  if (!(std::fabs(basis - 1.0f) < 0.01f))
    torvu::panic(fmt::format("forward_horizontal not unit: len={}", text::display(basis)));
  // Turns the keys by the yaw. Forward alone (fb = -1) gives (sy, cy), and right alone (lr = -1)
  // gives (-cy, sy), matching forward_vector at level pitch and right_vector.
  f32 wx = lr * cy - fb * sy;
  f32 wz = -fb * cy - lr * sy;

  // Pressing into a wall only shortens the wish. In a corner narrower than a right angle,
  // what is left along one wall still presses into the other: nothing is left, or the player
  // would shake there, pushed into and out of the walls every tick.
  for (const WorldVec& n : s.wall_contact_normals) {
    const f32 into = wx * n.x + wz * n.z;
    // Removes just the part that points into the wall; the normals have to be horizontal unit
    // vectors. A wish of (0.6, -0.8) against the normal (0, 1) leaves (0.6, 0), so the player
    // slides at 0.6 of the speed.
    if (into < 0.0f) {
      wx -= into * n.x;
      wz -= into * n.z;
    }
  }
  for (const WorldVec& n : s.wall_contact_normals)
    if (wx * n.x + wz * n.z < -1e-4f) {
      wx = 0.0f;
      wz = 0.0f;
      break;
    }

  // Crouch.
  const f32 target = input.crouch ? 1.0f : 0.0f;
  if (s.is_grounded) {
    if (s.crouch_progress < target) {
      // 8.333334 / 192 is about 0.043 per tick, so a full crouch takes 24 ticks, the last cut
      // short by the min.
      s.crouch_progress = std::min(s.crouch_progress + kCrouchDownRate / 192.0f, target);
    } else if (s.crouch_progress > target) {
      s.crouch_progress = std::max(s.crouch_progress - kCrouchUpRate / 192.0f, target);
    }
    s.crouch_progress = std::clamp(s.crouch_progress, 0.0f, 1.0f);
    s.air_feet_lift = 0.0f;
    s.is_crouching = s.crouch_progress >= 0.5f;
  } else {
    // In the air a crouch tucks the feet up instead of lowering the head.
    const f32 lift = std::max(s.air_feet_lift + kCrouchDrop * (target - s.crouch_progress), 0.0f);
    // Only the change in lift moves the player, and crouch_progress then jumps to the target, so
    // holding the key adds nothing on later ticks. Whoever stands up in the air after leaving the
    // ground crouched has no lift to give back, and the feet stay where they are.
    s.position.y += lift - s.air_feet_lift;
    s.air_feet_lift = lift;
    s.crouch_progress = target;
    s.is_crouching = input.crouch;
  }

  // On the ground crouching wins over walking. In the air it does not lower the limit.
  f32 max_speed = input.crouch && s.is_grounded ? kCrouchSpeed : input.walk ? kWalkSpeed : kRunSpeed;
  max_speed *= weight_mult;

  const f32 wish_length_sq = wx * wx + wz * wz;
  f32 vx = s.velocity.x, vz = s.velocity.z;

  if (s.is_grounded) {
    s.time_since_grounded = 0.0f;
    if (s.was_grounded) {
      s.ground_time += kTickSeconds;
    } else {
      s.ground_time = 0.0f;
    }
    const bool fresh = input.jump && !s.jump_press_consumed;
    // Releasing the key makes the next press count as new.
    if (!input.jump) s.jump_press_consumed = false;
    const f32 window = kBufferWindow * weight_mult;
    // Not settled means landing this tick with a jump pressed in the air less than `window` ago. A
    // press 0.05 s before landing counts at weight 1 (window 0.1) but not at weight 0.4 (window
    // 0.04).
    const bool settled = s.was_grounded || s.air_jump_press_time >= window;
    // Also true for a new press shortly after landing. It changes the friction and lifts the speed
    // cap below, so that a chain of jumps can keep its speed.
    const bool bhop = !settled || (fresh && s.ground_time < window);

    // Friction.
    f32 speed = std::sqrt(vx * vx + vz * vz);
    if (speed > 0.0f) {
      // Below the stop speed friction acts as if at that speed, so a slow player comes to a full
      // stop instead of slowing ever more gently.
      const f32 control = std::max(speed, tuned(TunableId::movement_stop_speed));
      const f32 friction = tuned(TunableId::movement_ground_friction) *
                           (bhop ? tuned(TunableId::movement_bhop_friction_mult) : 1.0f);
      const f32 new_speed = std::max(speed - control * friction / 192.0f, 0.0f);
      const f32 scale = new_speed / speed;
      vx *= scale;
      vz *= scale;
    }
    const f32 speed_before = std::sqrt(vx * vx + vz * vz);

    // Acceleration.
    if (wish_length_sq >= 0.000001f) {
      const f32 length = std::sqrt(wish_length_sq);
      const f32 dx = wx / length, dz = wz / length;
      // The length carries the shortening by walls: a wish of 0.6 while running aims for 3.6.
      const f32 wish = length * max_speed;
      const f32 current = vx * dx + vz * dz;
      // Only the speed along the wish counts, and a step never goes past what is missing.
      const f32 add = wish - current;
      if (add > 0.0f) {
        const f32 accel = tuned(TunableId::movement_ground_accel) *
                          (current < 0.0f ? tuned(TunableId::movement_reversal_accel_mult) : 1.0f) *
                          max_speed / 192.0f;
        const f32 step = std::min(add, accel);
        vx += dx * step;
        vz += dz * step;
      }
    }

    // A player already faster than the limit (from a jump chain) keeps that speed.
    const f32 speed_after = std::sqrt(vx * vx + vz * vz);
    // Caps only a player whom this tick's acceleration took over the limit.
    if (speed_before <= max_speed && speed_after > max_speed && !bhop) {
      const f32 scale = max_speed / speed_after;
      vx *= scale;
      vz *= scale;
    }

    if ((!settled || fresh) && s.time_since_last_jump >= tuned(TunableId::movement_min_jump_interval)) {
      s.velocity.y = tuned(TunableId::movement_jump_force);
      s.is_grounded = false;
      s.ground_time = 0.0f;
      // Uses up the buffered press: 1.0 is beyond any window, which is at most 0.1, so the next
      // landing does not jump again by itself.
      if (!settled) s.air_jump_press_time = 1.0f;
      s.time_since_last_jump = 0.0f;
      s.was_grounded = false;
    } else {
      s.was_grounded = true;
    }
  } else {
    s.time_since_grounded += kTickSeconds;
    if (wish_length_sq >= 0.000001f) {
      const f32 length = std::sqrt(wish_length_sq);
      const f32 dx = wx / length, dz = wz / length;
      const f32 wish = tuned(TunableId::movement_air_control) * max_speed * length;
      // Compares only the part of the velocity along the wish, so steering at an angle to the
      // motion can still add speed. No cap follows here.
      const f32 add = wish - (vx * dx + vz * dz);
      if (add > 0.0f) {
        const f32 step = std::min(add, max_speed * tuned(TunableId::movement_air_accel) / 192.0f);
        vx += dx * step;
        vz += dz * step;
      }
    }
    const bool held = input.jump;
    // Just after leaving the ground a press still jumps. The interval since the last jump keeps
    // this from firing again straight after one.
    if (s.time_since_grounded < tuned(TunableId::movement_coyote_time) && held && !s.jump_press_consumed &&
        s.time_since_last_jump >= tuned(TunableId::movement_min_jump_interval)) {
      s.velocity.y = tuned(TunableId::movement_jump_force);
      s.jump_press_consumed = true;
      s.time_since_grounded = 1.0f;
      s.time_since_last_jump = 0.0f;
      s.air_jump_press_time += kTickSeconds;
    } else if (held && !s.jump_press_consumed) {
      // Buffered for the landing.
      s.air_jump_press_time = 0.0f;
      // Marks the press as used, so holding the key does not restart the buffer time.
      s.jump_press_consumed = true;
    } else if (held) {
      s.air_jump_press_time += kTickSeconds;
    } else {
      s.air_jump_press_time += kTickSeconds;
      s.jump_press_consumed = false;
    }
    // Applies on the tick of a late jump too, whereas a jump from the ground meets gravity only on
    // the next tick.
    s.velocity.y -= kGravityPerTick;
    s.was_grounded = false;
  }

  // Jumps and gravity have already written y directly; only x and z were worked on as copies. The
  // position then moves with the new velocity.
  s.velocity.x = vx;
  s.velocity.z = vz;
  s.position.x += s.velocity.x / 192.0f;
  s.position.y += s.velocity.y / 192.0f;
  s.position.z += s.velocity.z / 192.0f;
  s.time_since_last_jump += kTickSeconds;
}

}  // namespace varlen::game
