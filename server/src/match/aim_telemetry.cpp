// The aim telemetry: the sampling of views and sight lines, the shot, hit and kill hooks and the
// movement-key watchers. The sums only grow while a record is open; the working state is kept
// up to date at all times.
#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/weapon/defs.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace aim_telemetry {

// Longest gap between two shots that still belong to one spray. A rate of 10 gives 28.8, rounded
// up to 29 ticks. The floor of 0.1 prevents division by zero and caps the window at 2880 ticks,
// the value also used for an unknown weapon.
u64 spray_window_ticks(game::WeaponType weapon) {
  const f32 rate = std::max(game::weapon_def(weapon).fire_rate, 0.1f);
  return static_cast<u64>(std::ceil(288.0f / rate));
}

// Unit vector for a view: yaw 0 and pitch 0 look along +z, and a positive pitch looks down.
// Non-finite angles give no vector, so they cannot poison the sums.
std::optional<glm::vec3> view_direction(f32 yaw, f32 pitch) {
  if (!std::isfinite(yaw) || !std::isfinite(pitch)) return std::nullopt;
  const glm::vec3 v(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
  const f32 len = glm::length(v);
  // Written as a negation so that a NaN length is rejected too.
  if (!(len > 0.0f)) return std::nullopt;
  return v / len;
}

}  // namespace aim_telemetry

namespace aim_detail {

constexpr f32 kAimMaxSightRange = 80.0f;
constexpr f32 kAimMinSightRange = 0.5f;
// Cosines of about 55 and 5 degrees. A larger dot product means a smaller angle, so the
// comparisons run the opposite way from degrees.
constexpr f32 kAimViewConeCos = 0.5736f;
constexpr f32 kAimWallAimCos = 0.9962f;
constexpr f32 kAimOccluderSlack = 0.3f;
constexpr f32 kAimSpeedyAbove = 6.8999996f;
constexpr f32 kAimSetShotBelow = 1.7f;
constexpr f32 kAimFastBefore = 4.0f;
constexpr f32 kAimOffAngleDeg = 5.0f;
constexpr f32 kAimBigFlickDeg = 40.0f;
constexpr f32 kAimSmokeRadius = 4.5f;

glm::vec3 aim_eye(const game::PlayerState& st) {
  return st.eye_position();
}

// Ignores vertical motion, so falling or jumping does not count as running.
f32 aim_horizontal_speed(const game::PlayerState& st) {
  const glm::vec3 v = st.velocity.vec();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// Uses 192 ticks per second, so 96 ticks are 500 ms. If the later tick is not actually later the
// result is 0 instead of an unsigned wrap.
f64 aim_ticks_to_ms(u64 later, u64 earlier) {
  const u64 d = later > earlier ? later - earlier : 0;
  return static_cast<f64>(d) / 192.0 * 1000.0;
}

// One living player's data for a single sample. It is rebuilt on each sampling tick, and accum may
// be null when the player has no open record.
struct AimPose {
  PlayerId id;
  glm::vec3 eye{0.0f};
  glm::vec3 view{0.0f, 0.0f, 1.0f};
  f32 speed = 0.0f;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  Team team = Team::Spectator;
  MatchAccum* accum = nullptr;
  // Meaningful only once sees_enemy is set. It holds a cosine, so the highest value belongs to the
  // smallest angle.
  f32 best_cos = -1.0f;  // the nearest visible enemy in angle
  bool sees_enemy = false;
};

// The newest sample at least `span` ticks older than `tick`.
const aim_telemetry::PoseSample* aim_sample_before(const std::deque<aim_telemetry::PoseSample>& history, u64 tick, u64 span) {
  // Relies on samples being appended in tick order. With samples at 100, 104 and 108, tick 108 and
  // span 6, it skips 108 and 104 and returns 100. The pointer is valid only until the history
  // changes.
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (it->tick + span <= tick) return &*it;
  return nullptr;
}

}  // namespace aim_detail

using namespace aim_detail;

// Both conditions are needed: a flash still running but weaker than 0.3 does not count as
// blindness.
bool StatsRecorder::aim_is_blind(PlayerId player) const {
  const auto& flashes = m_.combat.flash_states;
  auto it = flashes.find(player);
  return it != flashes.end() && it->second.remaining > 0.0f && it->second.intensity >= 0.3f;
}

// Takes one sample of all living players, in an order that matters: poses, history, sight lines,
// then the update of engagements, and last the crosshair angles, which need the finished best_cos
// values.
void StatsRecorder::stats_aim_tick() {
  ServerServices& s = m_.services;
  const u64 now = s.current_tick();
  if (m_.record().phase != RoundState::Playing || !match_open || now % aim_telemetry::kSampleEvery != 0) return;
  const game::GameState& gs = s.game_state();

  // Accumulators are looked up once per player and sample; the per-sample lists are vectors.
  std::vector<AimPose> poses;
  for (const auto& [id, p] : gs.players) {
    if (p.team != Team::Red && p.team != Team::Blue) continue;
    ServerPlayerRef sp = s.server_player(id);
    // Dead players get no pose, so pairs that involve them drop out of sight in the sweep further
    // down.
    if (!sp || !sp.state->is_alive) continue;
    const auto view = aim_telemetry::view_direction(sp.state->yaw, sp.state->pitch);
    if (!view) continue;
    poses.push_back({id, aim_eye(*sp.state), *view, aim_horizontal_speed(*sp.state), sp.state->yaw, sp.state->pitch,
                     p.team, stats_match_accum_of(id)});
  }

  for (const AimPose& pose : poses) {
    auto& history = aim_pose_history[pose.id];
    history.push_back({now, pose.yaw, pose.pitch, pose.speed});
    while (history.size() > aim_telemetry::kPoseHistoryLen) history.pop_front();
    if (MatchAccum* a = pose.accum) {
      a->aim.peak_speed = std::max(a->aim.peak_speed, pose.speed);
      if (pose.speed > kAimSpeedyAbove) a->aim.speedy_ticks += 1;
    }
  }

  std::vector<EngagePair> visible;
  // Looks at ordered pairs: A may see B while B faces away, and each direction has its own
  // engagement.
  for (AimPose& a : poses) {
    for (const AimPose& b : poses) {
      if (a.id == b.id || a.team == b.team) continue;
      const glm::vec3 d = b.eye - a.eye;
      const f32 dist = glm::length(d);
      // The lower limit also keeps the division below away from zero.
      if (dist < kAimMinSightRange || dist > kAimMaxSightRange) continue;
      const glm::vec3 dir = d / dist;
      const f32 c = glm::dot(dir, a.view);
      if (c < kAimViewConeCos) continue;
      // A hit just short of the target's eye does not block the view: at distance 20 a hit at 19.8
      // still counts as visible, one at 19.5 as covered.
      if (auto hit = s.raycast(a.eye, dir, dist); hit && *hit < dist - kAimOccluderSlack) {
        // An observer behind whom two enemies hide counts twice.
        if (a.accum) {
          a.accum->aim.occluded_ticks += 1;
          if (c >= kAimWallAimCos) a.accum->aim.wallaim_ticks += 1;
        }
        continue;
      }
      visible.push_back({a.id, b.id});
      // The first visible enemy sets the value, later ones can only improve it.
      a.best_cos = a.sees_enemy ? std::max(a.best_cos, c) : c;
      a.sees_enemy = true;
      auto e = engagements.find({a.id, b.id});
      // Called only on the change from unseen to seen, so a continuous view counts as one
      // exposure. The cosine is capped because rounding above 1 would make acos return NaN.
      if (e == engagements.end() || !e->second.visible)
        aim_register_exposure(a.id, b.id, std::acos(std::min(c, 1.0f)) * aim_telemetry::kDegPerRad, now);
    }
  }
  // The sweep below uses binary_search, which needs a sorted list.
  std::ranges::sort(visible);

  // Marks pairs no longer in view as lost, and removes them only after a waiting time, because a
  // quick return must still be recognised as a repeek.
  for (auto it = engagements.begin(); it != engagements.end();) {
    EngageState& e = it->second;
    if (e.visible && !std::ranges::binary_search(visible, it->first)) {
      e.visible = false;
      e.lost_tick = now;
    }
    // The min keeps the unsigned difference at 0 if lost_tick should lie ahead of now.
    if (!e.visible && now - std::min(now, e.lost_tick) >= aim_telemetry::kForgetAfterTicks)
      it = engagements.erase(it);
    else
      ++it;
  }

  for (const AimPose& pose : poses) {
    if (!pose.sees_enemy || pose.accum == nullptr) continue;
    // Each observer adds one sample, for the visible enemy closest to the crosshair, however many
    // are in view.
    pose.accum->aim.crosshair_deg_sum +=
        static_cast<f64>(std::acos(std::clamp(pose.best_cos, -1.0f, 1.0f)) * aim_telemetry::kDegPerRad);
    pose.accum->aim.crosshair_samples += 1;
  }
}

// Starts a new exposure of the target to the observer. The aim angle is credited to the observer,
// the exposure and a possible repeek to the target.
void StatsRecorder::aim_register_exposure(PlayerId observer, PlayerId target, f32 angle_deg, u64 now) {
  auto [it, fresh] = engagements.try_emplace({observer, target});
  EngageState& e = it->second;
  // Must be worked out before the entry is overwritten, as it reads the old lost_tick.
  const bool repeek = !fresh && !e.visible && now - std::min(now, e.lost_tick) < aim_telemetry::kRepeekWithinTicks;
  // Resets the hit mark as well, so every exposure gets its own time to first damage.
  e = EngageState{now, 0, 0, angle_deg, true, false};
  if (MatchAccum* a = stats_match_accum_of(observer)) {
    a->aim.preaim_deg_sum += static_cast<f64>(angle_deg);
    a->aim.preaim_samples += 1;
  }
  if (MatchAccum* b = stats_match_accum_of(target)) {
    b->aim.exposures += 1;
    if (repeek) b->aim.quick_repeeks += 1;
  }
}

// Returns true only when check_silent_aim flags the shot; spray and movement counters are then
// left untouched here.
bool StatsRecorder::stats_aim_on_shot(PlayerId shooter, u8 weapon_id, glm::vec3 direction, f32 yaw, f32 pitch) {
  if (check_silent_aim(shooter, direction, yaw, pitch)) return true;
  ServerServices& s = m_.services;
  const u64 now = s.current_tick();
  const auto type = game::weapon_type_from_index(weapon_id);
  const u64 window = type ? aim_telemetry::spray_window_ticks(*type) : 2880;
  SprayState& spray = spray_runs[shooter];
  bool spray_shot = false;
  // A gap longer than the window starts a new run with this shot as number one.
  if (now - std::min(now, spray.last_shot_tick) > window) {
    spray.run_length = 1;
  } else {
    // Tested before the increment: shots one to three leave the run at 1, 2 and 3, and the fourth
    // is the first to count as spray.
    spray_shot = spray.run_length >= 3;
    spray.run_length += 1;
  }
  // The run is kept up even without an open record, so it is already correct when one exists.
  spray.last_shot_tick = now;

  MatchAccum* a = stats_match_accum_of(shooter);
  if (a == nullptr) return false;
  if (spray_shot) a->aim.shots_spray += 1;
  ServerPlayerRef sp = s.server_player(shooter);
  const f32 speed = sp ? aim_horizontal_speed(*sp.state) : 0.0f;
  if (speed < kAimSetShotBelow) {
    a->aim.shots_set += 1;
    auto h = aim_pose_history.find(shooter);
    // Counts a shot fired nearly standing still by someone who was above 4.0 one flick span
    // earlier, meaning a hard stop just before firing.
    if (h != aim_pose_history.end())
      if (const aim_telemetry::PoseSample* before = aim_sample_before(h->second, now, aim_telemetry::kFlickSpanTicks); before && before->speed > kAimFastBefore)
        a->aim.fast_stop_shots += 1;
  }
  return false;
}

void StatsRecorder::stats_aim_on_weapon_hit(PlayerId attacker, PlayerId victim, proto::Hitbox hitbox) {
  const u64 now = m_.services.current_tick();
  MatchAccum* a = stats_match_accum_of(attacker);
  // Above 3 matches the shot counter: after the fourth shot the run stands at 4. The shot must
  // therefore be reported before its hit.
  if (auto sp = spray_runs.find(attacker); a && sp != spray_runs.end() && sp->second.run_length > 3) a->aim.hits_spray += 1;
  // Only the first hit of an exposure is timed; the mark is set even if the time is too long or
  // there is no record.
  if (auto e = engagements.find({attacker, victim}); e != engagements.end() && e->second.visible && !e->second.hit) {
    e->second.hit = true;
    e->second.first_damage_tick = now;
    const f64 t = aim_ticks_to_ms(now, e->second.since_tick);
    if (t <= aim_telemetry::kMaxTtdMs && a != nullptr) {
      a->aim.ttd_ms_sum += t;
      // Sum, sum of squares and count are enough to derive mean and spread later without storing
      // single times.
      a->aim.ttd_ms_sumsq += t * t;
      a->aim.ttd_samples += 1;
      // Kept separately for targets that appeared at least 5 degrees off the crosshair, where the
      // aim had to move first.
      if (e->second.exposure_deg >= kAimOffAngleDeg) {
        a->aim.ttd_offangle_ms_sum += t;
        a->aim.ttd_offangle_ms_sumsq += t * t;
        a->aim.ttd_offangle_samples += 1;
      }
    }
  }
  if (a == nullptr) return;
  switch (hitbox) {
    case proto::Hitbox::Head:
      a->aim.hits_head += 1;
      break;
    case proto::Hitbox::Chest:
    case proto::Hitbox::Stomach:
      a->aim.hits_body += 1;
      break;
    default:
      a->aim.hits_limb += 1;
      break;
  }
}

void StatsRecorder::stats_aim_on_wallbang_kill(PlayerId killer) {
  if (MatchAccum* a = stats_match_accum_of(killer)) a->aim.wallbang_kills += 1;
}

// The weapon flag guards the timing, flick and smoke figures; blindness and isolation are recorded
// for every kill passed in.
void StatsRecorder::aim_on_enemy_kill(PlayerId killer, PlayerId victim, bool weapon) {
  ServerServices& s = m_.services;
  const u64 now = s.current_tick();
  MatchAccum* ka = stats_match_accum_of(killer);
  ServerPlayerRef ksp = s.server_player(killer);
  if (weapon) {
    // Measured from first damage, and the target need not be in view any more. A kill in the same
    // tick as the first hit counts as 0 ms.
    if (auto e = engagements.find({killer, victim}); ka && e != engagements.end() && e->second.hit) {
      const f64 t = aim_ticks_to_ms(now, e->second.first_damage_tick);
      if (t <= aim_telemetry::kMaxTtkMs) {
        ka->aim.ttk_ms_sum += t;
        ka->aim.ttk_samples += 1;
      }
    }
    if (auto h = aim_pose_history.find(killer); ka && h != aim_pose_history.end() && !h->second.empty()) {
      const aim_telemetry::PoseSample& n = h->second.back();
      if (const aim_telemetry::PoseSample* o = aim_sample_before(h->second, n.tick, aim_telemetry::kFlickSpanTicks)) {
        constexpr f32 kPi = std::numbers::pi_v<f32>;
        f32 dyaw = n.yaw - o->yaw;
        // Bounded: yaw samples are finite, but a huge one must not spin here for long.
        if (std::isfinite(dyaw)) dyaw = std::remainder(dyaw, 2.0f * kPi);
        const f32 dpitch = n.pitch - o->pitch;
        // Yaw moves the view less the steeper it points: at 60 degrees of pitch, a 40 degree turn
        // counts as about 20.
        const f32 yaw_part = dyaw * std::cos(o->pitch);
        const f32 flick = std::sqrt(yaw_part * yaw_part + dpitch * dpitch) * aim_telemetry::kDegPerRad;
        if (std::isfinite(flick)) {
          ka->aim.flick_deg_sum += static_cast<f64>(flick);
          ka->aim.flick_deg_sumsq += static_cast<f64>(flick) * static_cast<f64>(flick);
          ka->aim.flick_samples += 1;
          if (flick >= kAimBigFlickDeg) ka->aim.big_flick_kills += 1;
        }
      }
    }
    ServerPlayerRef vsp = s.server_player(victim);
    if (ka && ksp && vsp) {
      const glm::vec3 from = aim_eye(*ksp.state);
      const glm::vec3 d = aim_eye(*vsp.state) - from;
      const f32 len2 = glm::dot(d, d);
      // Skips kills closer than one unit, which also keeps the division by len2 well defined.
      if (len2 >= 1.0f) {
        for (const SmokeRecord& cloud : m_.ordnance.smokes) {
          if (cloud.expiry_tick < now) continue;
          // Position along the line of fire nearest to the cloud, 0 at the killer and 1 at the
          // victim. For a victim 20 away and a cloud 10 along and 3 to the side, t is 0.5 and the
          // distance 3, below 4.5, so it counts.
          const f32 t = std::clamp(glm::dot(cloud.position - from, d) / len2, 0.0f, 1.0f);
          if (t > 0.05f && t < 0.95f && glm::distance(cloud.position, from + t * d) < kAimSmokeRadius) {
            ka->aim.kills_through_smoke += 1;
            // One cloud is enough; further clouds must not count the same kill again.
            break;
          }
        }
      }
    }
  }
  if (ka && aim_is_blind(killer)) ka->aim.kills_while_blind += 1;
  if (MatchAccum* va = stats_match_accum_of(victim); va && aim_is_blind(victim)) va->aim.deaths_while_blind += 1;

  const game::GameState& gs = s.game_state();
  const proto::NetworkPlayer* k = gs.get_player(killer);
  if (ka == nullptr || k == nullptr || !ksp) return;
  const glm::vec3 eye = aim_eye(*ksp.state);
  // Distance to the closest living teammate. With none left there is no sample, rather than a zero
  // that would look like close support.
  std::optional<f32> nearest;
  for (const auto& [id, p] : gs.players) {
    if (id == killer || !p.is_alive || p.team != k->team) continue;
    ServerPlayerRef mate = s.server_player(id);
    if (!mate) continue;
    const f32 d = glm::distance(eye, aim_eye(*mate.state));
    nearest = nearest ? std::min(*nearest, d) : d;
  }
  if (nearest) {
    ka->aim.kill_isolation_sum += static_cast<f64>(*nearest);
    ka->aim.kill_isolation_kills += 1;
  }
}

// Follows key and yaw changes from one input to the next, so it must see a player's inputs in
// order.
void StatsRecorder::stats_aim_on_input(PlayerId player, bool left, bool right, bool jump, f32 yaw, bool grounded) {
  const RoundState phase = m_.record().phase;
  // Keys count as released in these phases, yet the state below is still updated, so the next
  // phase does not start from stale keys.
  if (phase == RoundState::BuyPhase || phase == RoundState::MatchEnd) left = right = jump = false;
  InputWatch& w = input_watch[player];
  // Stops at the maximum instead of wrapping to 0, which would look like a fresh landing or an
  // unbroken strafe.
  const auto bump = [](u32& n) { n = n == ~u32(0) ? n : n + 1; };

  // Both keys together cancel out and count as neutral, like none at all.
  const i8 dir = left && !right ? -1 : right && !left ? 1 : 0;
  if (dir == 0) {
    bump(w.neutral_frames);
  } else {
    // The last direction survives neutral frames, so left, nothing, right is still a flip. Only
    // left directly followed by right, with no neutral frame and no overlap, is a perfect one.
    if (w.last_strafe_dir == -dir) {
      w.strafe_flips += 1;
      const bool only_opposite = dir > 0 ? (w.prev_left && !w.prev_right) : (w.prev_right && !w.prev_left);
      if (w.neutral_frames == 0 && only_opposite) w.perfect_strafe_flips += 1;
    }
    w.last_strafe_dir = dir;
    w.neutral_frames = 0;
  }
  w.prev_left = left;
  w.prev_right = right;

  if (grounded) {
    bool fresh;
    if (!w.prev_was_grounded) {
      w.ticks_since_landing = 0;
      fresh = true;
    } else {
      bump(w.ticks_since_landing);
      // Fresh covers the landing frame and the one after it; from the second frame after landing
      // on, a jump is no longer perfect.
      fresh = w.ticks_since_landing < 2;
    }
    // Only the press itself counts, so holding the key down adds one jump.
    if (jump && !w.prev_jump) {
      w.bhop_jumps += 1;
      if (fresh) w.perfect_bhop_jumps += 1;
    }
  } else {
    bump(w.ticks_since_landing);
  }
  w.prev_jump = jump;
  w.prev_was_grounded = grounded;

  if (w.has_last_yaw) {
    const f32 delta = yaw - w.last_yaw;
    if (delta != 0.0f) {
      w.yaw_move_frames += 1;
      // Compares the bits of the two steps, so only an exactly identical yaw step counts as a
      // repeat. Frames without movement are skipped and do not break a series.
      if (std::bit_cast<u32>(delta) == std::bit_cast<u32>(w.last_yaw_step)) w.yaw_repeat_frames += 1;
      w.last_yaw_step = delta;
    }
  }
  w.last_yaw = yaw;
  w.has_last_yaw = true;
}

// Moves the round's input counters into the match sums and drops all per-round working state, so
// that no timing, flick or spray run reaches across a round boundary.
void StatsRecorder::aim_fold_round() {
  ServerServices& s = m_.services;
  for (const auto& [id, p] : s.game_state().players) {
    if (p.team != Team::Red && p.team != Team::Blue) continue;
    MatchAccum* a = stats_match_accum_of(id);
    auto w = input_watch.find(id);
    if (a == nullptr || w == input_watch.end()) continue;
    a->aim.strafe_flips += w->second.strafe_flips;
    a->aim.perfect_strafe_flips += w->second.perfect_strafe_flips;
    a->aim.bhop_jumps += w->second.bhop_jumps;
    a->aim.perfect_bhop_jumps += w->second.perfect_bhop_jumps;
    a->aim.yaw_move_frames += w->second.yaw_move_frames;
    a->aim.yaw_repeat_frames += w->second.yaw_repeat_frames;
    // Erasing the watch prevents the same counts from being added again at the next fold.
    input_watch.erase(w);
  }
  engagements.clear();
  aim_pose_history.clear();
  spray_runs.clear();
}

}  // namespace varlen::server::match
