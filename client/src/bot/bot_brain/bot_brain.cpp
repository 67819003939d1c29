/*
 * Runs a bot's tick: think turns a BotContext into a PlayerInput and keeps what it has to remember
 * in BotBrain fields. think_stages first tries the states that exclude the others, in the order
 * dead, buying, blinded, stuck and throwing a grenade, and each of them returns early. Otherwise
 * it perceives enemies, picks a target, moves the aim and carries out an action. bot_rand depends
 * on its key alone, and the keys here are built from seed and tick, so the draws repeat for the
 * same pair.
 */
#include "client/bot/bot_brain.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "bot/bot_brain/brain_support.hpp"
#include "game/log.hpp"
#include "game/weapon/defs.hpp"

namespace varlen::client::bot {

using namespace brain;

// ---- Random source, names, geometry -------------------------------------------------------------

f32 bot_rand(u64 key) {
  // Knuth's MMIX multiplier and increment, then a xorshift of the folded word.
  const u64 x = key * 6364136223846793005ull + 1442695040888963407ull;
  u32 h = static_cast<u32>((x >> 33) ^ x);
  h ^= h << 13;
  h ^= h >> 7;
  // Keeps the low 16 bits, so the result moves in steps of 1/65536 and stays below 1.
  return static_cast<f32>(h & 0xFFFFu) / 65536.0f;
}

u32 buy_slot_price(u8 slot) {
  using game::WeaponType;
  constexpr WeaponType kBySlot[] = {WeaponType::BigPistol, WeaponType::SMG,     WeaponType::Rifle,
                                    WeaponType::Sniper,    WeaponType::Shotgun, WeaponType::Flashbang,
                                    WeaponType::Smoke,     WeaponType::Molotov, WeaponType::HE};
  // The check guards the array index below; a slot outside the range costs 0. kBySlot must follow
  // the slot numbers from kBuyBigPistol to kBuyHe without a gap.
  if (slot < kBuyBigPistol || slot > kBuyHe) return 0;
  return game::weapon_def(kBySlot[slot - kBuyBigPistol]).price;
}

std::string_view bot_action_name(BotAction action) {
  switch (action) {
    case BotAction::Wander:
      return "Wander";
    case BotAction::Chase:
      return "Chase";
    case BotAction::Engage:
      return "Engage";
    case BotAction::ThrowFlash:
      return "ThrowFlash";
    case BotAction::ThrowSmoke:
      return "ThrowSmoke";
    case BotAction::ThrowMolotov:
      return "ThrowMolotov";
    case BotAction::ThrowHE:
      return "ThrowHE";
    case BotAction::Retreat:
      return "Retreat";
    case BotAction::FleeHazard:
      return "FleeHazard";
    case BotAction::Reload:
      return "Reload";
    case BotAction::HoldAngle:
      return "HoldAngle";
    case BotAction::Plant:
      return "Plant";
    case BotAction::Defuse:
      return "Defuse";
    case BotAction::PickUpBomb:
      return "PickUpBomb";
  }
  return "Wander";
}

// Both y and w carry the cosine of half the pitch as a factor, so pitch cancels out in the ratio.
// The result can reach a full turn either way and is not wrapped.
f32 yaw_of_rotation(const glm::quat& rotation) {
  // The replicated rotation is yaw about +Y, then pitch: its turn about +Y is the yaw.
  return 2.0f * std::atan2(rotation.y, rotation.w);
}

// Yaw 0 faces +Z, and a quarter turn in the positive direction faces +X.
Vec3 facing_of(f32 yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

Vec3 aim_point_of(const game::protocol::NetworkPlayer& player, f32 height) {
  // Crouching lowers the aim height by a third: 1.5 becomes 1.0.
  const f32 h = player.is_crouching ? height * (2.0f / 3.0f) : height;
  return player.position + Vec3(0.0f, h, 0.0f);
}

f32 wrap_angle(f32 a) {
  // A turn that is not a number would never end the loops.
  if (!std::isfinite(a)) return a;
  while (a > kPi) a -= kTau;
  while (a < -kPi) a += kTau;
  // The result lies between -kPi and kPi: three quarters of a turn becomes minus one quarter.
  return a;
}

// Empty without a target, and also when the target is missing from the context or dead.
std::optional<f32> aim_target_horiz_dist(std::optional<PlayerId> player, const BotContext& ctx) {
  const auto* p = alive_player(ctx, player);
  if (p == nullptr) return std::nullopt;
  return horizontal_distance(ctx.position, p->position);
}

namespace brain {

// 1 means the player looks straight toward the point, 0 side-on and -1 away from it; height and
// pitch play no part.
f32 facing_dot_toward(const game::protocol::NetworkPlayer& player, Vec3 point) {
  const Vec3 facing = facing_of(yaw_of_rotation(player.rotation));
  const Vec3 to = horizontal_unit(player.position, point);
  return facing.x * to.x + facing.z * to.z;
}

// The pointer leads into ctx.remote_players, so it must not be kept beyond this context.
const game::protocol::NetworkPlayer* alive_player(const BotContext& ctx, std::optional<PlayerId> id) {
  if (!id) return nullptr;
  const auto it = ctx.remote_players.find(*id);
  if (it == ctx.remote_players.end() || !it->second.is_alive) return nullptr;
  return &it->second;
}

std::string f32_debug(f32 value) {
  if (std::isnan(value)) return "NaN";
  std::string text = fmt::format("{}", value);
  // Turns 1e+20 into 1e20 and 4 into 4.0. The search for ".ein" leaves 1.5, 1e-05 and inf as they
  // are.
  if (const auto e = text.find("e+"); e != std::string::npos) {
    text.erase(e + 1, 1);
  } else if (text.find_first_of(".ein") == std::string::npos) {
    text += ".0";
  }
  return text;
}

std::string player_debug(std::optional<PlayerId> id) {
  return id ? fmt::format("Some({})", id->debug()) : "None";
}

std::string vec3_debug(std::optional<Vec3> v) {
  if (!v) return "None";
  return fmt::format("Some(Vec3({}, {}, {}))", f32_debug(v->x), f32_debug(v->y), f32_debug(v->z));
}

}  // namespace brain

// ---- Creation and the per-life reset ------------------------------------------------------------

BotBrain::BotBrain(u64 seed) : personality_seed(seed) {
  // Each trait reads its own offset from the seed. Changing an offset gives existing seeds a
  // different personality.
  const u64 s = seed;
  skill = bot_rand(s + 2);
  // Higher skill shortens both delays: from 0.55 to about 0.30 here, and from 0.22 to about 0.10
  // for the trigger pull.
  reaction_base = 0.55f - 0.25f * skill;
  reaction_timer = reaction_base;
  trigger_pull_base = 0.22f - 0.12f * skill;
  aggression = bot_rand(s + 0);
  // Lies between -0.6 and 0.6; update_aim_point uses it as an angle in radians.
  flank_bias = (bot_rand(s + 4) - 0.5f) * 1.2f;
  grenade_target_offset = {(bot_rand(s + 5) - 0.5f) * 5.0f, 0.0f, (bot_rand(s + 6) - 0.5f) * 5.0f};
  strafe_phase = strafe_phase::Moving{30, false};
  // Room for a full match, so that a warm tick never grows them.
  constexpr usize kPlayers = 32;
  damage_sources.reserve(4);
  buy_queue.reserve(8);
  seen_enemies.reserve(kPlayers);
  sightings.reserve(kPlayers);
  was_dead_last_tick.reserve(kPlayers);
  previous_dead_.reserve(kPlayers);
  respawn_observed_tick.reserve(kPlayers);
}

// Clears what belongs to one life. Traits such as skill, aggression and flank_bias stay, and tick
// keeps counting. It runs again on each dead tick, so it has to bear being repeated.
void BotBrain::reset_for_new_life() {
  current_action = BotAction::Wander;
  action_commitment_timer = 0.0f;
  grenade_phase = grenade_phase::Idle{};
  fire_pattern = FirePattern{};
  stuck_check_timer = 1.5f;
  stuck_orbit_sample_pos = Vec3(0.0f);
  stuck_orbit_timer = 3.0f;
  unstick_timer = 0.0f;
  stuck_count = 0;
  stuck_hotspot_ttl = 0.0f;
  // With no tick stored, update_stuck_detection takes fresh samples first, so the jump to a spawn
  // point is not measured as movement.
  stuck_detection_tick.reset();
  last_known_target_pos.reset();
  los_lost_timer = 0.0f;
  target_stationary_timer = 0.0f;
  last_target_sample_pos.reset();
  bought_this_round = false;
  buy_queue.clear();
  buy_planned = false;
  buy_cooldown_ticks = 0;
  last_grenade_tick.reset();
  aim_vel_yaw = 0.0f;
  aim_vel_pitch = 0.0f;
  // Left empty so that the first aim point of the new life is taken at once instead of gliding
  // over from the old one.
  smoothed_aim_target.reset();
  seen_enemies.clear();
  sightings.clear();
  was_dead_last_tick.clear();
  respawn_observed_tick.clear();
  vel_sample_timer = 0.0f;
  last_sampled_target_pos.reset();
  last_sampled_target_id.reset();
  target_velocity = Vec3(0.0f);
  tracking_lag_timer = 0.0f;
  lead_error = Vec3(0.0f);
  lead_error_refresh_timer = 0.0f;
  overshoot_yaw = 0.0f;
  overshoot_pitch = 0.0f;
  overshoot_timer = 0.0f;
  path_drift_target = 0.0f;
  path_drift_current = 0.0f;
  path_drift_refresh_timer = 0.0f;
  wall_repulsion_smoothed = 0.0f;
  comfort_strafe_hold_ticks = 0;
  plan_commit_hold_ticks = 0;
  plan_commit_slot.reset();
  separation_lateral_smoothed = 0.0f;
  retreat_strafe_hold_ticks = 0;
  damage_sources.clear();
  reactive_jink_cooldown_ticks = 0;
  standing_elapsed_ticks = 0;
  wander_saturation_sec = 0.0f;
  hold_scan_current_offset = 0.0f;
  hold_scan_target_offset = 0.0f;
  hold_scan_refresh_timer = 0.0f;
  hold_anchor_yaw.reset();
  flinch_timer_sec = 0.0f;
  flinch_cooldown_sec = 0.0f;
  hesitation_timer_sec = 0.0f;
  smoothed_flow_direction = Vec3(0.0f);
  was_firing_last_tick = false;
  kill_confirm_timer_sec = 0.0f;
  kill_confirm_pos.reset();
  aim_settled_sec = 0.0f;
  primary_known_dry = false;

  life_started_tick = tick;
  // The tick in the key gives each life its own throw offset, up to 2.5 either way in X and Z; the
  // one from the last dead tick remains.
  const u64 st = personality_seed + tick;
  grenade_target_offset = {(bot_rand(st + 911) - 0.5f) * 5.0f, 0.0f, (bot_rand(st + 912) - 0.5f) * 5.0f};
}

// ---- The tick -----------------------------------------------------------------------------------

PlayerInput BotBrain::think(const BotContext& ctx) {
  PlayerInput input = think_stages(ctx);
  // Advances after the stages, so that they all see the same number. Dead, buying and blinded
  // ticks count as well.
  ++tick;
  // Limits the turn here, at the single exit, so that it holds for whichever stage produced the
  // input.
  input.mouse_delta.x = std::clamp(input.mouse_delta.x, -kMaxMouseDelta, kMaxMouseDelta);
  input.mouse_delta.y = std::clamp(input.mouse_delta.y, -kMaxMouseDelta, kMaxMouseDelta);
  return input;
}

PlayerInput BotBrain::think_stages(const BotContext& ctx) {
  // Death: every dead tick starts the next life afresh.
  if (!ctx.is_alive) {
    reset_for_new_life();
    return {};
  }
  if (const std::optional<PlayerInput> buying = buy_step(ctx)) return *buying;
  if (ctx.flash_intensity > 0.35f) return crouch_while_blind();
  // Updated only with the primary in hand; with another slot out the flag keeps its last value.
  if (ctx.slot_key == kSlotPrimary) primary_known_dry = ctx.mag_ammo == 0 && ctx.reserve_ammo == 0;

  // These steps stand before the next two early returns, so memories and timers keep running while
  // the bot backs out of a corner or throws a grenade.
  update_enemy_centroid(ctx);
  remember_heard_sounds(ctx);
  forget_old_memories();
  update_stuck_detection(ctx);
  run_down_timers(ctx);
  if (unstick_timer > 0.0f) return back_out_of_stuck();
  // While a grenade is on its way out nothing else runs.
  if (!std::holds_alternative<grenade_phase::Idle>(grenade_phase)) return run_grenade_sequence(ctx);

  std::optional<PlayerId> candidate;
  f32 candidate_score = 0.0f;
  perceive_enemies(ctx, candidate, candidate_score);
  if (tick % game::kTicksPerSecond == 0) log_status(ctx);
  // The target has to be settled here, since the jitter, aim height and distance steps below read
  // target_id.
  const bool new_target = choose_target(ctx, candidate, candidate_score);
  update_line_of_sight(ctx);
  track_target(ctx, new_target);
  update_movement_offsets(ctx);
  update_aim_jitter(ctx);
  refresh_aim_height();
  update_aim_point(ctx);
  const std::optional<f32> target_distance = aim_target_horiz_dist(target_id, ctx);
  const f32 tolerance = settle_aim(ctx, target_distance);

  choose_action(ctx);
  PlayerInput input = execute_action(ctx, target_distance, tolerance);
  was_firing_last_tick = input.fire;
  return input;
}

// An empty result lets the rest of the tick run; a returned input ends it, even when that input
// does nothing.
std::optional<PlayerInput> BotBrain::buy_step(const BotContext& ctx) {
  if (!ctx.buy_allowed) return std::nullopt;
  if (!buy_planned) plan_purchases(ctx);
  if (!buy_queue.empty()) {
    bought_this_round = true;
    if (buy_cooldown_ticks > 0) {
      --buy_cooldown_ticks;
      return PlayerInput{};
    }
    PlayerInput input;
    input.buy_weapon = buy_queue.front();
    buy_queue.erase(buy_queue.begin());
    // The next 16 ticks count down and send empty inputs, so two purchases lie 17 ticks apart.
    buy_cooldown_ticks = 16;
    return input;
  }
  // Through the buy phase the bot stands still; in the warm-up it plays.
  if (!ctx.is_warmup) return PlayerInput{};
  return std::nullopt;
}

PlayerInput BotBrain::crouch_while_blind() {
  // Set again on each blinded tick, so the full 0.55 delay only starts to run once sight is back.
  reaction_timer = 0.55f;
  fire_pattern = FirePattern{};
  PlayerInput input;
  input.crouch = true;
  return input;
}

void BotBrain::update_enemy_centroid(const BotContext& ctx) {
  Vec3 sum(0.0f);
  usize count = 0;
  for (const auto& [id, p] : ctx.remote_players) {
    if (!p.is_alive || p.team == Team::Spectator || p.team == ctx.own_team) continue;
    sum += p.position + Vec3(0.0f, kEyeHeight, 0.0f);
    ++count;
  }
  // With no living enemy the last centroid is kept, which also avoids dividing by zero.
  if (count > 0) enemy_centroid = sum / static_cast<f32>(count);
}

void BotBrain::run_down_timers(const BotContext& ctx) {
  if (reactive_jink_cooldown_ticks > 0) --reactive_jink_cooldown_ticks;
  flinch_timer_sec = count_down(flinch_timer_sec);
  flinch_cooldown_sec = count_down(flinch_cooldown_sec);
  hesitation_timer_sec = count_down(hesitation_timer_sec);
  if (kill_confirm_timer_sec > 0.0f) {
    kill_confirm_timer_sec = count_down(kill_confirm_timer_sec);
    // Reached on the one tick when the timer runs out: the bot forgets the spot of the kill and,
    // if it has a target, swings its aim past it.
    if (kill_confirm_timer_sec == 0.0f) {
      kill_confirm_pos.reset();
      if (target_id) trigger_aim_overshoot(ctx);
    }
  }
  // Closes 1/kTickRate of the gap per tick, which smooths over about a second. Without a flow
  // direction the value drifts back to zero.
  smoothed_flow_direction += (ctx.flow_direction.value_or(Vec3(0.0f)) - smoothed_flow_direction) / kTickRate;
}

PlayerInput BotBrain::back_out_of_stuck() {
  unstick_timer -= kTickSeconds;
  PlayerInput input;
  input.backward = true;
  (unstick_strafe_right ? input.right : input.left) = true;
  // unstick_yaw_delta is a turn per tick in radians, converted here to mouse units.
  input.mouse_delta = {unstick_yaw_delta / kMouseRadians, 0.0f};
  return input;
}

void BotBrain::refresh_aim_height() {
  aim_height_refresh_timer -= kTickSeconds;
  // The height is kept only while the timer runs and the target stays the same. A new draw picks
  // the lower 1.25 about one time in four.
  if (aim_height_refresh_timer > 0.0f && target_id == aim_height_target_id) return;
  aim_height_offset = bot_rand(tick + 200) < 0.25f ? 1.25f : 1.55f;
  aim_height_target_id = target_id;
  aim_height_refresh_timer = 0.8f;
}

f32 BotBrain::settle_aim(const BotContext& ctx, std::optional<f32> target_distance) {
  f32 tolerance = 0.12f;
  if (!target_in_sight(ctx)) {
    aim_settled_sec = 0.0f;
    return tolerance;
  }
  // The allowed aim error shrinks with distance: at 10 units it is 0.0616, and closer than about
  // 5.1 the limit of 0.12 holds. Very short distances are left out of the division.
  if (target_distance && *target_distance > 0.5f) tolerance = std::min(0.616f / *target_distance, 0.12f);
  const bool settled = reaction_timer <= 0.0f && flinch_timer_sec <= 0.0f && aim_error(ctx) < tolerance &&
                       hesitation_timer_sec <= 0.0f;
  // Measures unbroken steadiness: a single tick that fails one condition starts it again from
  // zero.
  aim_settled_sec = settled ? aim_settled_sec + kTickSeconds : 0.0f;
  return tolerance;
}

void BotBrain::update_stuck_detection(const BotContext& ctx) {
  const Vec3 p = ctx.position;
  // Whether the action should be moving the bot. Planting inside the zone or defusing beside the
  // bomb means standing still, which must not count as stuck.
  bool runs = false;
  switch (current_action) {
    case BotAction::Wander:
    case BotAction::Chase:
    case BotAction::Retreat:
      runs = true;
      break;
    case BotAction::PickUpBomb:
      runs = distance(p, ctx.dropped_bomb_position) >= 1.5f;
      break;
    case BotAction::Plant:
      runs = !ctx.in_bomb_zone;
      break;
    case BotAction::Defuse:
      runs = distance(p, ctx.bomb_position) >= 2.0f;
      break;
    default:
      break;
  }
  // True only if this ran on the tick before. After a gap, such as buying or being blinded, the
  // old samples would make a bot that rightly stood still look stuck.
  const bool resumed = stuck_detection_tick && *stuck_detection_tick + 1 == tick;
  stuck_detection_tick = tick;
  if (!runs || !resumed) {
    stuck_sample_pos = p;
    stuck_orbit_sample_pos = p;
    stuck_check_timer = 1.5f;
    stuck_orbit_timer = 3.0f;
    return;
  }
  if (stuck_hotspot_ttl > 0.0f) stuck_hotspot_ttl -= kTickSeconds;
  // Circling inside a small area counts as stuck too.
  bool orbiting = false;
  stuck_orbit_timer -= kTickSeconds;
  if (stuck_orbit_timer <= 0.0f) {
    // Judges net movement between two samples, so a bot that runs in a tight circle is caught
    // although it covers ground.
    orbiting = distance(stuck_orbit_sample_pos, p) < 2.5f;
    stuck_orbit_sample_pos = p;
    stuck_orbit_timer = 3.0f;
  }
  stuck_check_timer -= kTickSeconds;
  if (stuck_check_timer > 0.0f) return;
  const f32 d = distance(stuck_sample_pos, p);
  // The timer test keeps a back-out already under way from being restarted.
  if ((d < 2.0f || orbiting) && unstick_timer <= 0.0f) {
    const u32 before = stuck_count;
    ++stuck_count;
    // Getting stuck again within 3 units of the last spot, while that memory lasts, backs out for
    // twice as long.
    if (stuck_hotspot_ttl > 0.0f && distance(p, stuck_hotspot) < 3.0f) {
      unstick_timer = 3.0f;
    } else {
      stuck_hotspot = p;
      unstick_timer = 1.5f;
    }
    stuck_hotspot_ttl = 4.0f;
    // The first two times turn 45 to 90 degrees; with a count of two or more before this one it is
    // 90 to 180.
    const f32 base = before >= 2 ? kPi / 2.0f : kPi / 4.0f;
    const f32 turn = base * (1.0f + bot_rand(tick));
    // Turns toward whichever of the two opposite side probes is more open, with the angle split
    // into 288 equal steps, one per tick.
    unstick_yaw_delta = probe_or_open(ctx, 4) > probe_or_open(ctx, 12) ? turn / 288.0f : -turn / 288.0f;
    unstick_strafe_right = bot_rand(tick + 3) > 0.5f;
    VLOG_BOT_EVENT(kExecution, "[BOT] Stuck! dist={:.2f} count={} turn={:.0f}°", d, stuck_count,
                   turn * 180.0f / kPi);
  } else if (d >= 2.0f && stuck_count > 0) {
    // Each check with enough progress takes one off the count, so the wide turns wear off instead
    // of lasting the whole life.
    --stuck_count;
  }
  stuck_sample_pos = p;
  stuck_check_timer = 1.5f;
}

void BotBrain::update_movement_offsets(const BotContext& ctx) {
  // Ease away from walls close ahead; a slow lateral wobble keeps paths from looking drawn.
  const f32 front = probe_or_open(ctx, 0);
  f32 raw = 0.0f;
  if (!target_in_sight(ctx) && front < 4.0f) {
    const f32 right = probe_or_open(ctx, 2);
    const f32 left = probe_or_open(ctx, 14);
    // Positive when there is more room on the right, and stronger the closer the wall ahead. With
    // right 3, left 1 and front 2 it is 0.5 * 0.6 * 0.5 = 0.15.
    raw = std::clamp((right - left) / 4.0f, -1.0f, 1.0f) * 0.6f * std::min(1.0f, (4.0f - front) / 4.0f);
  }
  // With a target in sight raw is 0, so the push fades out over several ticks instead of ending
  // with a jerk.
  wall_repulsion_smoothed += (raw - wall_repulsion_smoothed) * (6.5f / kTickRate);
  path_drift_refresh_timer -= kTickSeconds;
  if (path_drift_refresh_timer <= 0.0f) {
    const u64 st = personality_seed + tick;
    // A new drift of up to 0.12 either way is drawn every 0.6 to 1.2 seconds, and the line after
    // this block eases toward it.
    path_drift_target = (bot_rand(st + 555) - 0.5f) * 2.0f * 0.12f;
    path_drift_refresh_timer = 0.6f + 0.6f * bot_rand(st + 556);
  }
  path_drift_current += (path_drift_target - path_drift_current) * (2.0f / kTickRate);
}

void BotBrain::update_aim_jitter(const BotContext& ctx) {
  aim_jitter_refresh_timer -= kTickSeconds;
  if (aim_jitter_refresh_timer <= 0.0f) {
    const f32 a = fire_pattern.shots_since_engaged == 0 ? 0.035f : 0.055f;
    const f32 b = ctx.health < 40.0f ? 2.0f : 1.0f;
    const f32 c = 1.0f + (1.0f - skill) * 0.75f;
    const f32 d = is_alert(ctx) ? 1.0f : 0.1f;
    const auto dist = aim_target_horiz_dist(target_id, ctx);
    // Full jitter up to 10 units, half at 20, and the floor of 0.15 from about 67 units.
    const f32 e = dist ? std::clamp(10.0f / std::max(*dist, 1.0f), 0.15f, 1.0f) : 1.0f;
    // The factors multiply. An unskilled, hurt and alert bot that is already firing at close range
    // reaches 0.5 * 0.055 * 2 * 1.75, about 0.096 either way.
    aim_jitter_target_yaw = (bot_rand(tick + 100) - 0.5f) * a * b * c * d * e;
    aim_jitter_target_pitch = (bot_rand(tick + 101) - 0.5f) * a * b * c * d * e;
    aim_jitter_refresh_timer = 0.35f;
  }
  aim_jitter_yaw += (aim_jitter_target_yaw - aim_jitter_yaw) * (5.0f / kTickRate);
  aim_jitter_pitch += (aim_jitter_target_pitch - aim_jitter_pitch) * (5.0f / kTickRate);
}

void BotBrain::update_aim_point(const BotContext& ctx) {
  std::optional<Vec3> point;
  bool flanked = false;
  if (const auto source = effective_aim_source(ctx)) {
    point = source->point;
    // Other kinds of source are aimed at directly, without the flank turn below.
    flanked = source->source == AimSource::TrackedTarget || source->source == AimSource::HeardSound;
  } else if (enemy_centroid) {
    point = enemy_centroid;
    flanked = true;
  }
  if (!point) {
    // Forgetting the smoothed point makes the next one start fresh instead of sweeping over from
    // an old direction.
    smoothed_aim_target.reset();
    return;
  }
  // A remembered or guessed point is looked at from the bot's own flank.
  if (flanked) {
    const f32 dx = point->x - ctx.position.x;
    const f32 dz = point->z - ctx.position.z;
    // Turns the point around the bot in the horizontal plane, which keeps its distance and height.
    // A bias of 0.6 moves a point 10 units away about 5.6 to the side.
    const f32 c = std::cos(flank_bias);
    const f32 s = std::sin(flank_bias);
    point = Vec3(ctx.position.x + dx * c - dz * s, point->y, ctx.position.z + dx * s + dz * c);
  }
  constexpr f32 kFollow = 0.0206178f;  // 1 − e^(−4/192)
  // The first point after a reset is taken as it is. After that the gap shrinks by about 2 percent
  // per tick, or 63 percent in 48 ticks.
  smoothed_aim_target =
      smoothed_aim_target ? *smoothed_aim_target + (*point - *smoothed_aim_target) * kFollow : *point;
}

}  // namespace varlen::client::bot
