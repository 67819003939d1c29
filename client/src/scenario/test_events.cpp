/*
 * Turns the events of a test run into figures on the `TestInputPlayer` record, printed report
 * lines and a list of kept events. `record_event` builds an `EventRules` for the event, lets
 * `std::visit` pick the overload for its type, prints the line that overload left behind and
 * stores the event unless it is a measurement. Pose samples go on to `observe_pose`, which keeps a
 * series and totals per remote player and passes the pose to `maybe_capture_pose`, where a pose
 * held long enough raises a screenshot request. The record's `current_tick` stamps the lines and
 * times the capture.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
#include "scenario/report_text.hpp"
#include "torvu-core/decimal_text.hpp"

namespace varlen::client {

namespace test_events_cpp {

constexpr f32 kPoseLineYawStep = 15.0f;
// Body turns are summed only between samples less than this far apart, which keeps turning while
// travelling out of the figure.
constexpr f32 kInPlaceRadius = 2.0f;
constexpr f32 kInPlaceTurnFloor = 0.15f;
// Samples closer in time than this yield no speed, since dividing a distance by almost zero
// seconds would give a huge value that the maximum then keeps for good.
constexpr f64 kSameInstantSeconds = 0.0001;
// Largest gap between aim yaw and body yaw at which a pose may set the baseline or count towards a
// capture.
constexpr f32 kCaptureAlignDeg = 6.0f;
constexpr game::u64 kCaptureSettleTicks = 115;

// Replaced only by a strictly greater value, so a NaN never enters.
void raise(f32& kept, f32 value) {
  if (value > kept) kept = value;
}

// Wrapping the difference first gives the shorter way round, from 0 to 180. For 350 and 10 the raw
// 340 wraps to -20, so the result is 20.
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

// The rule of each kind of event: what it changes in the record, and the line it prints if any.
struct TestInputPlayer::EventRules {
  static constexpr f32 kBhopSpeed = 6.0f;
  static constexpr f32 kSpeedChangeFloor = 0.15f;
  static constexpr game::u64 kPathTraceEvery = 16;

  // The rules write straight into the record through this reference, so an `EventRules` must not
  // outlive the player it was made for.
  TestInputPlayer& r;
  bool bot;  // a bot's run keeps no path trace, pose series or frame times
  // Still empty after the visit means that nothing is printed. A new object is made for each
  // event, so no text carries over from the one before.
  std::string line{};

  template <class... A>
  void say(fmt::format_string<A...> text, A&&... args) {
    // Replaces the line rather than adding to it, so a rule that called this twice would print
    // just the second text. The rules update the record first, so totals in the line already
    // include the current event.
    line = fmt::format("[TICK:{}] ", r.current_tick) + fmt::format(text, std::forward<A>(args)...) + "\n";
  }
  template <class T, class V>
  static void keep(std::vector<T>& list, V&& value) {
    // The single place where the lists of these rules get their limit; a rule that pushed to a
    // vector directly would escape it.
    report_text::keep(list, std::forward<V>(value), kMaxKeptEntries);
  }
  static void bump(u32& counter) { report_text::bump(counter); }
  static std::string point(const glm::vec3& p) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z); }

  // ---- The connection, the teams and who comes and goes ----

  void operator()(const ConnectedToServer&) {
    r.connected = true;
    say("Connected to server");
  }
  void operator()(const LocalTeamChanged& e) {
    r.local_team = e.team;
    say("Local team changed to {}", game::team_name(e.team));
  }
  void operator()(const SidesSwapped& e) {
    r.sides_swapped = e.swapped;
    say("Sides swapped: sides_swapped={}", e.swapped);
  }
  void operator()(const RemoteJoined& e) {
    bump(r.remote_joins);
    keep(r.remote_joined_names, e.name);
    say("Remote player joined: {} (id={})", game::log::escape(e.name), e.id.value);
  }
  void operator()(const RemoteLeft& e) {
    bump(r.remote_leaves);
    keep(r.remote_left_names, e.name);
    say("Remote player left: {} (id={})", game::log::escape(e.name), e.id.value);
  }
  void operator()(const KickTally& e) {
    // A weight of zero or less closes the tally by removing the target, so the map's size is the
    // number of open tallies. `kick_tally_ever_nonzero` stays set: weights 2 and then 0 for one
    // target leave no entry, but the flag remains true.
    if (e.weight > 0) {
      r.kick_tally_halves_by_target[e.target] = e.weight;
      r.kick_tally_ever_nonzero = true;
    } else {
      r.kick_tally_halves_by_target.erase(e.target);
    }
    say("Kick tally: target={} weight_halves={} (open tallies: {})", e.target.value, e.weight,
        r.kick_tally_halves_by_target.size());
  }
  void operator()(const BanAnnounced& e) {
    keep(r.ban_announce_reasons, e.reason);
    say("Ban announce received: {} ({})", game::log::escape(e.name),
        game::protocol::ban_reason_name(e.reason));
  }

  // ---- Damage and death ----

  void operator()(const DamageTaken& e) {
    // The overall total grows for both kinds of damage. A hit flagged as collision also enters its
    // own sum, and its line prints that sum instead of the overall one.
    r.total_damage_taken += e.amount;
    if (e.collision) {
      r.player_collision_damage_taken += e.amount;
      say("Player collision damage: {:.1f} (total: {:.1f})", e.amount, r.player_collision_damage_taken);
    } else {
      say("Damage taken: {:.1f} (total: {:.1f})", e.amount, r.total_damage_taken);
    }
  }
  void operator()(const CollisionDamage& e) {
    r.total_damage_taken += e.amount;
    // A separate figure from `player_collision_damage_taken`, which grows only through
    // `DamageTaken` with its collision flag set.
    r.collision_damage_taken += e.amount;
    say("Collision damage: {:.1f}", e.amount);
  }
  void operator()(const FireDamageTick& e) {
    // Fire ticks keep a sum of their own and leave `total_damage_taken` unchanged.
    r.fire_damage_taken += e.amount;
    say("Fire damage tick: {:.1f} (predicted total: {:.1f})", e.amount, r.fire_damage_taken);
  }
  void operator()(const FriendlyFireDamage& e) {
    r.friendly_fire_dealt = true;
    say("Friendly fire damage: {:.1f} (reduced)", e.amount);
  }
  void operator()(const Died&) {
    bump(r.deaths);
    say("Died!");
  }
  void operator()(const EnvironmentalDeath&) {
    r.died_from_environment = true;
    bump(r.deaths);
    say("ENVIRONMENTAL DEATH (fall/wall collision)");
  }

  // ---- Kills and assists ----

  void operator()(const KillScored&) {
    bump(r.kills);
    say("Got kill!");
  }
  void operator()(const HeadshotKill& e) {
    bump(r.headshot_kills);
    // A headshot counts as a full kill here, so sending `KillScored` as well for the same victim
    // would count that kill twice.
    bump(r.kills);
    say("HEADSHOT KILL on player {}!", e.victim.value);
  }
  void operator()(const KillFeed& e) {
    // Changes no figure: the feed reports other players' kills too, so counting here would mix
    // them into the local player's `kills`.
    say("KILLFEED: Player {} killed {} with {}{}", e.killer.value, e.victim.value, e.weapon,
        e.headshot ? " (HEADSHOT)" : "");
  }
  void operator()(const AssistScored& e) {
    // The presence of a share decides the kind of assist, not its size: a share of 0.0 is still a
    // damage assist, and only a missing one is a flash assist.
    if (e.share) {
      bump(r.assists);
      r.assist_score_credit += *e.share;
      r.last_assist_share = *e.share;
      say("ASSIST on player {} (share {:.2f})", e.victim.value, *e.share);
    } else {
      bump(r.flash_assists);
      say("FLASH ASSIST on player {}", e.victim.value);
    }
  }

  // ---- The local player's movement ----

  void operator()(const SpeedSample& e) {
    const f32 s = e.speed;
    // Jitter is judged on the ground alone, where a change of speed direction counts as a
    // reversal. Changes of 0.15 or less are skipped and leave the remembered sign as it was.
    // Speeds 5.0, 5.5, 5.4, 5.0 give +0.5, a skipped -0.1 and then -0.4, which is one reversal.
    if (r.is_grounded) {
      bump(r.jitter_sample_ticks);
      const f32 d = s - r.last_speed;
      if (std::fabs(d) > kSpeedChangeFloor) {
        const game::i8 sign = d > 0.0f ? 1 : -1;
        if (r.last_speed_delta_sign != 0 && r.last_speed_delta_sign != sign) bump(r.speed_jitter_reversals);
        r.last_speed_delta_sign = sign;
      }
    }
    // Updated in the air as well, so the first grounded sample after a jump is compared with the
    // last airborne speed and not with the speed at take-off.
    r.last_speed = s;
    if (s > r.max_speed_observed) {
      r.max_speed_observed = s;
      // The maximum is raised silently up to `kBhopSpeed`; only new maxima above it print a line.
      if (s > kBhopSpeed) say("New max speed: {:.1f} (bhop bonus active)", s);
    }
  }
  void operator()(const PositionSample& e) {
    const glm::vec3 p = e.position;
    r.last_position = p;
    test_events_cpp::raise(r.max_height_observed, p.y);
    // Must come before the distance below, which dereferences it. The first sample is therefore
    // its own origin and gives a distance of 0.
    if (!r.initial_position) r.initial_position = p;
    test_events_cpp::raise(r.max_horizontal_distance_traveled,
                           std::hypot(p.x - r.initial_position->x, p.z - r.initial_position->z));
    // Only the gate at the cursor is tested, and at most one is passed per sample. Gates must thus
    // be reached in list order, and standing in a later gate early has no effect.
    if (r.waypoint_cursor < r.waypoints.size()) {
      const Waypoint& g = r.waypoints[r.waypoint_cursor];
      if (glm::distance(p, g.pos) <= g.tolerance) {
        line = fmt::format(
            "[PATH] gate {} '{}' reached at tick {} pos=({:.2f},{:.2f},{:.2f}) (target "
            "({:.2f},{:.2f},{:.2f}) tol "
            "{:.2f})\n",
            r.waypoint_cursor, g.label, r.current_tick, p.x, p.y, p.z, g.pos.x, g.pos.y, g.pos.z,
            g.tolerance);
        ++r.waypoint_cursor;
      }
    }
    // The trace depends on the scenario having gates, not on gates being left, so it continues
    // after the last one is reached. It takes samples on ticks that are multiples of 16.
    if (!bot && !r.waypoints.empty() && r.current_tick % kPathTraceEvery == 0)
      keep(r.path_trace, std::pair{r.current_tick, p});
  }

  // ---- Weapons and inventory ----

  void operator()(const WeaponSwitched& e) {
    keep(r.weapons_switched, std::pair{e.type_name, e.slot});
    say("Weapon switched to: {} (slot {})", e.type_name, e.slot);
  }
  void operator()(const ZoomChanged& e) {
    r.is_zoomed = e.zoomed;
    say("ZOOM {}", e.zoomed ? "ON" : "OFF");
  }
  void operator()(const ViewmodelRenderPath& e) {
    keep(r.viewmodel_render_path_samples, std::pair{e.label, e.render_path});
    say("Viewmodel render path sample: {} = {}", e.label, e.render_path);
  }
  void operator()(const InventoryConfirmed& e) {
    if (e.slot == "Offhand") {
      r.last_offhand_name = e.type_name;
      say("OFFHAND changed to: {}", e.type_name);
    } else if (e.slot == "Primary") {
      r.last_primary_name = e.type_name;
      say("PRIMARY slot changed to: {}", e.type_name);
    } else {
      // Any slot text other than the two above ends up here and counts as a pistol refill.
      r.pistol_slot_refilled = true;
      say("PISTOL slot refilled");
    }
  }
  void operator()(const GroundGunAppeared& e) {
    keep(r.ground_guns_appeared, e.type_name);
    say("GROUND GUN appeared: {}", e.type_name);
  }
  void operator()(const GroundGunGone& e) {
    bump(r.ground_guns_gone);
    say("GROUND GUN gone: {}", e.type_name);
  }
  void operator()(const ShotCommitted& e) {
    // Hand 0 is the main hand and every other value the offhand. Weapon ids are listed for offhand
    // shots only; main-hand shots are just counted.
    if (e.hand != 0) {
      bump(r.offhand_shots);
      keep(r.offhand_shot_weapon_ids, e.weapon_id);
    } else {
      bump(r.main_hand_shots);
    }
    say("SHOT committed: hand={} weapon_id={}", e.hand != 0 ? "OFFHAND" : "MAIN", e.weapon_id);
  }
  void operator()(const ReloadStarted& e) {
    keep(r.reloads_started, e.weapon);
    say("RELOAD started: {}", e.weapon);
  }

  // ---- Rounds, the match and money ----

  void operator()(const RoundStarted& e) {
    keep(r.rounds_started, e.round);
    say("Round {} started", e.round);
  }
  // The sign-on's round number: a round start as the handler reports it.
  void operator()(const RoundChanged& e) {
    keep(r.rounds_started, e.round);
    say("Round {} started", e.round);
  }
  void operator()(const MatchResult& e) {
    // A result without a reason ends the match, while one with a reason ends a single round. The
    // two write different fields, so a round's result never overwrites the match winner.
    if (e.reason.empty()) {
      r.match_completed = true;
      r.match_winner = e.winner;
      say("MATCH ENDED - {} wins! (Final: {} - {})", e.winner, e.red, e.blue);
    } else {
      r.last_round_end_winner = e.winner;
      r.last_round_end_reason = e.reason;
      r.last_round_end_scores = std::pair{e.red, e.blue};
      say("Round ended - {} wins via {} (Score: {} - {})", e.winner, e.reason, e.red, e.blue);
    }
  }
  void operator()(const MoneyChanged& e) {
    // Only the first change sets the starting amount, taken from its `before`; later ones move
    // `money_current` alone.
    if (!r.money_initialized) {
      r.money_start = e.before;
      r.money_initialized = true;
    }
    r.money_current = e.after;
    // The wider copy is used for the comparison and the subtraction. A change from 800 to 650
    // prints a decrease of 150, and equal amounts print nothing.
    const game::i64 after = e.after;
    if (after > e.before) {
      r.money_increased = true;
      say("Money increased: ${} -> ${} (+${})", e.before, after, after - e.before);
    } else if (after < e.before) {
      say("Money decreased: ${} -> ${} (-${})", e.before, after, e.before - after);
    }
  }

  // ---- Grenades, fire and the bomb ----

  void operator()(const Flashed& e) {
    r.was_flashed = true;
    say("FLASHED! Intensity: {:.2f}", e.intensity);
  }
  void operator()(const CookedGrenadeDropped& e) {
    r.cooked_grenade_dropped_on_death = true;
    say("Cook grenade type {} dropped on death at {}", e.grenade_type, point(e.position));
  }
  void operator()(const SmokeDeployed& e) {
    r.smoke_deployed = true;
    // Keeps the highest smoke so far. The optional tells "no smoke yet" from a height of 0, so a
    // first smoke below zero is recorded correctly.
    r.smoke_deployed_max_y =
        r.smoke_deployed_max_y ? std::max(*r.smoke_deployed_max_y, e.position.y) : e.position.y;
    keep(r.smoke_positions, e.position);
    say("Smoke deployed at {}", point(e.position));
  }
  void operator()(const FireZoneCreated& e) {
    r.fire_zone_active = true;
    say("Fire zone created at {}", point(e.position));
  }
  void operator()(const FireTilesPlaced& e) {
    r.fire_tile_count = e.count;
    r.fire_tile_y_spread = e.highest_y - e.lowest_y;
    say("Fire tiles placed: count={} y=[{:.2f}..{:.2f}] spread={:.2f}", e.count, e.lowest_y, e.highest_y,
        r.fire_tile_y_spread);
  }
  void operator()(const BombEvent& e) {
    // A position marks a plant; without one the event is a defusal. Neither branch clears the
    // other's flag, so both are true after a plant and a defusal.
    if (e.planted_at) {
      r.bomb_planted = true;
      say("BOMB PLANTED at {}", point(*e.planted_at));
    } else {
      r.bomb_defused = true;
      say("BOMB DEFUSED!");
    }
  }
  void operator()(const SiteMarker& e) {
    keep(r.site_markers, std::pair{e.zone, e.label});
    const glm::vec3 z = e.zone, l = e.label;
    say("SITE MARKER: zone=({:.1f},{:.1f},{:.1f}) label=({:.1f},{:.1f},{:.1f})", z.x, z.y, z.z, l.x, l.y,
        l.z);
  }

  // ---- Remote players and ragdolls ----

  void operator()(const PoseObserved& e) {
    if (!bot) r.observe_pose(e);
  }
  void operator()(const RagdollSpawned& e) {
    keep(r.ragdoll_spawns, std::pair{e.player, e.position});
    std::string at = "[";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) at += ", ";
      torvu::decimal_text::append_with_fraction(at, e.position[i]);
    }
    at += ']';
    say("Ragdoll spawned for player {} at {}", e.player.value, at);
  }
  void operator()(const RagdollTravel& e) { test_events_cpp::raise(r.ragdoll_max_distance, e.metres); }

  // ---- Sound ----

  void operator()(const Flyby& e) {
    keep(r.flyby_events, std::tuple{e.tier, e.miss_m, e.path_clear});
    say("FLYBY {} miss={:.2f}m path_clear={}", e.tier, e.miss_m, e.path_clear);
  }
  void operator()(const SurfaceImpact& e) {
    bump(r.surface_impacts_by_material[e.material]);
    say("SURFACE_IMPACT material={}", e.material);
  }

  // ---- Prediction, frames and screenshots ----

  void operator()(const ReconcileSnapCount& e) { r.final_reconcile_snap_count = e.count; }
  void operator()(const ReconcileCorrection& e) {
    test_events_cpp::raise(r.max_reconcile_correction_m, e.metres);
  }
  void operator()(const FrameTick& e) {
    // The first frame has no predecessor and only sets the instant, so n frames give n - 1
    // durations in seconds.
    if (r.last_frame_instant && !bot)
      keep(r.frame_times, std::chrono::duration<f32>(e.now - *r.last_frame_instant).count());
    r.last_frame_instant = e.now;
  }
  void operator()(const ScreenshotCaptured& e) {
    keep(r.screenshots_captured, e.path);
    say("Screenshot captured: {}", e.path);
  }
};

void TestInputPlayer::record_event(TestEvent event) {
  EventRules rules{*this, bot_brain.has_value()};
  // `rules` is passed as an lvalue so that the chosen overload fills the `line` of this very
  // object, which is read next.
  std::visit(rules, event);
  if (!rules.line.empty()) report_text::emit(rules.line);
  // Storing comes last because it moves the event away; the visit and the measurement test both
  // need it whole.
  if (!test_events_cpp::is_measurement(event)) report_text::keep(events, std::move(event), kMaxKeptEntries);
}

void TestInputPlayer::count_round_won() {
  ++rounds_won;
  std::fputs(fmt::format("[TICK:{}] Round won! (Total: {})\n", current_tick, rounds_won).c_str(), stdout);
  // Flushed at once, so that the line does not sit in the stdio buffer if the process is ended
  // from outside.
  std::fflush(stdout);
}

// ---- Remote poses ----

void TestInputPlayer::observe_pose(const PoseObserved& s) {
  using namespace test_events_cpp;
  std::vector<test_input::PoseSample>& series = remote_pose_series[s.player];
  const PitchBucket bucket = pitch_bucket(s.aim_pitch);
  const test_input::PoseSample sample{static_cast<u32>(current_tick), s.aim_pitch, s.body_yaw_deg, s.crouching,
                                      s.state};
  // Points into `series`, so it may be read only until the `push_back` below, which can move the
  // elements.
  const test_input::PoseSample* before = series.empty() ? nullptr : &series.back();
  // A line is printed for a player's first sample and when crouch, pitch bucket or state differs
  // from the sample before, or the body yaw jumps. The comparison is with the previous sample, not
  // the last printed one, so a slow turn in small steps prints nothing by itself.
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
  // A separate function because it returns early in many cases, while the totals below must be
  // updated for every sample.
  maybe_capture_pose(s.crouching, s.body_yaw_deg, s.aim_yaw_deg, s.aim_pitch);

  const auto [it, created] = remote_observations.try_emplace(s.player);
  RemoteObservation& obs = it->second;
  // Starting both ends at the first position makes the drift begin at 0 instead of measuring from
  // a default position.
  if (created) obs.first = obs.last = s.position;
  if (s.state == game::AnimationState::Reloading) obs.observed_reloading = true;
  raise(obs.max_drift, glm::distance(obs.first, s.position));
  if (obs.prev_body_yaw_deg && obs.prev_body_yaw_pos &&
      glm::distance(s.position, *obs.prev_body_yaw_pos) < kInPlaceRadius) {
    const f32 turn = angle_between(s.body_yaw_deg, *obs.prev_body_yaw_deg);
    // Adds up the path turned, not the net angle: 10 degrees one way and 10 back add 20. Turns at
    // or below the floor are dropped and not carried over, since the previous yaw moves on
    // regardless.
    if (turn > kInPlaceTurnFloor) obs.total_body_yaw_path_deg += turn;
  }
  if (!obs.first_body_yaw_deg) obs.first_body_yaw_deg = s.body_yaw_deg;
  obs.prev_body_yaw_deg = s.body_yaw_deg;
  obs.prev_body_yaw_pos = s.position;
  if (s.time) {
    if (obs.prev_sample_position && obs.prev_sample_instant) {
      // A time stamp that is equal to or older than the previous one counts as 0 seconds and so
      // falls under the limit below.
      const f64 dt =
          *s.time > *obs.prev_sample_instant ? std::chrono::duration<f64>(*s.time - *obs.prev_sample_instant).count()
                                             : 0.0;
      // Position and instant move on together, and only when a speed was taken. A sample that
      // comes too soon is passed over, and the next one is measured over the whole span since the
      // stored pair: 0.5 m in 0.1 s gives 5 m/s.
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
  // The first sample has no earlier state and is no flip. The count stops at the largest u32
  // instead of wrapping to 0.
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
    // The baseline needs a level, standing pose with aim and body aligned, and is set once. The
    // negated comparison also turns away a NaN spread.
    if (bucket != PitchBucket::Level || crouching || !(spread <= kCaptureAlignDeg)) return;
    pose_capture_baseline = body_yaw_deg;
  } else if (spread > kCaptureAlignDeg) {
    // Losing the alignment discards the partial match, so the settle time starts again from zero.
    pose_capture_match.reset();
    return;
  }
  // The body's turn relative to the baseline, wrapped so that crossing the half turn does not
  // matter: baseline 170 and yaw -100 give -270, which wraps to 90.
  const f32 off = wrap_degrees(body_yaw_deg - *pose_capture_baseline);
  std::optional<game::usize> candidate;
  for (game::usize i = 0; i < pose_capture_expected.size(); ++i) {
    const ExpectedPose& cell = pose_capture_expected[i];
    // The first cell in list order that fits and is not yet done wins, so where tolerances overlap
    // the earlier cell is captured first.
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
  // The settle time starts when a cell is first matched and starts over when the match moves to
  // another cell. A match begun at tick 1000 is captured at tick 1115 at the earliest.
  if (!pose_capture_match || pose_capture_match->first != *candidate) pose_capture_match = std::pair{*candidate, current_tick};
  if (current_tick - pose_capture_match->second < kCaptureSettleTicks) return;
  const std::string_view label = pose_capture_expected[*candidate].label;
  report_text::emit(fmt::format("[TICK:{}] POSE_CAPTURE {} (body_off={:+.1f}deg pitch={} crouch={} settled)\n",
                                current_tick, label, off, pitch_bucket_name(bucket), crouching));
  // Done cells are remembered by label, so cells sharing a label would count as one. This also
  // keeps a player who goes on holding the pose from triggering the same capture again.
  pose_capture_done.emplace(label);
  pose_capture_match.reset();
  request_screenshot = true;
  screenshot_label = std::string(label);
}

}  // namespace varlen::client
