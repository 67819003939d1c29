#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
#include "scenario/report_text.hpp"
#include "torvu-core/decimal_text.hpp"

namespace varlen::client {

namespace test_events_cpp {

using report_text::bump;
using report_text::keep;

constexpr f32 kBhopSpeed = 6.0f;
constexpr f32 kSpeedChangeFloor = 0.15f;
constexpr game::u64 kPathTraceEvery = 16;
constexpr f32 kPoseLineYawStep = 15.0f;
constexpr f32 kInPlaceRadius = 2.0f;
constexpr f32 kInPlaceTurnFloor = 0.15f;
constexpr f64 kSameInstantSeconds = 0.0001;
constexpr f32 kCaptureAlignDeg = 6.0f;
constexpr game::u64 kCaptureSettleTicks = 115;

// Replaced only by a strictly greater value, so a NaN never enters.
void raise(f32& kept, f32 value) {
  if (value > kept) kept = value;
}

std::string point(const glm::vec3& p) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z); }

f32 angle_between(f32 a, f32 b) { return std::fabs(wrap_degrees(a - b)); }

// Measurements arrive every tick or frame; they update figures and are neither printed (but for
// the lines their rules give) nor kept in `events`.
bool is_measurement(const TestEvent& e) {
  return std::holds_alternative<SpeedSample>(e) || std::holds_alternative<PositionSample>(e) ||
         std::holds_alternative<PoseObserved>(e) || std::holds_alternative<ReconcileSnapCount>(e) ||
         std::holds_alternative<ReconcileCorrection>(e) || std::holds_alternative<FrameTick>(e) ||
         std::holds_alternative<RagdollTravel>(e);
}

}  // namespace test_events_cpp

void TestInputPlayer::record_event(TestEvent event) {
  using namespace test_events_cpp;
  const bool bot = bot_brain.has_value();
  std::string line;
  const auto say = [&]<class... A>(fmt::format_string<A...> text, A&&... args) {
    line = fmt::format("[TICK:{}] ", current_tick) + fmt::format(text, std::forward<A>(args)...) + "\n";
  };
  if (const auto* e = std::get_if<DamageTaken>(&event)) {
    total_damage_taken += e->amount;
    if (e->collision) {
      player_collision_damage_taken += e->amount;
      say("Player collision damage: {:.1f} (total: {:.1f})", e->amount, player_collision_damage_taken);
    } else {
      say("Damage taken: {:.1f} (total: {:.1f})", e->amount, total_damage_taken);
    }
  } else if (const auto* hit = std::get_if<CollisionDamage>(&event)) {
    total_damage_taken += hit->amount;
    collision_damage_taken += hit->amount;
    say("Collision damage: {:.1f}", hit->amount);
  } else if (std::holds_alternative<KillScored>(event)) {
    bump(kills);
    say("Got kill!");
  } else if (std::holds_alternative<Died>(event)) {
    bump(deaths);
    say("Died!");
  } else if (std::holds_alternative<ConnectedToServer>(event)) {
    connected = true;
    say("Connected to server");
  } else if (const auto* speed = std::get_if<SpeedSample>(&event)) {
    const f32 s = speed->speed;
    if (is_grounded) {
      bump(jitter_sample_ticks);
      const f32 d = s - last_speed;
      if (std::fabs(d) > kSpeedChangeFloor) {
        const game::i8 sign = d > 0.0f ? 1 : -1;
        if (last_speed_delta_sign != 0 && last_speed_delta_sign != sign) bump(speed_jitter_reversals);
        last_speed_delta_sign = sign;
      }
    }
    last_speed = s;
    if (s > max_speed_observed) {
      max_speed_observed = s;
      if (s > kBhopSpeed) say("New max speed: {:.1f} (bhop bonus active)", s);
    }
  } else if (const auto* at = std::get_if<PositionSample>(&event)) {
    const glm::vec3 p = at->position;
    last_position = p;
    raise(max_height_observed, p.y);
    if (!initial_position) initial_position = p;
    raise(max_horizontal_distance_traveled, std::hypot(p.x - initial_position->x, p.z - initial_position->z));
    if (waypoint_cursor < waypoints.size()) {
      const Waypoint& g = waypoints[waypoint_cursor];
      if (glm::distance(p, g.pos) <= g.tolerance) {
        line = fmt::format(
            "[PATH] gate {} '{}' reached at tick {} pos=({:.2f},{:.2f},{:.2f}) (target ({:.2f},{:.2f},{:.2f}) tol "
            "{:.2f})\n",
            waypoint_cursor, g.label, current_tick, p.x, p.y, p.z, g.pos.x, g.pos.y, g.pos.z, g.tolerance);
        ++waypoint_cursor;
      }
    }
    if (!bot && !waypoints.empty() && current_tick % kPathTraceEvery == 0)
      keep(path_trace, std::pair{current_tick, p}, kMaxKeptEntries);
  } else if (const auto* sw = std::get_if<WeaponSwitched>(&event)) {
    keep(weapons_switched, std::pair{sw->type_name, sw->slot}, kMaxKeptEntries);
    say("Weapon switched to: {} (slot {})", sw->type_name, sw->slot);
  } else if (const auto* shot = std::get_if<ScreenshotCaptured>(&event)) {
    keep(screenshots_captured, shot->path, kMaxKeptEntries);
    say("Screenshot captured: {}", shot->path);
  } else if (const auto* started = std::get_if<RoundStarted>(&event)) {
    keep(rounds_started, started->round, kMaxKeptEntries);
    say("Round {} started", started->round);
  } else if (const auto* changed = std::get_if<RoundChanged>(&event)) {
    // The sign-on's round number: a round start as the handler reports it.
    keep(rounds_started, changed->round, kMaxKeptEntries);
    say("Round {} started", changed->round);
  } else if (const auto* result = std::get_if<MatchResult>(&event)) {
    if (result->reason.empty()) {
      match_completed = true;
      match_winner = result->winner;
      say("MATCH ENDED - {} wins! (Final: {} - {})", result->winner, result->red, result->blue);
    } else {
      last_round_end_winner = result->winner;
      last_round_end_reason = result->reason;
      last_round_end_scores = std::pair{result->red, result->blue};
      say("Round ended - {} wins via {} (Score: {} - {})", result->winner, result->reason, result->red,
          result->blue);
    }
  } else if (const auto* flash = std::get_if<Flashed>(&event)) {
    was_flashed = true;
    say("FLASHED! Intensity: {:.2f}", flash->intensity);
  } else if (const auto* assist = std::get_if<AssistScored>(&event)) {
    if (assist->share) {
      bump(assists);
      assist_score_credit += *assist->share;
      last_assist_share = *assist->share;
      say("ASSIST on player {} (share {:.2f})", assist->victim.value, *assist->share);
    } else {
      bump(flash_assists);
      say("FLASH ASSIST on player {}", assist->victim.value);
    }
  } else if (const auto* cooked = std::get_if<CookedGrenadeDropped>(&event)) {
    cooked_grenade_dropped_on_death = true;
    say("Cook grenade type {} dropped on death at {}", cooked->grenade_type, point(cooked->position));
  } else if (const auto* smoke = std::get_if<SmokeDeployed>(&event)) {
    smoke_deployed = true;
    smoke_deployed_max_y =
        smoke_deployed_max_y ? std::max(*smoke_deployed_max_y, smoke->position.y) : smoke->position.y;
    keep(smoke_positions, smoke->position, kMaxKeptEntries);
    say("Smoke deployed at {}", point(smoke->position));
  } else if (const auto* fire = std::get_if<FireZoneCreated>(&event)) {
    fire_zone_active = true;
    say("Fire zone created at {}", point(fire->position));
  } else if (const auto* tiles = std::get_if<FireTilesPlaced>(&event)) {
    fire_tile_count = tiles->count;
    fire_tile_y_spread = tiles->highest_y - tiles->lowest_y;
    say("Fire tiles placed: count={} y=[{:.2f}..{:.2f}] spread={:.2f}", tiles->count, tiles->lowest_y,
        tiles->highest_y, fire_tile_y_spread);
  } else if (const auto* burn = std::get_if<FireDamageTick>(&event)) {
    fire_damage_taken += burn->amount;
    say("Fire damage tick: {:.1f} (predicted total: {:.1f})", burn->amount, fire_damage_taken);
  } else if (const auto* bomb = std::get_if<BombEvent>(&event)) {
    if (bomb->planted_at) {
      bomb_planted = true;
      say("BOMB PLANTED at {}", point(*bomb->planted_at));
    } else {
      bomb_defused = true;
      say("BOMB DEFUSED!");
    }
  } else if (const auto* marker = std::get_if<SiteMarker>(&event)) {
    keep(site_markers, std::pair{marker->zone, marker->label}, kMaxKeptEntries);
    const glm::vec3 z = marker->zone, l = marker->label;
    say("SITE MARKER: zone=({:.1f},{:.1f},{:.1f}) label=({:.1f},{:.1f},{:.1f})", z.x, z.y, z.z, l.x, l.y, l.z);
  } else if (const auto* headshot = std::get_if<HeadshotKill>(&event)) {
    bump(headshot_kills);
    bump(kills);
    say("HEADSHOT KILL on player {}!", headshot->victim.value);
  } else if (const auto* money = std::get_if<MoneyChanged>(&event)) {
    if (!money_initialized) {
      money_start = money->before;
      money_initialized = true;
    }
    money_current = money->after;
    const game::i64 after = money->after;
    if (after > money->before) {
      money_increased = true;
      say("Money increased: ${} -> ${} (+${})", money->before, after, after - money->before);
    } else if (after < money->before) {
      say("Money decreased: ${} -> ${} (-${})", money->before, after, money->before - after);
    }
  } else if (const auto* feed = std::get_if<KillFeed>(&event)) {
    say("KILLFEED: Player {} killed {} with {}{}", feed->killer.value, feed->victim.value, feed->weapon,
        feed->headshot ? " (HEADSHOT)" : "");
  } else if (const auto* ff = std::get_if<FriendlyFireDamage>(&event)) {
    friendly_fire_dealt = true;
    say("Friendly fire damage: {:.1f} (reduced)", ff->amount);
  } else if (std::holds_alternative<EnvironmentalDeath>(event)) {
    died_from_environment = true;
    bump(deaths);
    say("ENVIRONMENTAL DEATH (fall/wall collision)");
  } else if (const auto* zoom = std::get_if<ZoomChanged>(&event)) {
    is_zoomed = zoom->zoomed;
    say("ZOOM {}", zoom->zoomed ? "ON" : "OFF");
  } else if (const auto* path = std::get_if<ViewmodelRenderPath>(&event)) {
    keep(viewmodel_render_path_samples, std::pair{path->label, path->render_path}, kMaxKeptEntries);
    say("Viewmodel render path sample: {} = {}", path->label, path->render_path);
  } else if (const auto* pose = std::get_if<PoseObserved>(&event)) {
    if (!bot) observe_pose(*pose);
  } else if (const auto* snaps = std::get_if<ReconcileSnapCount>(&event)) {
    final_reconcile_snap_count = snaps->count;
  } else if (const auto* correction = std::get_if<ReconcileCorrection>(&event)) {
    raise(max_reconcile_correction_m, correction->metres);
  } else if (const auto* frame = std::get_if<FrameTick>(&event)) {
    if (last_frame_instant && !bot)
      keep(frame_times, std::chrono::duration<f32>(frame->now - *last_frame_instant).count(), kMaxKeptEntries);
    last_frame_instant = frame->now;
  } else if (const auto* joined = std::get_if<RemoteJoined>(&event)) {
    bump(remote_joins);
    keep(remote_joined_names, joined->name, kMaxKeptEntries);
    say("Remote player joined: {} (id={})", game::log::escape(joined->name), joined->id.value);
  } else if (const auto* left = std::get_if<RemoteLeft>(&event)) {
    bump(remote_leaves);
    keep(remote_left_names, left->name, kMaxKeptEntries);
    say("Remote player left: {} (id={})", game::log::escape(left->name), left->id.value);
  } else if (const auto* tally = std::get_if<KickTally>(&event)) {
    if (tally->weight > 0) {
      kick_tally_halves_by_target[tally->target] = tally->weight;
      kick_tally_ever_nonzero = true;
    } else {
      kick_tally_halves_by_target.erase(tally->target);
    }
    say("Kick tally: target={} weight_halves={} (open tallies: {})", tally->target.value, tally->weight,
        kick_tally_halves_by_target.size());
  } else if (const auto* ban = std::get_if<BanAnnounced>(&event)) {
    keep(ban_announce_reasons, ban->reason, kMaxKeptEntries);
    say("Ban announce received: {} ({})", game::log::escape(ban->name), game::protocol::ban_reason_name(ban->reason));
  } else if (const auto* team = std::get_if<LocalTeamChanged>(&event)) {
    local_team = team->team;
    say("Local team changed to {}", game::team_name(team->team));
  } else if (const auto* sides = std::get_if<SidesSwapped>(&event)) {
    sides_swapped = sides->swapped;
    say("Sides swapped: sides_swapped={}", sides->swapped);
  } else if (const auto* ragdoll = std::get_if<RagdollSpawned>(&event)) {
    keep(ragdoll_spawns, std::pair{ragdoll->player, ragdoll->position}, kMaxKeptEntries);
    std::string at = "[";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) at += ", ";
      torvu::decimal_text::append_with_fraction(at, ragdoll->position[i]);
    }
    at += ']';
    say("Ragdoll spawned for player {} at {}", ragdoll->player.value, at);
  } else if (const auto* travel = std::get_if<RagdollTravel>(&event)) {
    raise(ragdoll_max_distance, travel->metres);
  } else if (const auto* flyby = std::get_if<Flyby>(&event)) {
    keep(flyby_events, std::tuple{flyby->tier, flyby->miss_m, flyby->path_clear}, kMaxKeptEntries);
    say("FLYBY {} miss={:.2f}m path_clear={}", flyby->tier, flyby->miss_m, flyby->path_clear);
  } else if (const auto* impact = std::get_if<SurfaceImpact>(&event)) {
    bump(surface_impacts_by_material[impact->material]);
    say("SURFACE_IMPACT material={}", impact->material);
  } else if (const auto* inventory = std::get_if<InventoryConfirmed>(&event)) {
    if (inventory->slot == "Offhand") {
      last_offhand_name = inventory->type_name;
      say("OFFHAND changed to: {}", inventory->type_name);
    } else if (inventory->slot == "Primary") {
      last_primary_name = inventory->type_name;
      say("PRIMARY slot changed to: {}", inventory->type_name);
    } else {
      pistol_slot_refilled = true;
      say("PISTOL slot refilled");
    }
  } else if (const auto* gun = std::get_if<GroundGunAppeared>(&event)) {
    keep(ground_guns_appeared, gun->type_name, kMaxKeptEntries);
    say("GROUND GUN appeared: {}", gun->type_name);
  } else if (const auto* gone = std::get_if<GroundGunGone>(&event)) {
    bump(ground_guns_gone);
    say("GROUND GUN gone: {}", gone->type_name);
  } else if (const auto* fired = std::get_if<ShotCommitted>(&event)) {
    if (fired->hand != 0) {
      bump(offhand_shots);
      keep(offhand_shot_weapon_ids, fired->weapon_id, kMaxKeptEntries);
    } else {
      bump(main_hand_shots);
    }
    say("SHOT committed: hand={} weapon_id={}", fired->hand != 0 ? "OFFHAND" : "MAIN", fired->weapon_id);
  } else if (const auto* reload = std::get_if<ReloadStarted>(&event)) {
    keep(reloads_started, reload->weapon, kMaxKeptEntries);
    say("RELOAD started: {}", reload->weapon);
  }
  if (!line.empty()) report_text::emit(line);
  if (!is_measurement(event)) keep(events, std::move(event), kMaxKeptEntries);
}

// ---- Remote poses ----

void TestInputPlayer::observe_pose(const PoseObserved& s) {
  using namespace test_events_cpp;
  std::vector<test_input::PoseSample>& series = remote_pose_series[s.player];
  const PitchBucket bucket = pitch_bucket(s.aim_pitch);
  const test_input::PoseSample sample{static_cast<u32>(current_tick), s.aim_pitch, s.body_yaw_deg, s.crouching,
                                      s.state};
  const test_input::PoseSample* before = series.empty() ? nullptr : &series.back();
  if (!before || before->is_crouching != s.crouching || pitch_bucket(before->aim_pitch) != bucket ||
      before->anim_state != s.state || std::fabs(s.body_yaw_deg - before->body_yaw_deg) > kPoseLineYawStep)
    report_text::emit(fmt::format(
        "[TICK:{}] POSE_OBSERVED pid={} crouch={} pitch={}({:+.2f}rad) body_yaw={:+.1f}deg aim_yaw={:+.1f}deg "
        "state={}\n",
        current_tick, s.player.value, s.crouching, pitch_bucket_name(bucket), s.aim_pitch, s.body_yaw_deg,
        s.aim_yaw_deg, animation_state_name(s.state)));
  // A full series keeps its last element current, so that the change test above stays true to
  // the latest sample.
  if (series.size() < kMaxKeptEntries)
    series.push_back(sample);
  else
    series.back() = sample;
  maybe_capture_pose(s.crouching, s.body_yaw_deg, s.aim_yaw_deg, s.aim_pitch);

  const auto [it, created] = remote_observations.try_emplace(s.player);
  RemoteObservation& obs = it->second;
  if (created) obs.first = obs.last = s.position;
  if (s.state == game::AnimationState::Reloading) obs.observed_reloading = true;
  raise(obs.max_drift, glm::distance(obs.first, s.position));
  if (obs.prev_body_yaw_deg && obs.prev_body_yaw_pos &&
      glm::distance(s.position, *obs.prev_body_yaw_pos) < kInPlaceRadius) {
    const f32 turn = angle_between(s.body_yaw_deg, *obs.prev_body_yaw_deg);
    if (turn > kInPlaceTurnFloor) obs.total_body_yaw_path_deg += turn;
  }
  if (!obs.first_body_yaw_deg) obs.first_body_yaw_deg = s.body_yaw_deg;
  obs.prev_body_yaw_deg = s.body_yaw_deg;
  obs.prev_body_yaw_pos = s.position;
  if (s.time) {
    if (obs.prev_sample_position && obs.prev_sample_instant) {
      const f64 dt =
          *s.time > *obs.prev_sample_instant ? std::chrono::duration<f64>(*s.time - *obs.prev_sample_instant).count()
                                             : 0.0;
      if (dt >= kSameInstantSeconds) {
        raise(obs.max_speed_between_samples_mps,
              static_cast<f32>(glm::distance(s.position, *obs.prev_sample_position) / dt));
        obs.prev_sample_position = s.position;
        obs.prev_sample_instant = *s.time;
      }
    } else {
      obs.prev_sample_position = s.position;
      obs.prev_sample_instant = *s.time;
    }
  }
  if (obs.prev_anim_state && *obs.prev_anim_state != s.state && obs.anim_state_flip_count != ~u32{0})
    ++obs.anim_state_flip_count;
  obs.prev_anim_state = s.state;
  obs.last = s.position;
}

void TestInputPlayer::maybe_capture_pose(bool crouching, f32 body_yaw_deg, f32 aim_yaw_deg, f32 aim_pitch) {
  using namespace test_events_cpp;
  if (pose_capture_expected.empty()) return;
  const f32 spread = angle_between(aim_yaw_deg, body_yaw_deg);
  const PitchBucket bucket = pitch_bucket(aim_pitch);
  if (!pose_capture_baseline) {
    if (bucket != PitchBucket::Level || crouching || !(spread <= kCaptureAlignDeg)) return;
    pose_capture_baseline = body_yaw_deg;
  } else if (spread > kCaptureAlignDeg) {
    pose_capture_match.reset();
    return;
  }
  const f32 off = wrap_degrees(body_yaw_deg - *pose_capture_baseline);
  std::optional<game::usize> candidate;
  for (game::usize i = 0; i < pose_capture_expected.size(); ++i) {
    const ExpectedPose& cell = pose_capture_expected[i];
    if (cell.crouch == crouching && cell.pitch == bucket && angle_between(off, cell.yaw_off_deg) <= cell.yaw_tol_deg &&
        !pose_capture_done.contains(cell.label)) {
      candidate = i;
      break;
    }
  }
  if (!candidate) {
    pose_capture_match.reset();
    return;
  }
  if (!pose_capture_match || pose_capture_match->first != *candidate) pose_capture_match = std::pair{*candidate, current_tick};
  if (current_tick - pose_capture_match->second < kCaptureSettleTicks) return;
  const std::string_view label = pose_capture_expected[*candidate].label;
  report_text::emit(fmt::format("[TICK:{}] POSE_CAPTURE {} (body_off={:+.1f}deg pitch={} crouch={} settled)\n",
                                current_tick, label, off, pitch_bucket_name(bucket), crouching));
  pose_capture_done.emplace(label);
  pose_capture_match.reset();
  request_screenshot = true;
  screenshot_label = std::string(label);
}

}  // namespace varlen::client
