// What the bot decides: what to buy, whom to target, and which action to pursue, by utility
// scores over distances, timers, health and the round, with a bonus for keeping the current
// action and now and then the second-best choice.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <ratio>

#include <fmt/format.h>

#include "bot/bot_brain/brain_support.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"

namespace varlen::client::bot {

using namespace brain;

namespace strategy_detail {

constexpr f32 kNoDistance = std::numeric_limits<f32>::max();
constexpr u64 kGrenadeGapTicks = 5760;     // 30 s between grenades
constexpr u64 kGrenadeBonusTicks = 11520;  // 60 s

// The ramp of the scores: 0 below e0, 1 above e1 (or falling when e1 < e0), smooth between.
f32 smoothstep(f32 e0, f32 e1, f32 x) {
  const f32 span = e1 - e0;
  if (std::abs(span) < 1e-6f) return 1.0f;
  const f32 t = std::clamp((x - e0) / span, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

struct Ranges {
  f32 effective, max;
};
Ranges ranges_of(u8 gun_type) {
  switch (gun_type) {
    case 1:  // Pistol
    case 2:  // BigPistol
      return {20.0f, 35.0f};
    case 3:  // SMG
      return {14.0f, 25.0f};
    case 4:  // Shotgun
      return {8.0f, 14.0f};
    case 6:  // Sniper
      return {60.0f, 80.0f};
    default:  // Rifle, and no gun in hand
      return {30.0f, 50.0f};
  }
}

// Highest first; equal scores keep their order, and a score that compares with nothing (NaN)
// moves ahead of nothing.
void sort_scores(ActionScores& list) {
  for (usize i = 1; i < list.size(); ++i)
    for (usize j = i; j > 0 && list[j].score > list[j - 1].score; --j) std::swap(list[j], list[j - 1]);
}

}  // namespace strategy_detail

using namespace strategy_detail;

// ---- Buying -------------------------------------------------------------------------------------

void BotBrain::plan_purchases(const BotContext& ctx) {
  buy_planned = true;
  buy_queue.clear();
  u32 money = ctx.money;
  const u64 s = personality_seed;
  if (!ctx.has_primary) {
    const f32 r = bot_rand(s + tick + 313);
    std::optional<u8> weapon;
    if (r < 0.8f && money >= 5250 && bot_rand(s + 71) < 0.25f) {
      weapon = kBuySniper;
    } else if (money >= 3000) {
      weapon = kBuyRifle;
    } else if (money >= 1250) {
      const f32 q = bot_rand(s + 137);
      if (r < 0.4f) {
        weapon = q < 0.4f ? kBuyShotgun : kBuySmg;
      } else if (r < 0.67f) {
        weapon = q < 0.4f ? kBuySmg : kBuyShotgun;
      } else {
        return;  // saving: nothing at all this life, grenades included
      }
    } else if (r < 0.5f && money >= 700 && !ctx.has_big_pistol) {
      weapon = kBuyBigPistol;
    }
    if (weapon) {
      buy_queue.push_back(*weapon);
      money -= buy_slot_price(*weapon);
    }
  }
  const std::array<std::pair<u8, bool>, 4> grenades = {{{kBuyFlashbang, ctx.has_flashbang},
                                                        {kBuySmoke, ctx.has_smoke},
                                                        {kBuyMolotov, ctx.has_molotov},
                                                        {kBuyHe, ctx.has_he}}};
  for (u64 k = 0; k < 4; ++k) {
    const auto [slot, owned] = grenades[(s + k) % 4];
    if (owned || buy_slot_price(slot) > money) continue;
    buy_queue.push_back(slot);
    money -= buy_slot_price(slot);
  }
}

// ---- Targets ------------------------------------------------------------------------------------

game::log::GateClock::time_point BotBrain::event_line_time() const {
  const std::chrono::duration<u64, std::ratio<1, game::kTicksPerSecond>> since_start(tick);
  return game::log::GateClock::time_point(
      std::chrono::duration_cast<game::log::GateClock::duration>(since_start));
}

void BotBrain::log_status(const BotContext& ctx) {
  if (!game::log::enabled(game::log::Level::Info, kStrategy)) return;
  std::string aim;
  if (const auto* target = alive_player(ctx, target_id)) {
    const Vec3 p = aim_point_of(*target, aim_height_offset);
    aim = fmt::format(" tgt=({:.1f},{:.1f},{:.1f}) t_yaw={:.2f} m_yaw={:.2f} los={}", p.x, p.y, p.z,
                      std::atan2(p.x - ctx.position.x, p.z - ctx.position.z), ctx.yaw, ctx.target_visible);
  }
  std::string status = fmt::format("team={} pos=({:.1f},{:.1f},{:.1f}) target={} state={} stuck={}{}",
                                   game::team_name(ctx.own_team), ctx.position.x, ctx.position.y, ctx.position.z,
                                   player_debug(target_id), bot_action_name(current_action), stuck_count, aim);
  // A bot that neither moved nor changed its mind since the last line (dead, frozen, holding an
  // angle) has nothing to report.
  if (status == last_status_) return;
  // Its own gate's window apart, as the event lines are: a host's bot writes into the host's log.
  u32 held = 0;
  if (!event_lines_.gate.pass("[BOT] status", event_line_time(), held)) return;
  game::log::write(game::log::Level::Info, kStrategy,
                   fmt::format("[BOT] tick={} {}", tick, status) + game::log::held_back_note(held));
  last_status_ = std::move(status);
}

bool BotBrain::choose_target(const BotContext& ctx, std::optional<PlayerId> candidate, f32 score) {
  if (!candidate) {
    target_id.reset();
    return false;
  }
  if (candidate == target_id) return false;
  const Vec3 at = ctx.remote_players.at(*candidate).position;
  // Turning round to a new enemy takes longer; one already noticed is quicker.
  const f32 bearing = std::atan2(at.x - ctx.position.x, at.z - ctx.position.z);
  f32 surprise = 0.0f;
  if (std::abs(wrap_angle(bearing - ctx.yaw)) > kPi / 2.0f) {
    surprise = 0.1f;
  } else if (sightings.contains(*candidate)) {
    surprise = -0.08f;
  }
  f32 respawn = 0.0f;
  if (const u64* seen_at = respawn_observed_tick.find(*candidate)) {
    const u64 since = saturating_sub(tick, *seen_at);
    respawn_observed_tick.erase(*candidate);
    if (static_cast<f32>(since) / kTickRate < 1.5f) respawn = 1.0f;
  }
  reaction_timer = reaction_base + surprise + respawn;
  last_known_target_pos.reset();
  los_lost_timer = 0.0f;
  target_stationary_timer = 0.0f;
  fire_pattern = FirePattern{};
  VLOG_BOT_EVENT(
      kStrategy,
      "[BOT] New target: player {} at score {:.1f}, reaction={:.2f}s (surprise={:+.2f} respawn={:+.2f})",
      candidate->to_string(), score, reaction_timer, surprise, respawn);
  target_id = candidate;
  return true;
}

// ---- Scoring ------------------------------------------------------------------------------------

namespace strategy_detail {

// What the scores read of the situation, taken once per scoring.
struct ScoreInputs {
  bool target = false;
  bool visible = false;
  f32 target_distance = 0.0f;  // to its aim point; kNoDistance without a live target
  f32 enemies = 0.0f;          // alive, of the other team
  f32 health = 0.0f;           // 0 to 1
  bool mag_empty = false;      // of the gun in hand, when it has reserve ammo
  bool mag_low = false;        // half full or less
  f32 lateness = 0.0f;         // of the live round, 0 to 1
  f32 defuse_urgency = 0.0f;
  f32 objective_weight = 1.0f;  // raised in overtime
  i32 advantage = 0;            // alive teammates over alive enemies
  Ranges range{};
  bool grenade_allowed = false;
  f32 grenade_bonus = 0.0f;
  f32 sight_lost_for = 0.0f;  // seconds
  f32 alive_seconds = 0.0f;
  bool near_goal = false;

  // A grenade's score with the bonus of a long wait since the last throw.
  f32 with_bonus(f32 v) const { return v > 0.0f ? std::max(0.0f, v + grenade_bonus) : 0.0f; }
};

ScoreInputs score_inputs(const BotBrain& b, const BotContext& ctx, f32 target_distance) {
  ScoreInputs in;
  in.target = b.target_id.has_value();
  in.visible = ctx.target_visible;
  in.target_distance = target_distance;
  for (const auto& [id, p] : ctx.remote_players)
    if (p.is_alive && p.team != Team::Spectator && p.team != ctx.own_team) in.enemies += 1.0f;
  in.health = ctx.health / 100.0f;
  if ((ctx.slot_key == kSlotPrimary || ctx.slot_key == kSlotPistol) && ctx.reserve_ammo > 0) {
    in.mag_empty = ctx.mag_ammo == 0;
    in.mag_low = 2 * u64{ctx.mag_ammo} <= u64{ctx.magazine_size};
  }
  in.lateness = ctx.round_live ? std::clamp(1.0f - ctx.phase_timer / 100.0f, 0.0f, 1.0f) : 0.0f;
  in.defuse_urgency = ctx.bomb_planted ? std::clamp(1.0f - ctx.bomb_timer / 35.0f, 0.0f, 1.0f) : 0.0f;
  in.objective_weight = ctx.overtime ? 1.3f : 1.0f;
  in.advantage = ctx.alive_teammates - ctx.alive_enemies;
  in.range = ranges_of(ctx.gun_type);
  in.grenade_allowed =
      (!ctx.wall_probes[0] || *ctx.wall_probes[0] >= 3.5f) &&
      (!b.last_grenade_tick || saturating_sub(b.tick, *b.last_grenade_tick) >= kGrenadeGapTicks);
  in.grenade_bonus =
      !b.last_grenade_tick || saturating_sub(b.tick, *b.last_grenade_tick) >= kGrenadeBonusTicks ? 0.1f
                                                                                                 : 0.0f;
  in.sight_lost_for = b.los_lost_timer;
  in.alive_seconds = static_cast<f32>(saturating_sub(b.tick, b.life_started_tick)) / kTickRate;
  in.near_goal = ctx.goal_position && distance(ctx.position, *ctx.goal_position) < 8.0f;
  return in;
}

// An action's score. The scorers follow, and `kScorers` lists them in the scores' order.
using Scorer = f32 (*)(const BotBrain&, const BotContext&, const ScoreInputs&);

f32 engage_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  if (!(in.target && in.visible && !ctx.is_reloading && (ctx.mag_ammo > 0 || ctx.has_primary))) return 0.0f;
  const f32 range_term =
      in.target_distance < in.range.effective
          ? 0.9f
          : 0.5f + 0.4f * (1.0f - smoothstep(in.range.effective, in.range.max, in.target_distance));
  return range_term + 2.0f * (1.0f - smoothstep(2.0f, 15.0f, in.target_distance));
}

f32 chase_score(const BotBrain& b, const BotContext&, const ScoreInputs& in) {
  if (!in.target) return 0.0f;
  return in.visible ? (in.target_distance >= in.range.max ? 0.45f : 0.0f)
                    : (b.last_known_target_pos ? 0.6f : 0.3f);
}

// Round a corner toward a target just lost.
f32 flash_score(const BotBrain& b, const BotContext& ctx, const ScoreInputs& in) {
  if (!(in.target && !in.visible && in.target_distance > 8.0f && ctx.has_flashbang && in.grenade_allowed &&
        in.sight_lost_for > 0.2f && in.sight_lost_for < 2.5f && b.last_known_target_pos))
    return 0.0f;
  return std::max(0.0f, 0.55f + 0.1f * b.aggression + in.grenade_bonus);
}

// Into a group in sight, or where a target was just lost.
f32 he_score(const BotBrain& b, const BotContext& ctx, const ScoreInputs& in) {
  if (!(in.target && ctx.has_he && in.grenade_allowed && in.target_distance > 8.0f)) return 0.0f;
  f32 v = 0.0f;
  if (in.visible) {
    v = 0.75f * (1.0f - smoothstep(20.0f, 30.0f, in.target_distance)) * smoothstep(1.5f, 2.5f, in.enemies);
  } else if (b.last_known_target_pos) {
    v = 0.5f * (1.0f - smoothstep(18.0f, 26.0f, in.target_distance)) *
        smoothstep(0.0f, 0.35f, in.sight_lost_for) * (1.0f - smoothstep(1.5f, 2.5f, in.sight_lost_for));
  }
  return in.with_bonus(v);
}

// Onto a target that has stood still a while, or where one was just lost.
f32 molotov_score(const BotBrain& b, const BotContext& ctx, const ScoreInputs& in) {
  if (!(in.target && ctx.has_molotov && in.grenade_allowed && in.target_distance > 6.0f)) return 0.0f;
  const f32 ts = b.target_stationary_timer;
  f32 v = 0.0f;
  if (in.visible) {
    v = (1.0f - smoothstep(24.0f, 34.0f, in.target_distance)) * smoothstep(3.0f, 6.0f, ts) *
        (0.65f + 0.15f * smoothstep(4.0f, 8.0f, ts));
  } else if (b.last_known_target_pos) {
    v = 0.5f * (1.0f - smoothstep(15.0f, 22.0f, in.target_distance)) *
        smoothstep(0.0f, 0.35f, in.sight_lost_for) * (1.0f - smoothstep(1.0f, 2.0f, in.sight_lost_for));
  }
  return in.with_bonus(v);
}

// Cover when hurt at a middle distance, or against a group far off.
f32 smoke_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  if (!(in.target && ctx.has_smoke && in.grenade_allowed)) return 0.0f;
  const f32 v =
      in.visible
          ? std::max(
                0.7f * smoothstep(0.5f, 0.2f, in.health) * smoothstep(8.0f, 16.0f, in.target_distance),
                0.55f * smoothstep(1.5f, 2.5f, in.enemies) * smoothstep(18.0f, 28.0f, in.target_distance))
          : 0.0f;
  return in.with_bonus(v);
}

f32 retreat_score(const BotBrain& b, const BotContext&, const ScoreInputs& in) {
  f32 r = 0.8f * smoothstep(0.55f, 0.2f, in.health);
  if (in.enemies >= 2.0f) r += 0.35f * smoothstep(0.7f, 0.35f, in.health);
  return (1.0f - 0.4f * b.aggression) * std::min(r, 0.85f);
}

f32 reload_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  if (ctx.is_reloading || !(in.mag_empty || in.mag_low)) return 0.0f;
  if (in.mag_empty) return 1.3f;
  const f32 fill = static_cast<f32>(ctx.mag_ammo) / static_cast<f32>(std::max(ctx.magazine_size, 1u));
  const f32 f = in.visible ? 0.45f + 0.35f * smoothstep(10.0f, 25.0f, in.target_distance) : 0.45f + 0.35f;
  return (0.55f + 0.45f * smoothstep(0.6f, 0.05f, fill)) * f;
}

// How near the planted bomb is, 0 from 15 m out to 1 within 6 m.
f32 planted_bomb_nearness(const BotContext& ctx) {
  return smoothstep(15.0f, 6.0f, distance(ctx.position, ctx.bomb_position));
}

// The pull toward holding still and watching: a target just lost, a threat heard or felt, a long
// wander, a life just begun.
f32 watch_pull(const BotBrain& b, const BotContext& ctx, const ScoreInputs& in) {
  f32 h = 0.0f;
  if (in.target && !in.visible && in.sight_lost_for > 0.0f && in.sight_lost_for < 1.5f)
    h = std::max(0.0f, 0.5f * smoothstep(35.0f, 15.0f, in.target_distance));
  if (!in.visible) {
    for (const auto& [id, s] : b.sightings)
      if (s.source != SightingSource::Visual) h = std::max(h, 0.55f);
    for (const DamageSource& src : b.damage_sources)
      if (damage_source_in_front(ctx, src) || age_of(b.tick, src.tick_observed) <= 288)
        h = std::max(h, 0.42f);
  }
  if (!in.target && b.wander_saturation_sec >= 4.0f &&
      smoothstep(4.0f, 10.0f, b.wander_saturation_sec) > bot_rand(b.personality_seed + b.tick + 42))
    h = std::max(h, 0.38f);
  if (in.alive_seconds < 1.5f && !in.visible) h = std::max(h, 0.45f);
  return h;
}

// A spot walled on one side only (or all round) is a poor place to hold.
bool walled_on_one_side(const BotContext& ctx) {
  std::array<bool, kProbeCount> blocked{};
  bool any = false;
  for (usize k = 0; k < kProbeCount; ++k) {
    blocked[k] = ctx.wall_probes[k] && *ctx.wall_probes[k] <= 5.0f;
    any = any || blocked[k];
  }
  if (!any) return false;
  usize runs = 0;
  for (usize k = 0; k < kProbeCount; ++k) runs += blocked[k] && !blocked[(k + 1) % kProbeCount] ? 1 : 0;
  return runs <= 1;
}

f32 hold_angle_score(const BotBrain& b, const BotContext& ctx, const ScoreInputs& in) {
  f32 hold = (1.0f - 0.3f * b.aggression) * watch_pull(b, ctx, in);
  // In a live round, away from the goal, with no bomb to carry or guard: keep moving.
  if (!ctx.has_bomb && !ctx.bomb_planted && ctx.round_live && in.alive_seconds >= 1.5f && !in.near_goal)
    hold *= 0.7f;
  // Guard the planted bomb from near it; from afar, go to it.
  if (ctx.on_bomb_team && ctx.bomb_planted && ctx.round_live) {
    const f32 y = planted_bomb_nearness(ctx);
    hold += 0.5f * y;
    if (!in.target && !(y >= 0.5f)) hold = 0.0f;
  }
  // Late in the round and ahead, the defenders wait.
  const f32 hold_with_advantage =
      ctx.round_live && !ctx.on_bomb_team && !ctx.bomb_planted && in.advantage > 0 ? hold + 0.4f : hold;
  f32 hold_angle = in.lateness > 0.7f ? hold_with_advantage : hold;
  if (!in.target && in.near_goal && !ctx.has_bomb && ctx.round_live) hold_angle += 0.5f;
  if (!in.near_goal && !ctx.in_bomb_zone && walled_on_one_side(ctx)) hold_angle *= 0.35f;
  return hold_angle;
}

// The counterpart of holding: the same situations, the other way.
f32 wander_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  f32 w = in.target ? 0.05f : 0.3f;
  if (!ctx.has_bomb && !ctx.bomb_planted && ctx.round_live && in.alive_seconds >= 1.5f && !in.near_goal)
    w = in.target ? 0.05f : 0.5f;
  if (ctx.on_bomb_team && ctx.bomb_planted && ctx.round_live && !in.target)
    w = planted_bomb_nearness(ctx) >= 0.5f ? std::min(w, 0.1f) : std::max(w, 0.7f);
  if (!in.target && in.near_goal && !ctx.has_bomb && ctx.round_live) w = std::min(w, 0.1f);
  return w;
}

f32 plant_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  if (!(ctx.round_live && ctx.has_bomb && !ctx.bomb_planted && !ctx.bomb_zone_points.empty())) return 0.0f;
  return std::clamp(-0.1f * static_cast<f32>(in.advantage), -0.2f, 0.2f) +
         (ctx.in_bomb_zone ? in.lateness * in.objective_weight + 2.5f
                           : 0.8f * in.lateness * in.objective_weight + 2.0f);
}

f32 defuse_score(const BotBrain&, const BotContext& ctx, const ScoreInputs& in) {
  if (!(ctx.round_live && ctx.bomb_planted && !ctx.has_bomb && ctx.planted_by_team &&
        *ctx.planted_by_team != ctx.own_team))
    return 0.0f;
  return in.defuse_urgency * in.objective_weight +
         (distance(ctx.position, ctx.bomb_position) < 2.0f ? 2.6f : 1.5f);
}

f32 pick_up_bomb_score(const BotBrain&, const BotContext& ctx, const ScoreInputs&) {
  return ctx.round_live && ctx.bomb_dropped && !ctx.has_bomb && !ctx.bomb_planted ? 2.4f : 0.0f;
}

constexpr std::array<std::pair<BotAction, Scorer>, kScoredActionCount> kScorers = {{
    {BotAction::Engage, &engage_score},
    {BotAction::Chase, &chase_score},
    {BotAction::ThrowFlash, &flash_score},
    {BotAction::ThrowHE, &he_score},
    {BotAction::ThrowMolotov, &molotov_score},
    {BotAction::ThrowSmoke, &smoke_score},
    {BotAction::Retreat, &retreat_score},
    {BotAction::Reload, &reload_score},
    {BotAction::HoldAngle, &hold_angle_score},
    {BotAction::Wander, &wander_score},
    {BotAction::Plant, &plant_score},
    {BotAction::Defuse, &defuse_score},
    {BotAction::PickUpBomb, &pick_up_bomb_score},
}};

}  // namespace strategy_detail

f32 BotBrain::target_distance_for_scores(const BotContext& ctx) const {
  const auto* target_player = alive_player(ctx, target_id);
  return target_player ? distance(ctx.position, aim_point_of(*target_player, aim_height_offset))
                       : kNoDistance;
}

ActionScores BotBrain::score_actions(const BotContext& ctx) const {
  const ScoreInputs in = score_inputs(*this, ctx, target_distance_for_scores(ctx));
  ActionScores list{};
  for (usize i = 0; i < kScorers.size(); ++i)
    list[i] = {kScorers[i].first, kScorers[i].second(*this, ctx, in)};
  // The action in progress keeps a lead, unless it has all but nothing for it.
  for (ScoredAction& s : list) {
    if (s.action == current_action && s.score > 0.05f) {
      s.score += 0.15f;
      break;
    }
  }
  return list;
}

BotAction BotBrain::evaluate_actions(const BotContext& ctx) const {
  if (ctx.hazard_flee) return BotAction::FleeHazard;
  ActionScores list = score_actions(ctx);
  sort_scores(list);

  // The key has no seed: every bot draws alike on a tick.
  if (list[1].score > 0.1f && bot_rand(tick + 99) < 0.1f) {
    VLOG_BOT_EVENT(kStrategy, "[BOT] Suboptimal pick: {} ({:.2f}) instead of {} ({:.2f})",
                   bot_action_name(list[1].action), list[1].score, bot_action_name(list[0].action),
                   list[0].score);
    return list[1].action;
  }
  u32 held = 0;
  if (tick % game::kTicksPerSecond == 0 && game::log::enabled(game::log::Level::Info, kStrategy) &&
      event_lines_.gate.pass("[BOT] report", event_line_time(), held)) {
    std::string scores;
    for (usize i = 0; i < 3; ++i)
      scores +=
          fmt::format("{}{}={:.2f}", i == 0 ? "" : ", ", bot_action_name(list[i].action), list[i].score);
    game::log::write(game::log::Level::Info, kStrategy,
                     fmt::format("[BOT] tick={} hp={:.0f} ammo={} target={} dist={:.1f} los={} scores=[{}]",
                                 tick, ctx.health, ctx.mag_ammo, player_debug(target_id),
                                 target_distance_for_scores(ctx), ctx.target_visible, scores) +
                         game::log::held_back_note(held));
  }
  return list[0].action;
}

// ---- Choosing -----------------------------------------------------------------------------------

void BotBrain::choose_action(const BotContext& ctx) {
  const BotAction current = current_action;
  const bool committed = (current == BotAction::Plant && ctx.in_bomb_zone) ||
                         (current == BotAction::Defuse && distance(ctx.position, ctx.bomb_position) < 2.0f);
  bool objective_changed = false;
  switch (current) {
    case BotAction::FleeHazard:
      objective_changed = !ctx.hazard_flee;
      break;
    case BotAction::Plant:
      objective_changed = !(ctx.has_bomb && !ctx.bomb_planted && ctx.round_live);
      break;
    case BotAction::Defuse:
      objective_changed = !ctx.bomb_planted || !ctx.round_live || ctx.planted_by_team == ctx.own_team;
      break;
    case BotAction::PickUpBomb:
      objective_changed = !ctx.bomb_dropped || ctx.has_bomb || ctx.bomb_planted || !ctx.round_live;
      break;
    default:
      objective_changed = ctx.hazard_flee;
      break;
  }
  bool rescore = objective_changed;
  if (!committed) {
    const bool opportunity =
        target_in_sight(ctx) &&
        (current == BotAction::Wander || current == BotAction::HoldAngle || current == BotAction::PickUpBomb);
    action_commitment_timer -= kTickSeconds;
    rescore = rescore || action_commitment_timer <= 0.0f || opportunity;
  }
  if (rescore) {
    const BotAction next = evaluate_actions(ctx);
    if (next != current) {
      VLOG_BOT_EVENT(kStrategy, "[BOT] Action: {} → {}", bot_action_name(current), bot_action_name(next));
      switch (next) {
        case BotAction::HoldAngle: {
          const f32 r = bot_rand(personality_seed + tick + 88);
          action_commitment_timer = 1.2f + 3.3f * r * r;
          break;
        }
        case BotAction::Plant:
          action_commitment_timer = 4.0f;
          break;
        case BotAction::Defuse:
          action_commitment_timer = 6.0f;
          break;
        case BotAction::PickUpBomb:
          action_commitment_timer = 3.0f;
          break;
        default:
          action_commitment_timer = 0.6f;
          break;
      }
      if (current == BotAction::HoldAngle) hold_anchor_yaw.reset();
      if (next == BotAction::HoldAngle) {
        hold_anchor_yaw = hold_anchor_bearing(ctx).value_or(ctx.yaw);
        hold_scan_refresh_timer = 0.0f;
        VLOG_BOT_EVENT(kStrategy, "[BOT] Entering HoldAngle — anchor yaw {:.2f} (arrival yaw {:.2f})",
                       *hold_anchor_yaw, ctx.yaw);
      }
      current_action = next;
    }
  }
  wander_saturation_sec = current_action == BotAction::Wander ? wander_saturation_sec + kTickSeconds : 0.0f;
}

}  // namespace varlen::client::bot
