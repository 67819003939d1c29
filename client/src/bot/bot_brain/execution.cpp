// How the bot carries out its action: the aim spring that turns the view like a mouse, the
// steering against walls and along the flow field, the keys of each action (footwork, fire
// discipline, retreating, planting, defusing) and the grenade sequence.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "bot/bot_brain/brain_support.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"
#include "game/protocol/defuse_geometry.hpp"

namespace varlen::client::bot {

using namespace brain;

namespace execution_detail {

// The aim spring: ω = 20 over one tick, with the decay of a critically damped step.
constexpr f32 kOmega = 20.0f;
// The dimensionless step ω·Δt. The decay and the velocity update both assume one call per tick, so
// a caller that steps the spring twice in a tick turns the view too fast.
constexpr f32 kSpringX = kOmega * kTickSeconds;
constexpr f32 kSpringDecay =
    1.0f / (1.0f + kSpringX + 0.48f * kSpringX * kSpringX + 0.235f * kSpringX * kSpringX * kSpringX);
constexpr f32 kEyeOfLiving = 1.7f;
// A committed replacement of a blocked forward move, and a comfort strafe, last this many calls.
constexpr u32 kHoldTicks = 70;
// A point this far below the feet lies down a ledge rather than on the floor ahead.
constexpr f32 kStepDown = 0.3f;

// Reads the sign bit, so +0 gives 1 and −0 gives −1, and the result is never 0. The overshoot test
// in `spring_step` relies on that when a difference rounds to zero.
f32 signum(f32 v) { return std::signbit(v) ? -1.0f : 1.0f; }

// One spring step of one angle toward `desired`, at most `cap` of turn; `velocity` carries over.
f32 spring_step(f32 current, f32 desired, f32& velocity, f32 cap, bool wrap) {
  // The spring works on the offset from the goal, so a positive change means the angle has to
  // fall.
  f32 change = current - desired;
  // Yaw takes the short way round: from 3.1 to −3.1 the raw difference 6.2 becomes about −0.08, a
  // small step across the seam. Pitch has no seam and stays unwrapped.
  if (wrap) change = wrap_angle(change);
  change = std::clamp(change, -cap, cap);
  // After the clamp the goal is a nearer point on the way. With current 0, desired 1 and cap 0.1
  // the change is −0.1 and the goal 0.1.
  const f32 goal = current - change;
  // Uses the velocity from before this step. The next line overwrites it, so the two cannot be
  // swapped.
  const f32 temp = (velocity + kOmega * change) * kTickSeconds;
  velocity = (velocity - kOmega * temp) * kSpringDecay;
  f32 out = goal + (change + temp) * kSpringDecay;
  // Past the goal: stop on it. Kept in this order in f32: the outcome turns on the sign of
  // nearly-zero differences.
  const f32 to_goal = desired - goal;
  const f32 past = out - desired;
  // The sign bit of a NaN carries no meaning, so NaN differences are excluded before the signs are
  // compared. When the cap did not bind, `to_goal` is close to zero and a tiny overshoot on the
  // matching side is enough to stop.
  if (!std::isnan(to_goal) && !std::isnan(past) && signum(past) == signum(to_goal) &&
      std::abs(past) > std::abs(to_goal)) {
    out = desired;
    // Comes to zero for a finite angle, so the next step starts from rest instead of swinging
    // back.
    velocity = (desired - desired) / kTickSeconds;
  }
  return out;
}

// Yaw 0 faces +z and yaw π/2 faces +x, so the facing is (sin yaw, cos yaw). The key and probe
// maths below build on this convention.
f32 yaw_toward(Vec3 d) { return std::atan2(d.x, d.z); }
// Positive pitch looks down: a point 1 m lower and 1 m away gives π/4.
f32 pitch_toward(Vec3 d) { return std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)); }

// Probe k of the steering: θk = k × 2π/16 clockwise from the facing.
struct ProbeAngle {
  // The forward and rightward share of the direction, which `steer_past_block` turns into keys.
  f32 cos_theta, sin_theta;
  f32 x, z;  // direction (sin(yaw − θ), cos(yaw − θ))
};
// With sixteen steps to the circle, probe 0 is ahead, 4 right, 8 behind and 12 left. Those four
// numbers appear literally throughout the steering, so a different probe count would need all of
// them changed.
ProbeAngle probe_angle(f32 yaw, usize k) {
  const f32 theta = static_cast<f32>(k) * kTau / 16.0f;
  return {std::cos(theta), std::sin(theta), std::sin(yaw - theta), std::cos(yaw - theta)};
}

// The distances a strafing bot keeps to its target with a gun kind: it closes in past the
// farthest, backs off within the nearest.
struct EngageRange {
  f32 nearest;
  f32 farthest;
};

// The same distance can mean opposite moves: at 10 m, type 4 closes in (past 9.5) while type 6
// backs off (within 17.2). Types not listed get the default range.
EngageRange engage_range(u8 gun_type) {
  switch (gun_type) {
    case 1:
    case 2:
      return {3.2f, 21.5f};
    case 3:
      return {2.2f, 15.5f};
    case 4:
      return {1.2f, 9.5f};
    case 6:
      return {17.2f, 61.5f};
    default:
      return {5.2f, 31.5f};
  }
}

}  // namespace execution_detail

using namespace execution_detail;

// ---- Aim ----------------------------------------------------------------------------------------

glm::vec2 BotBrain::compute_aim_delta(const BotContext& ctx) {
  // The aim point falls back in order: the smoothed target, the current aim source, the centre of
  // the known enemies, and last no point at all, when the view turns by the wander rate.
  std::optional<Vec3> p = smoothed_aim_target;
  if (!p) {
    if (const auto source = effective_aim_source(ctx)) p = source->point;
  }
  if (!p) p = enemy_centroid;
  // Mouse x runs against yaw, hence the negative divisor here and in `compute_aim_toward`. The
  // spring is bypassed on this path.
  if (!p) return {wander_yaw_delta / -kMouseRadians, 0.0f};
  // Lead a moving target, less so the farther it is.
  f32 k = 1.0f;
  // The factor is 1 up to 10 m, 0.5 at 20 m and bottoms out at 0.15 from about 67 m. Without a
  // living target it stays 1.
  if (const auto* t = alive_player(ctx, target_id))
    k = std::min(1.0f,
                 std::max(0.15f, 10.0f / std::max(horizontal_distance(ctx.position, t->position), 1.0f)));
  return compute_aim_toward(ctx, *p + (target_velocity * 0.08f + lead_error) * k);
}

// Turns a world point into a mouse movement for this tick. It advances `aim_vel_yaw` and
// `aim_vel_pitch`, so each action should reach it at most once per tick.
glm::vec2 BotBrain::compute_aim_toward(const BotContext& ctx, Vec3 point) {
  const Vec3 eye = ctx.is_alive ? ctx.position + Vec3(0.0f, kEyeOfLiving, 0.0f) : ctx.position;
  const Vec3 d = point - eye;
  // Fades the overshoot out linearly: with 0.055 s left it counts half, and at zero it is gone.
  const f32 w = std::clamp(overshoot_timer / 0.11f, 0.0f, 1.0f);
  const f32 j = flinch_timer_sec > 0.0f ? 3.0f : 1.0f;
  // While holding, planting, defusing or seeing the target, the view must stay on the point. The
  // wall and path offsets would pull it aside, so they are dropped.
  const bool steady = current_action == BotAction::HoldAngle || current_action == BotAction::Plant ||
                      current_action == BotAction::Defuse || target_in_sight(ctx);
  const f32 wall_offset = steady ? 0.0f : wall_repulsion_smoothed;
  const f32 drift_offset = steady ? 0.0f : path_drift_current;
  const f32 desired_yaw = yaw_toward(d) + j * aim_jitter_yaw + w * overshoot_yaw + wall_offset + drift_offset;
  const f32 desired_pitch = pitch_toward(d) + j * aim_jitter_pitch + w * overshoot_pitch;
  // Without tracking lag the inner product is at least 3.5 × 0.55 = 1.925 for a skill of 0 or
  // more, so the limit of 1.5 wins and the cap is 0.15 rad. Skill makes a difference only during
  // lag: 0.067 rad at skill 0 and 0.1225 at skill 1.
  const f32 cap =
      0.1f * std::min(3.5f * (0.55f + 0.45f * skill) * (tracking_lag_timer > 0.0f ? 0.35f : 1.0f), 1.5f);
  const f32 out_yaw = spring_step(ctx.yaw, desired_yaw, aim_vel_yaw, cap, true);
  const f32 out_pitch = spring_step(ctx.pitch, desired_pitch, aim_vel_pitch, cap, false);
  // The yaw difference is wrapped again because the spring's result may lie beyond ±π. Yaw changes
  // sign on the way to mouse units, pitch does not.
  return {wrap_angle(out_yaw - ctx.yaw) / -kMouseRadians, (out_pitch - ctx.pitch) / kMouseRadians};
}

// Makes the next moments of aiming swing past the target, in proportion to how far the view has to
// turn. Without a target position the earlier overshoot is left as it is.
void BotBrain::trigger_aim_overshoot(const BotContext& ctx) {
  const std::optional<Vec3> p = get_target_pos(ctx.remote_players);
  if (!p) return;
  const Vec3 d = *p - (ctx.is_alive ? ctx.position + Vec3(0.0f, kEyeOfLiving, 0.0f) : ctx.position);
  // Nine percent of the remaining turn: 1 rad gives 0.09, and the limit of 0.22 is reached at
  // about 2.44 rad.
  overshoot_yaw = std::clamp(0.09f * wrap_angle(yaw_toward(d) - ctx.yaw), -0.22f, 0.22f);
  overshoot_pitch = std::clamp(0.09f * (pitch_toward(d) - ctx.pitch), -0.22f, 0.22f);
  // Equals the divisor of the fade in `compute_aim_toward`, so the overshoot starts at full
  // weight. Change both together.
  overshoot_timer = 0.11f;
}

// The angle in radians between the view and the target itself, without jitter, lead or overshoot.
// With no target it returns the largest float, which fails the comparison in `fire_gate`.
f32 BotBrain::aim_error(const BotContext& ctx) const {
  const std::optional<Vec3> p = get_target_pos(ctx.remote_players);
  if (!p) return std::numeric_limits<f32>::max();
  const Vec3 d = *p - (ctx.is_alive ? ctx.position + Vec3(0.0f, kEyeOfLiving, 0.0f) : ctx.position);
  f32 e_yaw = std::abs(yaw_toward(d) - ctx.yaw);
  // Folds a difference across the seam: yaws 3.1 and −3.1 differ by 6.2, which becomes about 0.08.
  // This presumes both angles lie within ±π.
  if (e_yaw > kPi) e_yaw = kTau - e_yaw;
  const f32 e_pitch = pitch_toward(d) - ctx.pitch;
  return std::sqrt(e_yaw * e_yaw + e_pitch * e_pitch);
}

// ---- Steering -----------------------------------------------------------------------------------

void BotBrain::apply_teammate_separation(const BotContext& ctx, PlayerInput& input) {
  const f32 s = std::sin(ctx.yaw);
  const f32 c = std::cos(ctx.yaw);
  // Splits a world direction into the bot's own axes: facing (s, c) and right (−c, s). At yaw 0
  // the right side is −x.
  const auto dot_facing = [&](f32 x, f32 z) { return s * x + c * z; };
  const auto dot_right = [&](f32 x, f32 z) { return -c * x + s * z; };

  f32 push_x = 0.0f;
  f32 push_z = 0.0f;
  for (const auto& [id, p] : ctx.remote_players) {
    if (!p.is_alive || p.team != ctx.own_team) continue;
    const f32 dx = p.position.x - ctx.position.x;
    const f32 dz = p.position.z - ctx.position.z;
    const f32 d2 = dx * dx + dz * dz;
    // Skips teammates beyond 8 m, and those within 1 cm, where the division below would blow up.
    if (d2 < 1e-4f || d2 > 64.0f) continue;
    const f32 dist = std::sqrt(d2);
    const f32 ux = dx / dist;
    const f32 uz = dz / dist;
    if (dot_facing(ux, uz) < -0.1f) continue;  // teammates behind do not push
    // Falls linearly from 1 at contact to 0 at 8 m, so a teammate at 4 m pushes with 0.5 and
    // nobody causes a jump on entering the range.
    const f32 weight = 1.0f - dist * 0.125f;
    push_x -= ux * weight;
    push_z -= uz * weight;
  }
  // Runs even when nobody pushes, so the value decays towards zero instead of freezing. Together
  // with the 0.08 dead band it keeps the side keys from flickering.
  separation_lateral_smoothed += (dot_right(push_x, push_z) - separation_lateral_smoothed) * 0.18f;
  // An opposite key that an action has already pressed wins over the separation.
  if (separation_lateral_smoothed > 0.08f && !input.left) {
    input.right = true;
  } else if (separation_lateral_smoothed < -0.08f && !input.right) {
    input.left = true;
  }

  // Freshly spawned bots fan out from where they appeared.
  if (spawn_anchor_life != life_started_tick) {
    // A new life is recognised by its start tick. The anchor has to be set before the distance to
    // it is measured below, or the first tick would measure from the previous life's spawn.
    spawn_anchor = ctx.position;
    spawn_anchor_life = life_started_tick;
  }
  const f32 t = static_cast<f32>(saturating_sub(tick, life_started_tick)) / kTickRate;
  const f32 r = horizontal_distance(spawn_anchor, ctx.position);
  if (t <= 5.0f && r <= 12.0f) {
    // On the anchor itself there is no outward direction yet, so the facing stands in for it.
    f32 vx = s;
    f32 vz = c;
    if (r > 0.001f) {
      vx = (ctx.position.x - spawn_anchor.x) / r;
      vz = (ctx.position.z - spawn_anchor.z) / r;
    }
    if (dot_facing(vx, vz) > 0.2f) input.forward = true;
    // True for the first 3.75 of the 5 seconds: the sideways part ends before the forward part.
    if (1.0f - t / 5.0f > 0.25f) {
      // The parity of the seed splits the bots into a right-going and a left-going half, and a bot
      // keeps its side for as long as its seed stays the same.
      if (personality_seed % 2 == 0) {
        if (dot_right(vx, vz) > -0.3f) input.right = true;
      } else if (-dot_right(vx, vz) > -0.3f) {
        input.left = true;
      }
    }
  }

  // Keep clear of the spot where the bot last got stuck.
  if (stuck_hotspot_ttl > 0.0f) {
    const f32 rh = horizontal_distance(stuck_hotspot, ctx.position);
    if (rh >= 0.001f && rh <= 5.0f) {
      const f32 ax = (ctx.position.x - stuck_hotspot.x) / rh;
      const f32 az = (ctx.position.z - stuck_hotspot.z) / rh;
      // Works on the direction away from the hotspot. Unlike the separation above, it also clears
      // the opposite key, so it overrides whatever was pressed before.
      const f32 side = dot_right(ax, az);
      if (side > 0.12f) {
        input.right = true;
        input.left = false;
      } else if (side < -0.12f) {
        input.left = true;
        input.right = false;
      }
      // Facing within 60° of the hotspot, walking forward would lead back into it.
      if (dot_facing(ax, az) < -0.5f) input.forward = false;
    }
  }
}

// Which probe directions are open this tick: a direction is open unless blocked below, or a
// wall stands close that way; a wall the flow leads straight at counts only when very close (the
// flow knows the way past it).
struct BotBrain::OpenWays {
  const BotContext& ctx;
  // The horizontal flow direction at unit length. It stays empty when there is no flow or its
  // length is 0.01 or less, which would give an unreliable direction.
  std::optional<std::pair<f32, f32>> flow;
  bool jump_action = false;

  explicit OpenWays(const BotContext& context) : ctx(context), jump_action(context.flow_action == FlowAction::Jump) {
    if (!ctx.flow_direction) return;
    const f32 fx = ctx.flow_direction->x;
    const f32 fz = ctx.flow_direction->z;
    const f32 len2 = fx * fx + fz * fz;
    if (len2 > 1e-4f) flow = std::pair{fx / std::sqrt(len2), fz / std::sqrt(len2)};
  }

  bool operator()(usize k) const {
    // Checked first, so neither an open wall probe nor the flow can override a block below.
    if (ctx.probe_blocked[k]) return false;
    const auto d = ctx.wall_probes[k];
    if (!d || *d >= 2.5f) return true;
    if (!flow) return false;
    const ProbeAngle a = probe_angle(ctx.yaw, k);
    // A dot product of 0.8 means within about 37° of the flow. A wall 2 m off in that direction
    // counts as open, one at 1 m does not, unless the flow wants a jump there.
    return flow->first * a.x + flow->second * a.z >= 0.8f && (*d >= 1.2f || jump_action);
  }
};

// The last step of moving: it corrects the keys the action has already set, so it has to run after
// them. A key pressed later would skip the wall checks.
void BotBrain::plan_movement(const BotContext& ctx, PlayerInput& input) {
  const OpenWays open(ctx);
  if (input.left && !open(12)) input.left = false;
  if (input.right && !open(4)) input.right = false;
  // Counted down before the steps below, so a hold started in this call keeps its full length
  // until the next one.
  if (plan_commit_hold_ticks > 0) --plan_commit_hold_ticks;
  if (comfort_strafe_hold_ticks > 0) --comfort_strafe_hold_ticks;
  const bool moving_forward = steer_past_block(ctx, open, input);
  const bool comfort = follow_flow_action(ctx, moving_forward, input);
  keep_off_walls(ctx, open, comfort, moving_forward, input);
}

// Replaces a blocked forward key with keys for a free direction. Returns whether the bot still
// moves forward, which the jump and the comfort strafe depend on.
bool BotBrain::steer_past_block(const BotContext& ctx, const OpenWays& open, PlayerInput& input) {
  if (!input.forward) return false;
  if (open(0)) {
    // The way ahead is free again, so the next block chooses a fresh detour instead of resuming
    // the old one.
    plan_commit_slot.reset();
    return true;
  }
  input.forward = false;
  const std::optional<usize> chosen = detour_slot(ctx, open);
  if (!chosen) {
    input.backward = true;
    plan_commit_slot.reset();
    return false;
  }
  const ProbeAngle a = probe_angle(ctx.yaw, *chosen);
  // The threshold of 0.3 lets diagonals press two keys: probe 2 has 0.71 both ways and gives
  // forward and right, while probe 4 gives right alone.
  if (a.cos_theta > 0.3f) {
    input.forward = true;
  } else if (a.cos_theta < -0.3f) {
    input.backward = true;
  }
  if (a.sin_theta > 0.3f) {
    input.right = true;
  } else if (a.sin_theta < -0.3f) {
    input.left = true;
  }
  wander_yaw_delta = std::clamp(0.1f * a.sin_theta, -0.12f, 0.12f);
  return a.cos_theta > 0.3f;
}

std::optional<usize> BotBrain::detour_slot(const BotContext& ctx, const OpenWays& open) {
  const bool commitment_expired = plan_commit_hold_ticks == 0;
  // Keeps the chosen way while it stays open and its hold lasts. Choosing anew each tick would let
  // two similar directions alternate and leave the bot jittering in place.
  if (plan_commit_slot && !commitment_expired && open(*plan_commit_slot)) return plan_commit_slot;
  std::optional<usize> chosen;
  f32 best = 0.0f;
  for (usize k = 0; k < kProbeCount; ++k) {
    if (!open(k)) continue;
    const f32 c = probe_angle(ctx.yaw, k).cos_theta;
    // Favours going on over turning back: the full distance counts ahead, half of it to the sides
    // and a tenth behind.
    const f32 f = c > 0.5f ? 1.0f : (c > -0.1f ? 0.5f : 0.1f);
    // Distances count up to 10 m, so a long clear run behind weighs 1 at most. A way ahead with 4
    // m of room (4) beats a side with 6 m (3).
    const f32 weight = std::min(probe_or_open(ctx, k), 10.0f) * f;
    // Strictly greater, so on a tie the lower probe number stays chosen.
    if (!chosen || weight > best) {
      chosen = k;
      best = weight;
    }
  }
  if (chosen) {
    plan_commit_slot = chosen;
    plan_commit_hold_ticks = kHoldTicks;
  }
  return chosen;
}

// Returns whether `keep_off_walls` may add a comfort strafe. A drop forbids it, while a jump ends
// the running hold but leaves the strafe allowed.
bool BotBrain::follow_flow_action(const BotContext& ctx, bool moving_forward, PlayerInput& input) {
  if (ctx.flow_action == FlowAction::Drop) {
    comfort_strafe_hold_ticks = 0;
    return false;
  }
  if (ctx.flow_action == FlowAction::Jump) {
    comfort_strafe_hold_ticks = 0;
    // Pressed two ticks, released two: the simulation jumps on the press.
    if (moving_forward && ctx.is_grounded) input.jump = (tick & 2u) == 0;
  }
  return true;
}

void BotBrain::keep_off_walls(const BotContext& ctx, const OpenWays& open, bool comfort, bool moving_forward,
                              PlayerInput& input) {
  const f32 left_wall = probe_or_open(ctx, 12);
  const f32 right_wall = probe_or_open(ctx, 4);
  // The comfort strafe fills in when no side key is pressed, so separation and detours take
  // precedence.
  if (comfort && moving_forward && !input.left && !input.right) {
    if (comfort_strafe_hold_ticks > 0) {
      // The held side is checked each time, because it may close before the hold runs out.
      if (open(comfort_strafe_right ? 4 : 12)) {
        (comfort_strafe_right ? input.right : input.left) = true;
      } else {
        comfort_strafe_hold_ticks = 0;
      }
    } else if (left_wall < 3.5f && right_wall > left_wall + 1.0f && open(4)) {
      input.right = true;
      comfort_strafe_right = true;
      comfort_strafe_hold_ticks = kHoldTicks;
    } else if (right_wall < 3.5f && left_wall > right_wall + 1.0f && open(12)) {
      input.left = true;
      comfort_strafe_right = false;
      comfort_strafe_hold_ticks = kHoldTicks;
    }
  }
  // Backing into a closed direction is swapped for a side step, to the right if it is open and has
  // at least as much room, otherwise to the left if that is open.
  if (input.backward && !open(8)) {
    input.backward = false;
    if (open(4) && right_wall >= left_wall) {
      input.right = true;
    } else if (open(12)) {
      input.left = true;
    }
  }
}

// ---- Actions ------------------------------------------------------------------------------------

u8 BotBrain::wanted_gun_slot(const BotContext& ctx) const {
  // Falls back to the pistol when there is no primary or it is known to be out of ammunition.
  return ctx.has_primary && !primary_known_dry ? kSlotPrimary : kSlotPistol;
}

void BotBrain::weapon_check(const BotContext& ctx, PlayerInput& input) const {
  const u8 wanted = wanted_gun_slot(ctx);
  // Asks for nothing during a switch or when the slot is already out, so a running switch is not
  // requested again.
  if (!ctx.is_switching && ctx.slot_key != wanted) input.weapon_slot = wanted;
}

// The order matters: separation adds side keys without looking at walls, and `plan_movement` then
// removes those that lead into one.
void BotBrain::steer(const BotContext& ctx, PlayerInput& input) {
  apply_teammate_separation(ctx, input);
  plan_movement(ctx, input);
}

bool BotBrain::fire_gate(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance) const {
  // Far targets want a steadier aim before the trigger is pulled.
  const f32 settle =
      trigger_pull_base +
      (target_distance ? std::min(std::max(*target_distance - 10.0f, 0.0f) * 0.01f, 0.4f) : 0.0f);
  // Every condition has to hold in the same tick. The extra settling time grows by 0.01 s per
  // metre past 10 m: 0.2 s at 30 m, and 0.4 s from 50 m on.
  return reaction_timer <= 0.0f && target_in_sight(ctx) && aim_error(ctx) < tolerance &&
         aim_settled_sec >= settle && !ctx.is_reloading && !ctx.is_switching && ctx.mag_ammo > 0 &&
         flinch_timer_sec <= 0.0f && hesitation_timer_sec <= 0.0f;
}

void BotBrain::fire_when_ready(PlayerInput& input) {
  // One press, then three calls of waiting, so fire goes down on every fourth call while the gate
  // stays open.
  if (fire_pattern.intra_cooldown > 0) {
    --fire_pattern.intra_cooldown;
    return;
  }
  ++fire_pattern.shots_since_engaged;
  fire_pattern.intra_cooldown = 3;
  input.fire = true;
}

// Builds the whole input of a tick from an empty one, so a key not set here is released. The throw
// actions return their input directly and get no steering.
PlayerInput BotBrain::execute_action(const BotContext& ctx, std::optional<f32> target_distance,
                                     f32 tolerance) {
  PlayerInput input;
  switch (current_action) {
    case BotAction::Wander:
    case BotAction::Chase:
      execute_wander_or_chase(ctx, input);
      break;
    case BotAction::Engage:
      execute_engage(ctx, target_distance, tolerance, input);
      break;
    case BotAction::ThrowFlash:
      return action_throw_grenade(ctx, kSlotFlashbang);
    case BotAction::ThrowSmoke:
      return action_throw_grenade(ctx, kSlotSmoke);
    case BotAction::ThrowMolotov:
      return action_throw_grenade(ctx, kSlotMolotov);
    case BotAction::ThrowHE:
      return action_throw_grenade(ctx, kSlotHe);
    case BotAction::Retreat:
      execute_retreat(ctx, input);
      break;
    case BotAction::FleeHazard:
      execute_flee(ctx, input);
      break;
    case BotAction::Reload: {
      input.reload = true;
      const std::optional<Vec3> p = get_target_pos(ctx.remote_players);
      // Backs away from a target closer than 15 m. Set before `plan_movement`, which checks the
      // space behind.
      if (p && distance(ctx.position, *p) < 15.0f) input.backward = true;
      input.mouse_delta = compute_aim_delta(ctx);
      plan_movement(ctx, input);
      break;
    }
    case BotAction::HoldAngle:
      execute_hold_angle(ctx, target_distance, tolerance, input);
      break;
    case BotAction::Plant:
      execute_plant(ctx, input);
      break;
    case BotAction::Defuse:
      execute_defuse(ctx, input);
      break;
    case BotAction::PickUpBomb:
      wander_yaw_delta = 0.0f;
      walk_to(ctx, ctx.dropped_bomb_position, input);
      break;
  }
  return input;
}

void BotBrain::execute_wander_or_chase(const BotContext& ctx, PlayerInput& input) {
  input.forward = true;
  const auto front = ctx.wall_probes[0];
  // A probe without a hit counts as open, as does one of 7 m or more.
  const auto side_open = [&](usize k) { return !ctx.wall_probes[k] || *ctx.wall_probes[k] >= 7.0f; };
  // A corner close ahead with an opening beside it is where someone may stand.
  const bool alert = last_known_target_pos || threat_within(ctx, 12.0f) ||
                     (front && *front < 1.5f && (side_open(4) || side_open(12)));
  if (alert) {
    input.walk = true;
    input.crouch = threat_within(ctx, 6.0f);
    wander_yaw_delta = 0.0f;
  } else if (current_action == BotAction::Wander) {
    wander_timer -= kTickSeconds;
    if (wander_timer <= 0.0f) {
      // Mixing the seed with the tick gives bots with different seeds different turns in the same
      // tick.
      const u64 st = personality_seed + tick;
      wander_timer = 0.5f + 1.5f * bot_rand(st + 7);
      wander_yaw_delta = (bot_rand(st) - 0.5f) * 0.15f;
    }
  } else {
    wander_yaw_delta = 0.0f;
  }
  input.mouse_delta = compute_aim_delta(ctx);
  // A calm wanderer keeps whatever it holds; chasing or being alert brings out the gun.
  if (current_action == BotAction::Chase || alert) weapon_check(ctx, input);
  steer(ctx, input);
}

void BotBrain::execute_engage(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance,
                              PlayerInput& input) {
  weapon_check(ctx, input);
  // Has to run before the phase is read below: standing decides both the forward and back keys and
  // whether firing is allowed.
  step_strafe(ctx, input);
  const bool standing_now = std::holds_alternative<strafe_phase::Standing>(strafe_phase);
  const std::optional<Vec3> aim = get_target_pos(ctx.remote_players);
  // Without an aim position the distance is the largest float, which rules out the close-range
  // exception for firing.
  const f32 dist = aim ? distance(ctx.position, *aim) : std::numeric_limits<f32>::max();
  if (!standing_now) {
    const EngageRange range = engage_range(ctx.gun_type);
    if (!target_in_sight(ctx) || dist > range.farthest) {
      input.forward = true;
    } else if (dist < std::max(range.nearest, 0.0f)) {
      input.backward = true;
    }
  }

  reaction_timer -= kTickSeconds;
  // Fires from a standing phase, or while moving when the target is within 5 m.
  if (fire_gate(ctx, target_distance, tolerance) && (standing_now || dist < 5.0f)) {
    fire_when_ready(input);
  } else if (!target_in_sight(ctx) || reaction_timer > 0.0f) {
    fire_pattern = FirePattern{};
  }
  input.mouse_delta = compute_aim_delta(ctx);
  plan_movement(ctx, input);
}

// A cycle of three phases: Moving, a short CounterStrafing, then Standing, which either renews
// itself or leads back to Moving. The constants added to the tick keep draws made in the same tick
// apart.
void BotBrain::step_strafe(const BotContext& ctx, PlayerInput& input) {
  const u64 t = tick;
  const auto press_side = [&input](bool right) { (right ? input.right : input.left) = true; };
  // Also presses the key at once, so the tick of the change is not lost. A draw of 0.5 gives 12 +
  // 8 = 20 ticks.
  const auto start_moving = [&](u64 length_key, bool go_right) {
    strafe_phase = strafe_phase::Moving{12 + static_cast<u32>(17.0f * bot_rand(t + length_key)), go_right};
    press_side(go_right);
  };

  // The pointer refers into the variant. Once a branch assigns a new phase it no longer points at
  // valid data and must not be read.
  if (auto* standing = std::get_if<strafe_phase::Standing>(&strafe_phase)) {
    // Stops at the largest value instead of wrapping to 0. A renewed stand does not reset it, so
    // it counts the whole time spent standing.
    if (standing_elapsed_ticks < ~u32{0}) ++standing_elapsed_ticks;
    const auto* target = alive_player(ctx, target_id);
    // A target that aims straight at a bot standing still makes it break the angle.
    if (standing_elapsed_ticks >= 28 && reactive_jink_cooldown_ticks == 0 && target_in_sight(ctx) &&
        target != nullptr && facing_dot_toward(*target, ctx.position) >= 0.99f) {
      const f32 target_yaw = yaw_of_rotation(target->rotation);
      const Vec3 offset = ctx.position - target->position;
      // Positive when the bot stands to the right of the target's line of aim.
      const f32 lateral = -std::cos(target_yaw) * offset.x + std::sin(target_yaw) * offset.z;
      // Face to face the two have opposite sides, so a bot off to the target's right goes to its
      // own left, farther from the line of aim. Within 5 cm of the line a draw decides.
      const bool right = std::abs(lateral) < 0.05f ? bot_rand(t + 78) > 0.5f : lateral < 0.0f;
      start_moving(77, right);
      reactive_jink_cooldown_ticks = game::kTicksPerSecond;
      VLOG_BOT_EVENT(kExecution, "[BOT] Reactive jink — target aimed at me, breaking angle {}",
                     right ? "right" : "left");
    } else if (standing->ticks_remaining > 1) {
      --standing->ticks_remaining;
      input.crouch = standing->crouching;
    } else if (bot_rand(t + 70) < 0.8f) {
      strafe_phase =
          strafe_phase::Standing{380 + static_cast<u32>(381.0f * bot_rand(t + 72)), bot_rand(t + 71) < 0.1f};
    } else {
      start_moving(60, bot_rand(t + 50) > 0.5f);
    }
  } else if (auto* counter = std::get_if<strafe_phase::CounterStrafing>(&strafe_phase)) {
    standing_elapsed_ticks = 0;
    if (counter->ticks_remaining > 1) {
      --counter->ticks_remaining;
      // Presses against the former direction to brake, so the bot comes to rest before the
      // standing phase allows fire.
      press_side(!counter->was_right);
    } else {
      strafe_phase =
          strafe_phase::Standing{380 + static_cast<u32>(381.0f * bot_rand(t + 40)), bot_rand(t + 30) < 0.1f};
      fire_pattern = FirePattern{};
    }
  } else if (auto* moving = std::get_if<strafe_phase::Moving>(&strafe_phase)) {
    standing_elapsed_ticks = 0;
    if (moving->ticks_remaining < 2) {
      // Copied first, because the assignment on the next line destroys the Moving value it is read
      // from.
      const bool was_right = moving->go_right;
      // The opposite key is down for three ticks in all: this one and two more in the counter
      // phase.
      strafe_phase = strafe_phase::CounterStrafing{3, was_right};
      press_side(!was_right);
    } else {
      --moving->ticks_remaining;
      press_side(moving->go_right);
    }
  }
}

void BotBrain::execute_retreat(const BotContext& ctx, PlayerInput& input) {
  input.backward = true;
  input.crouch = target_in_sight(ctx);
  input.walk = threat_within(ctx, 12.0f) || target_id.has_value();
  input.mouse_delta = compute_aim_delta(ctx);
  const auto wall_within = [&ctx](usize k) { return ctx.wall_probes[k] && *ctx.wall_probes[k] < 3.0f; };
  // Keeps the chosen side for its hold, so a wall reading that hovers around 3 m does not toggle
  // the key.
  if (retreat_strafe_hold_ticks > 0) {
    --retreat_strafe_hold_ticks;
    (retreat_strafe_right ? input.right : input.left) = true;
  } else if (wall_within(12)) {
    input.left = true;
    retreat_strafe_right = false;
    retreat_strafe_hold_ticks = kHoldTicks;
  } else if (wall_within(4)) {
    input.right = true;
    retreat_strafe_right = true;
    retreat_strafe_hold_ticks = kHoldTicks;
  }
  steer(ctx, input);
}

void BotBrain::execute_flee(const BotContext& ctx, PlayerInput& input) {
  const Vec3 e = ctx.hazard_escape;
  const f32 s = std::sin(ctx.yaw);
  const f32 c = std::cos(ctx.yaw);
  // The escape direction split into facing and right. An escape diagonally ahead to the right
  // gives 0.71 for both and presses two keys.
  const f32 f = s * e.x + c * e.z;
  const f32 r = -c * e.x + s * e.z;
  input.forward = f > 0.3f;
  input.backward = f < -0.3f;
  input.right = r > 0.3f;
  input.left = r < -0.3f;
  // An escape vector too short to press any key, such as zero, still gets the bot moving.
  if (!input.forward && !input.backward && !input.right && !input.left) input.forward = true;
  input.mouse_delta = compute_aim_toward(ctx, ctx.position + e * 10.0f);
  steer(ctx, input);
}

void BotBrain::execute_hold_angle(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance,
                                  PlayerInput& input) {
  hold_angle_crouch_timer -= kTickSeconds;
  if (hold_angle_crouch_timer <= 0.0f) {
    hold_angle_crouch = bot_rand(tick + 20) < 0.5f;
    hold_angle_crouch_timer = 0.8f;
  }
  input.crouch = hold_angle_crouch;
  reaction_timer -= kTickSeconds;
  hold_scan_refresh_timer -= kTickSeconds;
  if (hold_scan_refresh_timer <= 0.0f) {
    // A new offset within ±0.35 rad, about 20° to either side, drawn every 2.5 s.
    hold_scan_target_offset = (bot_rand(personality_seed + tick + 777) - 0.5f) * 2.0f * 0.35f;
    hold_scan_refresh_timer = 2.5f;
  }
  // Moves towards the target offset by a small fraction per tick, with a time constant of about
  // 0.8 s, so the sweep glides instead of jumping.
  hold_scan_current_offset += (hold_scan_target_offset - hold_scan_current_offset) * (1.2f / kTickRate);

  if (target_in_sight(ctx)) {
    if (fire_gate(ctx, target_distance, tolerance)) fire_when_ready(input);
    input.mouse_delta = compute_aim_delta(ctx);
    return;
  }
  // Any sighting that is not visual, a hit from the front, or one from elsewhere up to 288 ticks
  // old ends the sweep, and the view goes to the usual aim point instead.
  bool heard_or_hit = false;
  for (const auto& [id, s] : sightings) heard_or_hit = heard_or_hit || s.source != SightingSource::Visual;
  for (const DamageSource& d : damage_sources)
    heard_or_hit = heard_or_hit || damage_source_in_front(ctx, d) || age_of(tick, d.tick_observed) <= 288;
  if (!last_known_target_pos && !heard_or_hit && hold_anchor_yaw) {
    // Sweep slowly about the held bearing.
    const f32 a = *hold_anchor_yaw + hold_scan_current_offset;
    // The swept point lies 10 m out from the bot, so it moves along and the bearing stays the
    // same.
    input.mouse_delta =
        compute_aim_toward(ctx, ctx.position + Vec3(10.0f * std::sin(a), kEyeHeight, 10.0f * std::cos(a)));
    return;
  }
  input.mouse_delta = compute_aim_delta(ctx);
}

// Goes to a point by looking at it and holding forward, so the direction of the view is the
// steering.
void BotBrain::walk_to(const BotContext& ctx, Vec3 point, PlayerInput& input) {
  weapon_check(ctx, input);
  input.forward = true;
  const f32 hd = horizontal_distance(ctx.position, point);
  // On the last 2 m `plan_movement` is left out: a wall close behind the point would read as
  // blocked and stop the bot short of it.
  if (hd < 2.0f) {
    input.mouse_delta = compute_aim_toward(ctx, point);
    apply_teammate_separation(ctx, input);
    return;
  }
  // The goal's field ends at the site's centre. A point beyond it down a ledge (a bomb planted
  // below a riser the centre stands on) is walked to straight, over the drop: the probes read
  // the ledge as a wall, which no flow leads over there. A drop too deep stays blocked.
  if (hd < 6.0f && ctx.goal_position && horizontal_distance(ctx.position, *ctx.goal_position) < 2.0f &&
      point.y < ctx.position.y - kStepDown && !ctx.probe_blocked[0]) {
    input.mouse_delta = compute_aim_toward(ctx, point);
    apply_teammate_separation(ctx, input);
    return;
  }
  // Far off, look along the path rather than through the walls at the point.
  Vec3 look = point;
  // A smoothed flow of length 0.2 or less is too weak to give a direction, so the view then stays
  // on the point.
  if (hd > 6.0f && length_squared(smoothed_flow_direction) > 0.04f)
    look = ctx.position +
           smoothed_flow_direction / std::sqrt(length_squared(smoothed_flow_direction)) * 10.0f +
           Vec3(0.0f, kEyeHeight, 0.0f);
  input.mouse_delta = compute_aim_toward(ctx, look);
  steer(ctx, input);
}

void BotBrain::execute_plant(const BotContext& ctx, PlayerInput& input) {
  wander_yaw_delta = 0.0f;
  // Inside the zone the movement planning is skipped and no forward key is set, so the bot stays
  // where it plants.
  if (ctx.in_bomb_zone) {
    if (ctx.slot_key != kSlotBomb && !ctx.is_switching) input.weapon_slot = kSlotBomb;
    input.fire = true;  // the plant runs while fire is held
    input.crouch = true;
    apply_teammate_separation(ctx, input);
    return;
  }
  if (ctx.bomb_zone_points.empty()) {
    input.forward = true;
    input.mouse_delta = compute_aim_delta(ctx);
    steer(ctx, input);
    return;
  }
  // Taking the first element relies on the check for an empty list above.
  const Vec3* nearest = &ctx.bomb_zone_points.front();
  for (const Vec3& p : ctx.bomb_zone_points)
    if (horizontal_distance(ctx.position, p) < horizontal_distance(ctx.position, *nearest)) nearest = &p;
  walk_to(ctx, *nearest, input);
}

void BotBrain::execute_defuse(const BotContext& ctx, PlayerInput& input) {
  wander_yaw_delta = 0.0f;
  // The test includes the yaw, so the view is kept on the bomb while defusing; otherwise the bot
  // could turn out of the valid range and break off.
  if (game::protocol::is_within_defuse_geometry(ctx.position, ctx.bomb_position, ctx.yaw)) {
    input.mouse_delta = compute_aim_toward(ctx, ctx.bomb_position);
    input.fire = true;  // the defuse runs while fire is held
    input.crouch = true;
    apply_teammate_separation(ctx, input);
    return;
  }
  walk_to(ctx, ctx.bomb_position, input);
}

// ---- The grenade sequence -------------------------------------------------------------------------

PlayerInput BotBrain::run_grenade_sequence(const BotContext& ctx) {
  PlayerInput input;
  if (auto* switching = std::get_if<grenade_phase::Switching>(&grenade_phase)) {
    if (switching->ticks_remaining > 1) {
      --switching->ticks_remaining;
      return input;
    }
    // Without anything to aim at, the throw goes 10 m along +z and 2 m up, whatever the bot is
    // facing.
    Vec3 point = ctx.position + Vec3(0.0f, 2.0f, 10.0f);
    if (const auto source = effective_aim_source(ctx))
      point = grenade_point(ctx, source->point, switching->slot);
    // The point and the kind of throw are fixed here. The target may move during the 15 ticks of
    // aiming without changing either.
    grenade_phase = grenade_phase::Aiming{point, 15, distance(ctx.position, point) < 15.0f};
  } else if (auto* aiming = std::get_if<grenade_phase::Aiming>(&grenade_phase)) {
    input.mouse_delta = compute_aim_toward(ctx, aiming->target_pos);
    if (aiming->ticks_remaining > 1) {
      --aiming->ticks_remaining;
    } else {
      grenade_phase = grenade_phase::Throwing{aiming->short_throw};
    }
  } else if (auto* throwing = std::get_if<grenade_phase::Throwing>(&grenade_phase)) {
    // Copied before the phase is replaced, since `throwing` points into it.
    const bool short_throw = throwing->short_throw;
    VLOG_BOT_EVENT(kExecution, "[BOT] Grenade thrown! short={}", short_throw);
    last_grenade_tick = tick;
    // A long throw on fire, a lob on secondary fire.
    (short_throw ? input.secondary_fire : input.fire) = true;
    grenade_phase = grenade_phase::Recovering{42};
  } else if (auto* recovering = std::get_if<grenade_phase::Recovering>(&grenade_phase)) {
    // Asks for the gun once, on the first recovering tick. The number has to match the one set
    // after the throw, or the grenade slot would never be left here.
    if (recovering->ticks_remaining == 42) input.weapon_slot = wanted_gun_slot(ctx);
    if (recovering->ticks_remaining < 2) {
      grenade_phase = grenade_phase::Idle{};
      // Ends the commitment to the throw together with the sequence, so it no longer holds the bot
      // to this action.
      action_commitment_timer = 0.0f;
      return PlayerInput{};
    }
    --recovering->ticks_remaining;
  }
  return input;
}

}  // namespace varlen::client::bot
