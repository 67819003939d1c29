// What the bot notices and remembers of its enemies (seen, heard, hit by), how it follows its
// target, and the small geometric judgements of where to look and hold.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "bot/bot_brain/brain_support.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"

namespace varlen::client::bot {

using namespace brain;

namespace perception_detail {

// Facing dot at or above this (about 49.9° either side) puts an enemy in view.
constexpr f32 kFieldOfViewDot = 0.6442177f;
// The grenade gaps elsewhere give 5760 ticks as 30 s, so 192 ticks make a second. Sightings are
// dropped at an age of 769 or more, so one of 768 ticks, 4 s, is still kept.
constexpr u64 kSightingMemoryTicks = 769;
// About 18 s at that rate, against 1.5 s for the recent window below: old hits still matter, but
// only where the source lies ahead.
constexpr u64 kDamageMemoryTicks = 3456;
constexpr u64 kRecentDamageTicks = 288;
constexpr f32 kProbeReach = 10.0f;

// Probe k's direction by the bearing yaw − k × 22.5°, normalised (zero when degenerate).
Vec3 probe_direction(f32 yaw, usize k) {
  // The result is (sin(yaw − theta), 0, cos(yaw − theta)), expanded by the angle-difference
  // identities. At yaw 0, k = 4 gives theta 90° and the direction (−1, 0, 0), so rising k turns
  // toward negative x.
  const f32 theta = static_cast<f32>(k) * kTau / 16.0f;
  const f32 s = std::sin(yaw);
  const f32 c = std::cos(yaw);
  const Vec3 d{s * std::cos(theta) - c * std::sin(theta), 0.0f, c * std::cos(theta) + s * std::sin(theta)};
  const f32 len = std::sqrt(length_squared(d));
  return len > 0.0f ? d / len : Vec3(0.0f);
}

f32 dot_xz(Vec3 a, Vec3 b) { return a.x * b.x + a.z * b.z; }

Vec3 eye_raised(Vec3 p) { return p + Vec3(0.0f, kEyeHeight, 0.0f); }

// The horizontal unit direction toward a point more than 0.5 m away, else none.
std::optional<Vec3> toward_if_apart(Vec3 from, std::optional<Vec3> to) {
  if (!to || horizontal_distance(from, *to) <= 0.5f) return std::nullopt;
  return horizontal_unit(from, *to);
}

}  // namespace perception_detail

using namespace perception_detail;

// True for a source within 30 m horizontally (900 is the square) and no more than about 75° off
// the facing. Age plays no part, so a hit counts here for as long as it is remembered.
bool brain::damage_source_in_front(const BotContext& ctx, const DamageSource& source) {
  const f32 dx = source.pos.x - ctx.position.x;
  const f32 dz = source.pos.z - ctx.position.z;
  if (dx * dx + dz * dz > 900.0f) return false;
  return dot_xz(horizontal_unit(ctx.position, source.pos), facing_of(ctx.yaw)) >= 0.25f;
}

// ---- Stages of the tick -----------------------------------------------------------------------

void BotBrain::remember_heard_sounds(const BotContext& ctx) {
  if (ctx.remote_players.empty()) return;
  for (const HeardSound& sound : ctx.heard_sounds) {
    const auto it = ctx.remote_players.find(sound.player);
    if (it == ctx.remote_players.end()) continue;
    const Team team = it->second.team;
    if (team == Team::Spectator || team == ctx.own_team) continue;
    // The sound is dated back to when it was made, so it can be compared with sightings by tick.
    // The subtraction saturates, which keeps a sound older than the tick count from wrapping to a
    // huge tick.
    const u64 observed = saturating_sub(tick, saturating_ticks(sound.age * kTickRate));
    const Sighting* known = sightings.find(sound.player);
    // Equal ticks keep what is known, so a sound never replaces a sighting of the same tick, only
    // an older one.
    if (known != nullptr && known->tick_observed >= observed) continue;
    // The source is the sound's kind shifted up by one, so the two enums depend on each other's
    // order. Code that tests for `Visual` relies on a sound never mapping to it.
    sightings.insert_or_assign(
        sound.player,
        Sighting{sound.position, observed, static_cast<SightingSource>(static_cast<u8>(sound.kind) + 1)});
  }
}

void BotBrain::register_hit(Vec3 attacker_position) {
  // Hits whose origins lie within 3 m of each other horizontally count as one source. That source
  // moves to the latest origin, so an attacker who shifts a little while firing does not fill the
  // list.
  auto near = std::ranges::find_if(damage_sources, [&](const DamageSource& d) {
    const f32 dx = d.pos.x - attacker_position.x;
    const f32 dz = d.pos.z - attacker_position.z;
    return dx * dx + dz * dz < 9.0f;
  });
  if (near != damage_sources.end()) {
    near->pos = attacker_position;
    near->tick_observed = tick;
  } else {
    // The list holds at most four sources; the front one, added earliest, makes room.
    if (damage_sources.size() >= 4) damage_sources.erase(damage_sources.begin());
    damage_sources.push_back(DamageSource{attacker_position, tick});
    VLOG_BOT_EVENT(kPerception, "[BOT] Danger-spot recorded at ({:.1f},{:.1f},{:.1f}), tracking {} total",
                   attacker_position.x, attacker_position.y, attacker_position.z, damage_sources.size());
  }
  // While the cooldown runs, further hits still update the sources above but do not restart the
  // flinch.
  if (flinch_cooldown_sec <= 0.0f) {
    flinch_timer_sec = 0.22f;
    flinch_cooldown_sec = 0.5f;
    aim_jitter_refresh_timer = 0.0f;
    VLOG_BOT_EVENT(kPerception, "[BOT] Flinch triggered — hit registered");
  }
  // Being hit ends the lingering on a downed target. Otherwise `effective_aim_source` would keep
  // returning the kill spot ahead of the direction of the new damage.
  if (kill_confirm_timer_sec > 0.0f) {
    kill_confirm_timer_sec = 0.0f;
    kill_confirm_pos.reset();
  }
}

void BotBrain::forget_old_memories() {
  const u64 now = tick;
  sightings.erase_if(
      [now](PlayerId, const Sighting& s) { return age_of(now, s.tick_observed) >= kSightingMemoryTicks; });
  std::erase_if(damage_sources,
                [now](const DamageSource& d) { return age_of(now, d.tick_observed) > kDamageMemoryTicks; });
}

void BotBrain::perceive_enemies(const BotContext& ctx, std::optional<PlayerId>& candidate,
                                f32& candidate_score) {
  // After the swap, `previous_dead_` holds the dead of the last call and the other set is refilled
  // with those of this one. An enemy in the first set who is alive now has respawned.
  previous_dead_.swap(was_dead_last_tick);
  was_dead_last_tick.clear();
  const f32 sin_yaw = std::sin(ctx.yaw);
  const f32 cos_yaw = std::cos(ctx.yaw);
  for (const auto& [id, player] : ctx.remote_players) {
    if (player.team == Team::Spectator || player.team == ctx.own_team) continue;
    if (!player.is_alive) {
      // Forgetting a dead enemy means that it must be seen afresh after respawning before it can
      // be a candidate again.
      seen_enemies.erase(id);
      sightings.erase(id);
      was_dead_last_tick.insert(id);
      // A target that just went down is watched a moment longer before the aim moves on.
      if (target_id == id && had_los_to_target && los_lost_timer < 1.0f && kill_confirm_timer_sec <= 0.0f) {
        // Skill shortens the linger and the draw varies it by 15% either way: about 0.30 to 0.40 s
        // at skill 0, and 0.12 to 0.16 s at skill 1.
        kill_confirm_timer_sec = (0.35f - 0.21f * skill) * (0.85f + 0.3f * bot_rand(personality_seed + tick));
        // The remembered point is used because `get_target_pos` gives nothing for a dead player.
        kill_confirm_pos = last_known_target_pos;
        VLOG_BOT_EVENT(kStrategy, "[BOT] Kill confirm — lingering {:.2f}s on downed target {}",
                       kill_confirm_timer_sec, id.to_string());
      }
      continue;
    }
    // `choose_target` reads this tick and lengthens the reaction to an enemy that respawned less
    // than 1.5 s ago.
    if (previous_dead_.contains(id)) respawn_observed_tick.insert_or_assign(id, tick);
    const Vec3 d = horizontal_unit(ctx.position, player.position);
    const f32 dot = sin_yaw * d.x + cos_yaw * d.z;
    const auto los_it = ctx.los_by_player.find(id);
    // A player with no entry in the map counts as out of sight.
    const bool los = los_it != ctx.los_by_player.end() && los_it->second;
    if (dot >= kFieldOfViewDot && los) {
      seen_enemies.insert(id);
      sightings.insert_or_assign(id, Sighting{player.position, tick, SightingSource::Visual});
    }
    // Being seen once is enough: an enemy that has since gone behind cover remains a candidate
    // until it dies.
    if (!seen_enemies.contains(id)) continue;
    // The lowest score wins. A visible current target at 20 m scores 20 and another enemy at 12 m
    // scores 42, so the target stays; if that other one has a clear line and faces the bot, it
    // drops to 17 and takes over.
    f32 score = distance(ctx.position, player.position);
    // Keeping a visible target is preferred; one that aims at the bot comes first.
    if (!(target_id == id && ctx.target_visible)) score += 30.0f;
    if (los && facing_dot_toward(player, ctx.position) >= 0.9f) score -= 25.0f;
    if (!candidate || score < candidate_score) {
      candidate = id;
      candidate_score = score;
    }
  }
}

void BotBrain::update_line_of_sight(const BotContext& ctx) {
  const bool visible = ctx.target_visible;
  if (visible) {
    // Sight has just been gained or regained. Taking the maximum imposes at least 0.25 s of
    // reaction without cutting short a longer delay already set for a new target.
    if (!had_los_to_target) {
      reaction_timer = std::max(reaction_timer, 0.25f);
      fire_pattern = FirePattern{};
      hesitation_timer_sec = 0.0f;
    }
    if (const auto p = get_target_pos(ctx.remote_players)) {
      last_known_target_pos = p;
      los_lost_timer = 0.0f;
    }
  } else if (last_known_target_pos) {
    // This holds only on the tick when sight is lost, since `had_los_to_target` is updated at the
    // end of the method.
    if (had_los_to_target && was_firing_last_tick) {
      hesitation_timer_sec = 0.16f;
      VLOG_BOT_EVENT(kPerception, "[BOT] Hesitation — target dropped LOS mid-fire");
    }
    los_lost_timer += kTickSeconds;
    // After 3 s out of sight the position is forgotten, which also stops this branch and its timer
    // until a new position is stored.
    if (los_lost_timer > 3.0f) last_known_target_pos.reset();
  }
  // This must come last: both branches above compare the present visibility with that of the
  // previous call.
  had_los_to_target = visible;
}

void BotBrain::track_target(const BotContext& ctx, bool new_target) {
  const std::optional<Vec3> p = get_target_pos(ctx.remote_players);
  if (p) {
    const bool still = last_target_sample_pos && distance(*last_target_sample_pos, *p) < 1.0f;
    target_stationary_timer = still ? target_stationary_timer + kTickSeconds : 0.0f;
    last_target_sample_pos = p;
  } else {
    target_stationary_timer = 0.0f;
    last_target_sample_pos.reset();
  }

  lead_error_refresh_timer -= kTickSeconds;
  if (lead_error_refresh_timer <= 0.0f) {
    // The error shrinks with skill, from 0.4 at skill 0 to 0.12 at skill 1. The vertical part is
    // 30% of that, and each axis draws with its own key so that they differ.
    const f32 amp = (1.0f - 0.7f * skill) * 0.4f;
    lead_error = {(bot_rand(tick + 300) - 0.5f) * 2.0f * amp,
                  (bot_rand(tick + 301) - 0.5f) * 2.0f * amp * 0.3f,
                  (bot_rand(tick + 302) - 0.5f) * 2.0f * amp};
    lead_error_refresh_timer = 0.28f;
  }

  vel_sample_timer -= kTickSeconds;
  if (vel_sample_timer <= 0.0f) {
    // A velocity needs two samples of the same target. Without the id check, a switch of target
    // would read the gap between two players as movement.
    if (p && last_sampled_target_id == target_id && last_sampled_target_pos) {
      // The divisor must match the sampling interval set below. A move of 0.4 m between samples
      // gives 5 m/s.
      const Vec3 v = (*p - *last_sampled_target_pos) / 0.08f;
      // A sudden change of the target's velocity leaves the aim behind for a moment.
      if (distance(v, target_velocity) > 3.5f) tracking_lag_timer = 0.18f;
      target_velocity = v;
    } else {
      target_velocity = Vec3(0.0f);
    }
    last_sampled_target_pos = p;
    last_sampled_target_id = target_id;
    vel_sample_timer = 0.08f;
  }
  // During a kill confirm the aim is still on the downed target, so a new target causes no
  // overshoot yet.
  if (new_target && kill_confirm_timer_sec <= 0.0f) trigger_aim_overshoot(ctx);
  tracking_lag_timer = count_down(tracking_lag_timer);
  overshoot_timer = count_down(overshoot_timer);
}

bool BotBrain::is_alert(const BotContext& ctx) const {
  // Sight, a remembered target position, any heard enemy or a relevant hit makes the bot alert. A
  // purely visual sighting of some other enemy does not do so by itself.
  if (target_in_sight(ctx) || last_known_target_pos) return true;
  for (const auto& [id, s] : sightings)
    if (s.source != SightingSource::Visual) return true;
  for (const DamageSource& d : damage_sources)
    if (damage_source_in_front(ctx, d) || age_of(tick, d.tick_observed) <= kRecentDamageTicks) return true;
  return false;
}

// ---- Positioning --------------------------------------------------------------------------------

bool BotBrain::threat_within(const BotContext& ctx, f32 radius) const {
  // Only sightings of the last 144 ticks, 0.75 s, count as a present threat, far fewer than are
  // remembered.
  for (const auto& [id, s] : sightings)
    if (age_of(tick, s.tick_observed) <= 144 && distance(ctx.position, s.pos) < radius) return true;
  for (const HeardSound& sound : ctx.heard_sounds) {
    // Sounds are read directly because they count for up to 1.5 s, longer than the sightings
    // above. The negated comparisons also reject a NaN age or distance.
    if (!(sound.age <= 1.5f) || !(distance(ctx.position, sound.position) < radius)) continue;
    const auto it = ctx.remote_players.find(sound.player);
    if (it == ctx.remote_players.end()) continue;
    if (it->second.team != Team::Spectator && it->second.team != ctx.own_team) return true;
  }
  return false;
}

std::optional<Vec3> BotBrain::get_target_pos(const RemotePlayers& remote_players) const {
  if (!target_id) return std::nullopt;
  const auto it = remote_players.find(*target_id);
  if (it == remote_players.end() || !it->second.is_alive) return std::nullopt;
  // The result is already at aim height, and so is `last_known_target_pos`, which is copied from
  // it. That is why `effective_aim_source` raises hit and sound positions to eye height but not
  // these.
  return aim_point_of(it->second, aim_height_offset);
}

std::optional<AimPoint> BotBrain::effective_aim_source(const BotContext& ctx) const {
  // The sources are tried in order of priority and the first that applies is returned, so moving a
  // block changes what the bot looks at.
  if (kill_confirm_timer_sec > 0.0f && kill_confirm_pos)
    return AimPoint{*kill_confirm_pos, AimSource::KillConfirm};
  const std::optional<Vec3> target = get_target_pos(ctx.remote_players);
  if (target && ctx.target_visible) return AimPoint{*target, AimSource::VisibleTarget};

  // The list is searched by tick because a refreshed source keeps its old place, so the last entry
  // need not be the latest hit.
  const DamageSource* recent = nullptr;
  for (const DamageSource& d : damage_sources)
    if (age_of(tick, d.tick_observed) <= kRecentDamageTicks &&
        (recent == nullptr || d.tick_observed >= recent->tick_observed))
      recent = &d;
  if (recent != nullptr) return AimPoint{eye_raised(recent->pos), AimSource::DamageDirection};

  // The lost target is led along its last velocity for at most 0.2 s. At 5 m/s the point runs 1 m
  // ahead and then stays there.
  if (los_lost_timer < 3.0f && last_known_target_pos)
    return AimPoint{*last_known_target_pos + target_velocity * std::min(los_lost_timer, 0.2f),
                    AimSource::TrackedTarget};

  const Sighting* heard = nullptr;
  for (const auto& [id, s] : sightings)
    if (s.source != SightingSource::Visual && (heard == nullptr || s.tick_observed > heard->tick_observed))
      heard = &s;
  if (heard != nullptr) return AimPoint{eye_raised(heard->pos), AimSource::HeardSound};

  // Hits too old for the recent check above still draw the eye if they came from ahead, but rank
  // below a heard enemy.
  const DamageSource* ahead = nullptr;
  for (const DamageSource& d : damage_sources)
    if (damage_source_in_front(ctx, d) && (ahead == nullptr || d.tick_observed > ahead->tick_observed))
      ahead = &d;
  if (ahead != nullptr) return AimPoint{eye_raised(ahead->pos), AimSource::DamageDirection};

  // An opening: a probe reaching well past both its neighbours, toward the front rather than behind.
  const Vec3 facing = facing_of(ctx.yaw);
  f32 best_score = 0.0f;
  std::optional<Vec3> opening;
  for (usize k = 0; k < kProbeCount; ++k) {
    const auto dk = ctx.wall_probes[k];
    if (!dk || !(*dk >= 6.0f)) continue;
    // Adding `kProbeCount` before subtracting keeps the unsigned index from wrapping below zero at
    // k = 0. A neighbour without a reading counts as open to the full 10 m, which makes a gap
    // harder to find.
    const f32 before = ctx.wall_probes[(k + kProbeCount - 1) % kProbeCount].value_or(kProbeReach);
    const f32 after = ctx.wall_probes[(k + 1) % kProbeCount].value_or(kProbeReach);
    // A probe of 9 m between neighbours of 4 m and 5 m has a gap of 4.5, enough to pass. It scores
    // 4.5 straight ahead but 2.25 at a right angle to the facing.
    const f32 gap = *dk - 0.5f * (before + after);
    if (gap < 3.5f) continue;
    const Vec3 dir = probe_direction(ctx.yaw, k);
    const f32 h = dot_xz(facing, dir);
    if (h < -0.37f) continue;
    const f32 score = (0.5f * std::max(h, 0.0f) + 0.5f) * gap;
    if (score > best_score) {
      best_score = score;
      // The point lies 6 m out, which the minimum reach tested above keeps within the measured
      // distance.
      opening = eye_raised(ctx.position + dir * 6.0f);
    }
  }
  if (opening) return AimPoint{*opening, AimSource::Opening};

  // The flow must be longer than 0.2, which also keeps the division below away from zero.
  if (length_squared(smoothed_flow_direction) > 0.04f) {
    const Vec3 ahead_dir = smoothed_flow_direction / std::sqrt(length_squared(smoothed_flow_direction));
    return AimPoint{eye_raised(ctx.position + ahead_dir * 10.0f), AimSource::PathAhead};
  }
  if (const auto watch = best_perpendicular_watch(ctx)) return AimPoint{*watch, AimSource::Watch};
  if (const auto b = entrance_hold_bearing(ctx))
    return AimPoint{
        {ctx.position.x + 10.0f * std::sin(*b), ctx.position.y + 1.5f, ctx.position.z + 10.0f * std::cos(*b)},
        AimSource::Watch};
  // A living target out of sight is used only when nothing above offered a point.
  if (target) return AimPoint{*target, AimSource::TrackedTarget};
  return std::nullopt;
}

std::optional<f32> BotBrain::entrance_hold_bearing(const BotContext& ctx) const {
  // The reference is where enemies are most likely to come from, tried from the most specific clue
  // to the least. The bot's own facing closes the chain, so there is always one to compare with.
  std::optional<Vec3> reference = toward_if_apart(ctx.position, last_known_target_pos);
  if (!reference && ctx.enemy_path_direction) {
    const Vec3 e = *ctx.enemy_path_direction;
    const f32 len = std::sqrt(e.x * e.x + e.z * e.z);
    if (len > 0.1f) reference = Vec3(e.x / len, 0.0f, e.z / len);
  }
  if (!reference) reference = toward_if_apart(ctx.position, enemy_centroid);
  if (!reference) reference = toward_if_apart(ctx.position, ctx.goal_position);
  if (!reference) reference = facing_of(ctx.yaw);

  std::optional<Vec3> chosen;
  f32 best = 0.0f;
  for (usize k = 0; k < kProbeCount; ++k) {
    const auto d = ctx.wall_probes[k];
    // Directions blocked within 5 m are skipped, while a probe without a reading passes as open.
    if (d && !(*d > 5.0f)) continue;
    const Vec3 dir = probe_direction(ctx.yaw, k);
    const f32 score = dot_xz(*reference, dir);
    // The first open probe is taken whatever its score, because every open direction may point
    // away from the reference and score below zero.
    if (!chosen || score > best) {
      chosen = dir;
      best = score;
    }
  }
  // A zero direction has no bearing, yet `atan2` would return 0 for it, which looks like a real
  // one.
  if (!chosen || (std::abs(chosen->x) < 1e-6f && std::abs(chosen->z) < 1e-6f)) return std::nullopt;
  return std::atan2(chosen->x, chosen->z);
}

std::optional<Vec3> best_perpendicular_watch(const BotContext& ctx) {
  const auto front = ctx.wall_probes[0];
  // Sideways watching applies only when a wall stands within 4 m ahead; a missing front reading
  // means none is known.
  if (!front || !(*front <= 4.0f)) return std::nullopt;
  const f32 l = probe_or_open(ctx, 4);
  const f32 r = probe_or_open(ctx, 12);
  // These are the directions of probes 4 and 12, a quarter turn to each side, written out
  // directly.
  const Vec3 side4{-std::cos(ctx.yaw), 0.0f, std::sin(ctx.yaw)};
  const Vec3 side12{std::cos(ctx.yaw), 0.0f, -std::sin(ctx.yaw)};
  std::optional<Vec3> side;
  if (l >= 7.0f && r >= 7.0f) {
    // Two open sides within 1 m of each other give no clear preference, so the choice is left to
    // the caller's next source.
    if (std::abs(l - r) < 1.0f) return std::nullopt;
    side = l > r ? side4 : side12;
  } else if (l >= 7.0f) {
    side = side4;
  } else if (r >= 7.0f) {
    side = side12;
  }
  if (!side) return std::nullopt;
  return eye_raised(ctx.position + *side * 6.0f);
}

std::optional<f32> BotBrain::hold_anchor_bearing(const BotContext& ctx) const {
  // Within 8 m of the goal the bot faces the enemy's path directly, without asking the wall
  // probes. Elsewhere, or if that direction has no horizontal part, it takes the best open
  // bearing.
  if (ctx.goal_position && distance(ctx.position, *ctx.goal_position) < 8.0f && ctx.enemy_path_direction) {
    const Vec3 e = *ctx.enemy_path_direction;
    if (std::abs(e.x) >= 1e-6f || std::abs(e.z) >= 1e-6f) return std::atan2(e.x, e.z);
  }
  return entrance_hold_bearing(ctx);
}

Vec3 BotBrain::grenade_point(const BotContext& ctx, Vec3 p, u8 slot) const {
  Vec3 point = p;
  switch (slot) {
    case kSlotFlashbang:
      point = p + Vec3(0.0f, 2.5f, 0.0f);  // bursts above the corner
      break;
    case kSlotSmoke:
      point = {(ctx.position.x + p.x) * 0.5f, p.y, (ctx.position.z + p.z) * 0.5f};  // between bot and threat
      break;
    case kSlotHe:
      // The explosive goes for the middle of the enemies when that is known, rather than for the
      // aim point.
      point = (enemy_centroid ? *enemy_centroid : p) - Vec3(0.0f, 0.5f, 0.0f);
      break;
    case kSlotMolotov:
      point = p - Vec3(0.0f, 1.0f, 0.0f);
      break;
    default:
      break;
  }
  // The offset applies to every slot, including those that leave the point unchanged.
  return point + grenade_target_offset;
}

PlayerInput BotBrain::action_throw_grenade(const BotContext& ctx, u8 slot) {
  std::optional<Vec3> target;
  bool short_throw = false;
  // The throw begins even without an aim source. The point found here serves the log line; the
  // phase set below carries the slot and a count, not the target.
  if (const auto source = effective_aim_source(ctx)) {
    target = grenade_point(ctx, source->point, slot);
    short_throw = distance(ctx.position, *target) < 15.0f;
  }
  VLOG_BOT_EVENT(kStrategy, "[BOT] Starting grenade throw: slot={} target={} short={}", slot,
                 vec3_debug(target), short_throw);
  grenade_phase = grenade_phase::Switching{slot, 42};
  PlayerInput input;
  input.weapon_slot = slot;
  return input;
}

}  // namespace varlen::client::bot
