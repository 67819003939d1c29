/*
 * Judges a finished or running scenario by comparing what TestInputPlayer has recorded with the
 * scenario's list of checks. check_assertions walks the list in order, and evaluate dispatches
 * each check to the outcome_of overload for its kind. That overload reads the record without
 * changing it and returns an Outcome, holding the result and the line to print. The first failure
 * ends the walk, and its report becomes the verdict's message.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/scenario/test_input.hpp"
#include "scenario/report_text.hpp"

namespace varlen::client {

namespace test_assertions_cpp {

using report_text::plain;
using report_text::quoted_list;
using report_text::signed_plain;

// SpeedAboveBase must exceed this speed, not merely reach it.
constexpr f32 kBaseSpeed = 6.0f;
// The health from which HealthAt subtracts the recorded damage.
constexpr f32 kFullHealth = 100.0f;
constexpr f32 kTicksPerSecond = static_cast<f32>(kTestTicksPerSecond);
// How far a bomb site's label may stand from the zone's centre, on x and on z separately.
constexpr f32 kMarkerCentreTolerance = 0.05f;
constexpr f32 kMarkerMinRise = 1.0f;
// Frame times are summed until they reach this many seconds; the frames before that point are left
// out of the spike check.
constexpr f32 kFrameWarmupSeconds = 3.0f;
constexpr game::usize kMinFrameSamples = 100;
// The number of consecutive settled samples that are averaged into the baseline facing.
constexpr game::usize kBaselineRun = 10;
constexpr f32 kBaselineSpreadDeg = 5.0f;
constexpr f32 kLevelPitch = 0.35f;
// Counts matching samples over the whole series; they need not be consecutive.
constexpr game::usize kHeldToPass = 25;

// What one check returns. The report follows the PASS or FAIL tag on one line, so it carries no
// newline, while the text in before must bring its own. Braces with two values fill pass and
// report and leave before empty.
struct Outcome {
  bool pass = false;
  std::string report;
  std::string before{};  // lines printed ahead of the assertion's own
};

std::string or_none(const std::optional<std::string>& text, std::string_view none) {
  return text ? *text : std::string(none);
}

// The difference is wrapped before its size is taken, so that two yaws a full turn apart count as
// equal.
f32 angle_between(f32 a, f32 b) { return std::fabs(wrap_degrees(a - b)); }

// The frame-time spike over the samples after the warm-up, with percentiles selected in place.
Outcome frame_time_spike(const std::vector<f32>& frame_times, f32 limit) {
  // Stays 0 when the run is shorter than the warm-up, and then all frames are measured. Otherwise
  // it is the frame that reaches the limit, which is itself kept: with frames of 0.5 s the sum
  // reaches 3 s at index 5, so five are skipped.
  game::usize skip = 0;
  f32 sum = 0.0f;
  for (game::usize i = 0; i < frame_times.size(); ++i) {
    sum += frame_times[i];
    if (sum >= kFrameWarmupSeconds) {
      skip = i;
      break;
    }
  }
  const game::usize n = frame_times.size() - skip;
  // Too few samples fail the check instead of passing it. This also keeps n above zero for the
  // divisions and for n - 1 below.
  if (n < kMinFrameSamples) return {false, fmt::format("MaxFrameTimeSpike: not enough samples ({})", n)};
  // Evaluated on every update of the grace: one buffer, reused, and selection rather than a sort.
  thread_local std::vector<f32> work;
  // Selection reorders its input and the record is const, so it works on a copy. Assigning into
  // the old buffer reuses its storage.
  work.assign(frame_times.begin() + static_cast<std::ptrdiff_t>(skip), frame_times.end());
  // Returns the value that sorting would put at index. It searches only from `from` onward, which
  // is correct because the previous selection left nothing smaller than its own element behind it.
  // The calls must therefore go upward, each starting at the index of the one before.
  const auto at = [&](game::usize index, game::usize from) {
    std::nth_element(work.begin() + static_cast<std::ptrdiff_t>(from), work.begin() + static_cast<std::ptrdiff_t>(index),
                     work.end());
    return work[index];
  };
  // The cap keeps a share near 1 inside the range. With 100 samples, 0.9 gives index 90, and 0.999
  // gives 99, the slowest frame.
  const auto index_of = [&](f64 share) { return std::min(static_cast<game::usize>(std::floor(share * static_cast<f64>(n))), n - 1); };
  // Each index is raised to at least the one before it, which is the order the selections need.
  const game::usize i50 = n / 2, i90 = std::max(i50, index_of(0.9)), i99 = std::max(i90, index_of(0.99)),
                    i999 = std::max(i99, index_of(0.999));
  const f32 p50 = at(i50, 0);
  const f32 p90 = at(i90, i50);
  const f32 p99 = at(i99, i90);
  const f32 p999 = at(i999, i99);
  // Summed in double so that a long run of small frame times loses little to rounding. The
  // selections have only reordered the samples, so the total and the worst are unaffected.
  f64 total = 0.0;
  f32 worst = 0.0f;
  for (const f32 t : work) total += t, worst = std::max(worst, t);
  const f32 avg = static_cast<f32>(total / static_cast<f64>(n));
  // A median of zero gives a ratio of 0 instead of a division by zero, which passes any limit that
  // is not negative.
  const f32 ratio = p50 > 0.0f ? p999 / p50 : 0.0f;
  Outcome out;
  out.pass = ratio <= limit;
  out.report = fmt::format(
      "MaxFrameTimeSpike({:.1f}x): p99.9={:.3f}ms p50={:.3f}ms ratio={:.1f}x avg={:.3f}ms worst={:.3f}ms ({} "
      "samples)",
      limit, p999 * 1000.0f, p50 * 1000.0f, ratio, avg * 1000.0f, worst * 1000.0f, n);
  // The full set of percentiles is printed just for a failing ratio.
  if (ratio > limit)
    out.before = fmt::format(
        "[TEST] Frame time percentiles: p50={:.3f}ms p90={:.3f}ms p99={:.3f}ms p99.9={:.3f}ms max={:.3f}ms\n",
        p50 * 1000.0f, p90 * 1000.0f, p99 * 1000.0f, p999 * 1000.0f, worst * 1000.0f);
  return out;
}

// Checks that a remote player was rendered in each expected combination of stance, pitch and body
// yaw. It picks one player's pose series, takes a baseline facing from the first stretch where
// that player stood still and level, then measures every cell's yaw offset from this baseline.
// Without a baseline the offsets would have no zero, so the check fails before looking at any
// cell.
Outcome pose_matrix_covered(const TestInputPlayer& r, const std::vector<ExpectedPose>& cells) {
  // The longest series; the map's order makes the lowest id win among equals.
  const std::vector<test_input::PoseSample>* series = nullptr;
  for (const auto& [id, list] : r.remote_pose_series)
    if (!series || list.size() > series->size()) series = &list;
  const auto no_baseline = [](game::usize samples) {
    return Outcome{false,
                   fmt::format("PoseMatrixCovered: no settled baseline facing found in {} samples (walker never "
                               "rendered a stable standing/level/idle pose)",
                               samples)};
  };
  // No remote player has a series, so the report names 0 samples.
  if (!series) return no_baseline(0);
  std::optional<f32> baseline;
  std::vector<f32> run;
  run.reserve(kBaselineRun);
  for (const test_input::PoseSample& s : *series) {
    // Crouching, looking up or down, or any state but idle breaks the stretch, since the ten
    // samples must follow each other. The negated comparison also rejects a NaN pitch.
    if (s.is_crouching || !(std::fabs(s.aim_pitch) < kLevelPitch) || s.anim_state != game::AnimationState::Idle) {
      run.clear();
      continue;
    }
    // Compares with the first sample of the stretch, not the previous one, so that a slow turn
    // cannot slip through. Yaws of 0, 2, 4 and 6 degrees break at 6, which then starts a new
    // stretch.
    if (!run.empty() && angle_between(s.body_yaw_deg, run.front()) > kBaselineSpreadDeg) run.clear();
    run.push_back(s.body_yaw_deg);
    if (run.size() == kBaselineRun) {
      f32 sum = 0.0f;
      for (const f32 yaw : run) sum += yaw;
      baseline = sum / static_cast<f32>(kBaselineRun);
      // The earliest settled stretch wins; later ones are not considered.
      break;
    }
  }
  if (!baseline) return no_baseline(series->size());
  Outcome out;
  game::usize rendered = 0;
  std::vector<game::usize> matching;
  // Each cell scans the whole series again, including the samples that formed the baseline, so one
  // sample can count for several cells with overlapping tolerances.
  for (const ExpectedPose& cell : cells) {
    matching.clear();
    game::usize run_length = 0, longest = 0;
    f32 low = 0.0f, high = 0.0f;
    game::usize in_stance = 0;
    for (game::usize i = 0; i < series->size(); ++i) {
      const test_input::PoseSample& s = (*series)[i];
      const bool stance = s.is_crouching == cell.crouch && pitch_bucket(s.aim_pitch) == cell.pitch;
      const f32 off = wrap_degrees(s.body_yaw_deg - *baseline);
      // Records the range of offsets seen in the right stance, whatever the yaw. A cell with no
      // match prints this range, which shows how far the facing was off.
      if (stance) {
        // The first sample in stance sets both ends; otherwise the initial 0 would be taken for an
        // observed offset.
        low = in_stance == 0 ? off : std::min(low, off);
        high = in_stance == 0 ? off : std::max(high, off);
        ++in_stance;
      }
      // Both sides are offsets from the baseline, and a difference equal to the tolerance still
      // matches.
      if (stance && angle_between(off, cell.yaw_off_deg) <= cell.yaw_tol_deg) {
        matching.push_back(i);
        // The longest unbroken run is printed for diagnosis and does not affect the result.
        longest = std::max(longest, ++run_length);
      } else {
        run_length = 0;
      }
    }
    const game::usize held = matching.size();
    // The total decides: 25 matches spread over several visits to the pose are as good as 25 in a
    // row.
    if (held >= kHeldToPass) ++rendered;
    const std::string expect = fmt::format("expect(crouch={} pitch={} yaw_off={}±{})", cell.crouch,
                                           pitch_bucket_name(cell.pitch), signed_plain(cell.yaw_off_deg),
                                           plain(cell.yaw_tol_deg));
    if (held == 0) {
      out.before += fmt::format(
          "[POSE_CHECK] FAIL {}: {} observed(NO MATCHING SAMPLE; stance-matching body_off range [{},{}] over {} "
          "samples)\n",
          cell.label, expect, signed_plain(low), signed_plain(high), in_stance);
      continue;
    }
    // The middle match stands for the cell in the report, since the first and last may lie on the
    // edge of a transition. With 25 matches it is the 13th.
    const test_input::PoseSample& mid = (*series)[matching[held / 2]];
    out.before += fmt::format(
        "[POSE_CHECK] {} {}: {} observed(crouch={} pitch={}({:+.2f}) body_off={:+.1f} state={}) held={} run={} "
        "t={:.2f}s tick={}\n",
        held >= kHeldToPass ? "PASS" : "FAIL", cell.label, expect, mid.is_crouching,
        pitch_bucket_name(pitch_bucket(mid.aim_pitch)), mid.aim_pitch, wrap_degrees(mid.body_yaw_deg - *baseline),
        animation_state_name(mid.anim_state), held, longest, static_cast<f32>(mid.tick) / kTicksPerSecond,
        mid.tick);
  }
  // Every cell has to be held; an empty list of cells passes once a baseline has been found.
  out.pass = rendered == cells.size();
  out.report = fmt::format("PoseMatrixCovered: {}/{} poses rendered correctly (baseline_facing={:+.1f}deg, {} samples)",
                           rendered, cells.size(), *baseline, series->size());
  return out;
}

// A check that reads one flag of the record.
Outcome flag(std::string_view name, bool value) { return {value, fmt::format("{}: {}", name, value)}; }

// The outcome of each kind of check against the runner's record, by family.
namespace a = assertion;
using Record = TestInputPlayer;

// ---- Movement ----

Outcome outcome_of(const Record& r, const a::MinSpeed& k) {
  return {r.max_speed_observed >= k.value,
          fmt::format("MinSpeed({:.1f}): {:.1f} >= {:.1f}", k.value, r.max_speed_observed, k.value)};
}
// The comparison is exact while the report rounds, so a peak of 6.001 passes and prints as 6.00 >
// 6.00.
Outcome outcome_of(const Record& r, const a::SpeedAboveBase&) {
  return {r.max_speed_observed > kBaseSpeed,
          fmt::format("SpeedAboveBase: {:.2f} > {:.2f}", r.max_speed_observed, kBaseSpeed)};
}
// Strict, so that a peak equal to the limit fails here and passes MinSpeed. With the same value
// exactly one of the two checks holds.
Outcome outcome_of(const Record& r, const a::MaxSpeedBelow& k) {
  return {r.max_speed_observed < k.value,
          fmt::format("MaxSpeedBelow({:.1f}): max {:.1f} < {:.1f}", k.value, r.max_speed_observed, k.value)};
}
// Looks at the last recorded speed, not at the peak that the checks above use.
Outcome outcome_of(const Record& r, const a::FinalSpeed& k) {
  const f32 diff = std::fabs(r.last_speed - k.expected);
  return {diff <= k.tolerance, fmt::format("FinalSpeed: {:.2f} ~= {:.2f} (diff {:.2f} <= {:.2f})",
                                           r.last_speed, k.expected, diff, k.tolerance)};
}
Outcome outcome_of(const Record& r, const a::MaxSpeedReversalsPerSec& k) {
  // The rate is taken over the sampled ticks rather than the whole run: 6 reversals over 2 s of
  // samples give 3.0 per second. With no samples the rate is 0, which passes any limit that is not
  // negative.
  const f32 grounded = static_cast<f32>(r.jitter_sample_ticks) / kTicksPerSecond;
  const f32 rate = grounded > 0.0f ? static_cast<f32>(r.speed_jitter_reversals) / grounded : 0.0f;
  return {
      rate <= k.value,
      fmt::format("MaxSpeedReversalsPerSec({:.1f}): {:.1f}/s ({} reversals over {:.2f}s grounded) <= {:.1f}",
                  k.value, rate, r.speed_jitter_reversals, grounded, k.value)};
}
// Reaching the limit already fails, unlike in MaxHorizontalDistanceTraveled below, where it still
// passes.
Outcome outcome_of(const Record& r, const a::MaxHeightBelow& k) {
  return {r.max_height_observed < k.value, fmt::format("MaxHeightBelow({:.1f}): max height {:.1f} < {:.1f}",
                                                       k.value, r.max_height_observed, k.value)};
}
Outcome outcome_of(const Record& r, const a::MaxHorizontalDistanceTraveled& k) {
  return {r.max_horizontal_distance_traveled <= k.value,
          fmt::format("MaxHorizontalDistanceTraveled({:.2f}): observed {:.2f} <= {:.2f}", k.value,
                      r.max_horizontal_distance_traveled, k.value)};
}
// The distance is measured in three dimensions, so a wrong height counts as much as a wrong place
// on the ground.
Outcome outcome_of(const Record& r, const a::AtPosition& k) {
  const f32 d = glm::distance(r.last_position, k.pos);
  return {d <= k.tolerance, fmt::format("AtPosition: dist {:.2f} <= {:.2f}", d, k.tolerance)};
}
// Prints the whole recorded path ahead of the result, on a pass as well as on a failure. The check
// holds when the cursor equals the number of gates.
Outcome outcome_of(const Record& r, const a::TraversedWaypoints& k) {
  Outcome out;
  out.before = fmt::format("[PATH-TRACE] {} samples over the run:\n", r.path_trace.size());
  for (const auto& [tick, p] : r.path_trace)
    out.before += fmt::format("[PATH-TRACE] tick={} pos=({:.2f},{:.2f},{:.2f})\n", tick, p.x, p.y, p.z);
  out.pass = r.waypoint_cursor == k.gates.size();
  // The cursor is a count of gates reached and thereby the index of the first one missed: at 2 of
  // 5, gates[2] is named, the third. The bounds test covers a cursor beyond the list.
  if (out.pass)
    out.report = fmt::format("TraversedWaypoints: all {} gates reached in order", k.gates.size());
  else
    out.report = fmt::format("TraversedWaypoints: only {}/{} gates reached — never reached '{}'",
                             r.waypoint_cursor, k.gates.size(),
                             r.waypoint_cursor < k.gates.size() ? k.gates[r.waypoint_cursor].label : "");
  return out;
}
Outcome outcome_of(const Record& r, const a::IsCrouching&) { return flag("IsCrouching", r.is_crouching); }
// Reads the same flag as IsCrouching, so of the two exactly one holds for a given record.
Outcome outcome_of(const Record& r, const a::NotCrouching&) { return flag("NotCrouching", !r.is_crouching); }
Outcome outcome_of(const Record& r, const a::IsGrounded&) { return flag("IsGrounded", r.is_grounded); }
Outcome outcome_of(const Record& r, const a::IsNotGrounded&) { return flag("IsNotGrounded", !r.is_grounded); }

// ---- Damage, death and ragdolls ----

Outcome outcome_of(const Record& r, const a::TookDamage&) {
  return {r.total_damage_taken > 0.0f, fmt::format("TookDamage: {:.1f} > 0", r.total_damage_taken)};
}
// The same test as TookDamage; the two differ in the label they print.
Outcome outcome_of(const Record& r, const a::TookAnyDamage&) {
  return {r.total_damage_taken > 0.0f, fmt::format("TookAnyDamage: {:.1f} > 0", r.total_damage_taken)};
}
// Takes the total from all sources, whereas MaxDamage below removes collisions and fire first.
Outcome outcome_of(const Record& r, const a::MinDamage& k) {
  return {r.total_damage_taken >= k.value,
          fmt::format("MinDamage({:.1f}): {:.1f} >= {:.1f}", k.value, r.total_damage_taken, k.value)};
}
// Derives weapon damage by subtracting the other tallies: 60 in total with 10 and 5 from
// collisions and 15 from fire leaves 30. Some weapon damage is required, so a run without a hit
// fails. The report names the collisions but not the fire.
Outcome outcome_of(const Record& r, const a::MaxDamage& k) {
  const f32 weapon =
      r.total_damage_taken - r.player_collision_damage_taken - r.collision_damage_taken - r.fire_damage_taken;
  const f32 collision = r.player_collision_damage_taken + r.collision_damage_taken;
  return {weapon > 0.0f && weapon <= k.value,
          fmt::format("MaxDamage({:.1f}) weapon: {:.1f} <= {:.1f} (collision={:.1f})", k.value, weapon,
                      k.value, collision)};
}
Outcome outcome_of(const Record& r, const a::TookCollisionDamage&) {
  return {r.collision_damage_taken > 0.0f,
          fmt::format("TookCollisionDamage: {:.1f} > 0", r.collision_damage_taken)};
}
// Collisions with players have a tally separate from the one that TookCollisionDamage reads;
// neither check satisfies the other.
Outcome outcome_of(const Record& r, const a::TookPlayerCollisionDamage&) {
  return {r.player_collision_damage_taken > 0.0f,
          fmt::format("TookPlayerCollisionDamage: {:.1f} > 0", r.player_collision_damage_taken)};
}
Outcome outcome_of(const Record& r, const a::MinPlayerCollisionDamage& k) {
  return {r.player_collision_damage_taken >= k.value,
          fmt::format("MinPlayerCollisionDamage({:.1f}): {:.1f} >= {:.1f}", k.value,
                      r.player_collision_damage_taken, k.value)};
}
// Health is derived from the damage total, not read from the game, and is not clamped. A total of
// 130 gives -30, so an expected 0 would need a tolerance of 30.
Outcome outcome_of(const Record& r, const a::HealthAt& k) {
  const f32 health = kFullHealth - r.total_damage_taken;
  const f32 diff = std::fabs(health - k.expected);
  return {diff <= k.tolerance, fmt::format("HealthAt: {:.1f} ~= {:.1f} (diff {:.1f} <= {:.1f})", health,
                                           k.expected, diff, k.tolerance)};
}
Outcome outcome_of(const Record& r, const a::FriendlyFireReduced&) {
  return flag("FriendlyFireReduced", r.friendly_fire_dealt);
}
Outcome outcome_of(const Record& r, const a::Died&) {
  return {r.deaths != 0, fmt::format("Died: {} deaths", r.deaths)};
}
// Depends on the death count, not on the player's present state: one counted death is enough to
// fail it.
Outcome outcome_of(const Record& r, const a::IsAlive&) {
  return {r.deaths == 0, fmt::format("IsAlive: deaths={}", r.deaths)};
}
Outcome outcome_of(const Record& r, const a::DiedFromEnvironment&) {
  return flag("DiedFromEnvironment", r.died_from_environment);
}
Outcome outcome_of(const Record& r, const a::RagdollSpawned&) {
  return {!r.ragdoll_spawns.empty(), fmt::format("RagdollSpawned: {} ragdoll(s)", r.ragdoll_spawns.size())};
}
// Compares the greatest recorded drift, so where a ragdoll came to rest does not matter by itself.
Outcome outcome_of(const Record& r, const a::RagdollFlew& k) {
  return {r.ragdoll_max_distance >= k.min_dist,
          fmt::format("RagdollFlew: max drift {:.2f}m >= {:.2f}m", r.ragdoll_max_distance, k.min_dist)};
}

// ---- Kills and assists ----

Outcome outcome_of(const Record& r, const a::GotKill&) {
  return {r.kills != 0, fmt::format("GotKill: {} kills", r.kills)};
}
Outcome outcome_of(const Record& r, const a::MinTotalKills& k) {
  return {r.kills >= k.kills, fmt::format("MinTotalKills: {} >= {}", r.kills, k.kills)};
}
Outcome outcome_of(const Record& r, const a::GotHeadshotKill&) {
  return {r.headshot_kills != 0, fmt::format("GotHeadshotKill: {} headshots", r.headshot_kills)};
}
Outcome outcome_of(const Record& r, const a::MinAssists& k) {
  return {r.assists >= k.assists, fmt::format("MinAssists({}): {} >= {}", k.assists, r.assists, k.assists)};
}
// Reads a separate counter from MinAssists, so the two checks can be set independently.
Outcome outcome_of(const Record& r, const a::MinFlashAssists& k) {
  return {r.flash_assists >= k.assists,
          fmt::format("MinFlashAssists({}): {} >= {}", k.assists, r.flash_assists, k.assists)};
}
// The last assist's share against a floor (`at_least`) or a ceiling.
Outcome assist_share(const Record& r, f32 share, bool at_least) {
  // With no assist the share counts as 0: a floor above 0 then fails, but a ceiling passes. Pair a
  // ceiling with MinAssists to prove that there was an assist. The total credit is printed for
  // information.
  const f32 last = r.last_assist_share.value_or(0.0f);
  return {at_least ? last >= share : last <= share,
          fmt::format("{}AssistShare({:.2f}): last={:.2f} (total_credit={:.2f})", at_least ? "Min" : "Max",
                      share, last, r.assist_score_credit)};
}
Outcome outcome_of(const Record& r, const a::MinAssistShare& k) { return assist_share(r, k.share, true); }
Outcome outcome_of(const Record& r, const a::MaxAssistShare& k) { return assist_share(r, k.share, false); }

// ---- Sound ----

struct FlybyCounts {
  // of_tier stays 0 when no tier was asked for, and it cannot exceed audible.
  game::usize audible = 0, of_tier = 0;
};
// The flybys with a clear path, and those of them of `tier` when one is named.
FlybyCounts flyby_counts(const Record& r, std::optional<std::string_view> tier) {
  FlybyCounts counts;
  for (const auto& [kind, miss, clear] : r.flyby_events) {
    // The flag adds 1 for a clear path and 0 otherwise.
    counts.audible += clear;
    if (tier) counts.of_tier += clear && kind == *tier;
  }
  return counts;
}
// The total in the report includes flybys without a clear path, so "0 matching events" can stand
// beside a total above zero.
Outcome outcome_of(const Record& r, const a::FlybyHeard& k) {
  const game::usize of_tier = flyby_counts(r, k.tier).of_tier;
  return {of_tier > 0, fmt::format("FlybyHeard({}): {} matching events (total seen: {})", k.tier, of_tier,
                                   r.flyby_events.size())};
}
Outcome outcome_of(const Record& r, const a::FlybyCount& k) {
  const game::usize audible = flyby_counts(r, std::nullopt).audible;
  return {audible >= k.min, fmt::format("FlybyCount: {} audible >= {}", audible, k.min)};
}
// Flybys may have been classified and the check still passes, provided that none had a clear path.
Outcome outcome_of(const Record& r, const a::NoFlyby&) {
  const game::usize audible = flyby_counts(r, std::nullopt).audible;
  return {audible == 0, fmt::format("NoFlyby: {} audible flybys (expected 0; {} total classified)", audible,
                                    r.flyby_events.size())};
}
Outcome outcome_of(const Record& r, const a::SurfaceImpactHeard& k) {
  // A material without an entry counts as 0 impacts. Using find rather than operator[] is
  // necessary because the record is const.
  const auto it = r.surface_impacts_by_material.find(k.material);
  const u32 count = it == r.surface_impacts_by_material.end() ? 0 : it->second;
  std::string counts = "{";
  // The text holds just the opening brace before the first entry, so the separator starts with the
  // second.
  for (const auto& [material, n] : r.surface_impacts_by_material)
    counts += fmt::format("{}\"{}\": {}", counts.size() > 1 ? ", " : "", material, n);
  counts += "}";
  return {count >= k.min, fmt::format("SurfaceImpactHeard({}): {} >= {} (by-material counts: {})", k.material,
                                      count, k.min, counts)};
}
// Uses the loudest gain recorded for the stem. A stem with no entry has a peak of 0, so a misspelt
// name fails any floor above 0.
Outcome outcome_of(const Record& r, const a::AmbientZoneHeard& k) {
  const auto it = r.max_ambient_gain_per_stem.find(k.stem);
  const f32 peak = it == r.max_ambient_gain_per_stem.end() ? 0.0f : it->second;
  return {peak >= k.min_gain,
          fmt::format("AmbientZoneHeard({}, >={:.3f}): peak={:.3f}", k.stem, k.min_gain, peak)};
}
Outcome outcome_of(const Record& r, const a::LimiterEngaged& k) {
  return {r.max_limiter_reduction_db_observed >= k.min_reduction_db,
          fmt::format("LimiterEngaged(>={:.2f} dB): peak={:.2f} dB", k.min_reduction_db,
                      r.max_limiter_reduction_db_observed)};
}
Outcome outcome_of(const Record& r, const a::TinnitusPeakAbove& k) {
  return {r.max_tinnitus_observed >= k.level,
          fmt::format("TinnitusPeakAbove({:.2f}): peak={:.2f}", k.level, r.max_tinnitus_observed)};
}
// The strict counterpart of TinnitusPeakAbove: at the same level exactly one of them passes.
Outcome outcome_of(const Record& r, const a::TinnitusPeakBelow& k) {
  return {r.max_tinnitus_observed < k.level,
          fmt::format("TinnitusPeakBelow({:.2f}): peak={:.2f}", k.level, r.max_tinnitus_observed)};
}
// Reads the last value rather than the peak. Together with TinnitusPeakAbove it shows that the
// effect rose and then faded.
Outcome outcome_of(const Record& r, const a::TinnitusFinalBelow& k) {
  return {r.last_tinnitus_observed < k.level,
          fmt::format("TinnitusFinalBelow({:.2f}): final={:.2f}", k.level, r.last_tinnitus_observed)};
}

// ---- Weapons and inventory ----

Outcome outcome_of(const Record& r, const a::HasAmmo&) { return flag("HasAmmo", r.has_ammo); }
// Compares the present count with the starting one, so it fails if the count is back at the start,
// whatever was fired in between.
Outcome outcome_of(const Record& r, const a::AmmoConsumed&) {
  return {r.current_ammo < r.starting_ammo,
          fmt::format("AmmoConsumed: {} < {} (start)", r.current_ammo, r.starting_ammo)};
}
Outcome outcome_of(const Record& r, const a::AmmoCount& k) {
  return {r.current_ammo == k.rounds, fmt::format("AmmoCount: {} == {}", r.current_ammo, k.rounds)};
}
// Collects all missing names, so that one failure reports the whole gap. The order of the switches
// does not matter, and an empty list passes. The views point into the check, which outlives this
// call.
Outcome outcome_of(const Record& r, const a::AllWeaponsSwitched& k) {
  std::vector<std::string_view> missing;
  for (const std::string_view name : k.names)
    if (std::ranges::none_of(r.weapons_switched, [&](const auto& s) { return s.first == name; }))
      missing.push_back(name);
  if (missing.empty()) return {true, fmt::format("AllWeaponsSwitched: {} weapons verified", k.names.size())};
  return {false, fmt::format("AllWeaponsSwitched: missing {}", quoted_list(missing))};
}
// The report lists every recorded reload on a pass too, which shows what else was observed.
Outcome outcome_of(const Record& r, const a::ReloadStarted& k) {
  return {std::ranges::find(r.reloads_started, k.name) != r.reloads_started.end(),
          fmt::format("ReloadStarted({}): observed {}", k.name, quoted_list(r.reloads_started))};
}
Outcome outcome_of(const Record& r, const a::IsZoomed&) { return flag("IsZoomed", r.is_zoomed); }
Outcome outcome_of(const Record& r, const a::NotZoomed&) { return flag("NotZoomed", !r.is_zoomed); }
Outcome outcome_of(const Record& r, const a::ViewmodelRenderPathConsistent&) {
  const auto& samples = r.viewmodel_render_path_samples;
  // One sample would agree with itself, so two are needed before agreement means anything.
  if (samples.size() < 2)
    return {false, fmt::format("ViewmodelRenderPathConsistent: need >=2 samples, got {}", samples.size())};
  // The first sample is the baseline. If all equal it, they also equal each other, so no pairwise
  // comparison is needed.
  const std::string& first = samples.front().second;
  if (std::ranges::all_of(samples, [&](const auto& s) { return s.second == first; }))
    return {true, fmt::format("ViewmodelRenderPathConsistent: {} samples all {}", samples.size(), first)};
  std::string listed;
  for (const auto& [key, value] : samples)
    listed += fmt::format("{}{}={}", listed.empty() ? "" : ", ", key, value);
  return {false, fmt::format("ViewmodelRenderPathConsistent: baseline={} samples=[{}]", first, listed)};
}
// The last confirmed name of an inventory slot against the expected one.
Outcome slot_became(std::string_view check, const std::optional<std::string>& confirmed,
                    std::string_view expected) {
  // The placeholder is meant for the report. The test also requires a confirmed value, or an
  // expected name spelled like the placeholder would match a slot that had no update.
  const std::string last = or_none(confirmed, "(no update)");
  return {confirmed && last == expected, fmt::format("{}({}): last confirmed = {}", check, expected, last)};
}
Outcome outcome_of(const Record& r, const a::OffhandBecame& k) {
  return slot_became("OffhandBecame", r.last_offhand_name, k.name);
}
Outcome outcome_of(const Record& r, const a::PrimaryIs& k) {
  return slot_became("PrimaryIs", r.last_primary_name, k.name);
}
Outcome outcome_of(const Record& r, const a::PistolSlotRefilled&) {
  return flag("PistolSlotRefilled", r.pistol_slot_refilled);
}
Outcome outcome_of(const Record& r, const a::GroundGunSeen&) {
  return {!r.ground_guns_appeared.empty(),
          fmt::format("GroundGunSeen: {} ground gun(s) appeared", r.ground_guns_appeared.size())};
}
// Counts entries, not distinct names, so a name recorded twice counts twice.
Outcome outcome_of(const Record& r, const a::MinGroundGunsAppeared& k) {
  return {r.ground_guns_appeared.size() >= k.count,
          fmt::format("MinGroundGunsAppeared({}): saw {}", k.count, r.ground_guns_appeared.size())};
}
// Each wanted name needs one matching entry, and a name wanted twice is satisfied by the same one.
// Use MinGroundGunsAppeared to ask for a number.
Outcome outcome_of(const Record& r, const a::GroundGunsSeen& k) {
  std::vector<std::string_view> missing;
  for (const std::string_view name : k.names)
    if (std::ranges::find(r.ground_guns_appeared, name) == r.ground_guns_appeared.end())
      missing.push_back(name);
  const std::string saw = quoted_list(r.ground_guns_appeared);
  if (missing.empty())
    return {true, fmt::format("GroundGunsSeen: all of {} appeared (saw {})", quoted_list(k.names), saw)};
  return {false, fmt::format("GroundGunsSeen: missing {} (saw {})", quoted_list(missing), saw)};
}
Outcome outcome_of(const Record& r, const a::GroundGunGoneSeen&) {
  return {r.ground_guns_gone != 0, fmt::format("GroundGunGoneSeen: {} despawn(s)", r.ground_guns_gone)};
}
// Needs at least one shot from each hand; many shots from one do not make up for none from the
// other.
Outcome outcome_of(const Record& r, const a::DualFiredBothHands&) {
  return {r.main_hand_shots != 0 && r.offhand_shots != 0,
          fmt::format("DualFiredBothHands: main={} offhand={}", r.main_hand_shots, r.offhand_shots)};
}
Outcome outcome_of(const Record& r, const a::MinMainHandShots& k) {
  return {r.main_hand_shots >= k.shots, fmt::format("MinMainHandShots({}): {}", k.shots, r.main_hand_shots)};
}
// Searches the recorded weapon ids, while NoOffhandShots below reads the shot counter.
Outcome outcome_of(const Record& r, const a::OffhandFiredWeapon& k) {
  const auto count = std::ranges::count(r.offhand_shot_weapon_ids, k.weapon_id);
  std::string ids = "[";
  for (const game::u8 id : r.offhand_shot_weapon_ids)
    ids += fmt::format("{}{}", ids.size() > 1 ? ", " : "", id);
  ids += "]";
  return {count > 0,
          fmt::format("OffhandFiredWeapon({}): {} shot(s) (all offhand ids: {})", k.weapon_id, count, ids)};
}
Outcome outcome_of(const Record& r, const a::NoOffhandShots&) {
  return {r.offhand_shots == 0, fmt::format("NoOffhandShots: {} offhand shot(s) (want 0)", r.offhand_shots)};
}

// ---- Rounds and the match ----

Outcome outcome_of(const Record& r, const a::MinRoundsPlayed& k) {
  return {r.rounds_started.size() >= k.rounds,
          fmt::format("MinRoundsPlayed: {} >= {}", r.rounds_started.size(), k.rounds)};
}
// Passes when no round start has been recorded, so it holds from the beginning and can turn false
// as the run goes on.
Outcome outcome_of(const Record& r, const a::NoRoundStarted&) {
  return {r.rounds_started.empty(),
          fmt::format("NoRoundStarted: {} round(s) started", r.rounds_started.size())};
}
Outcome outcome_of(const Record& r, const a::MinRoundsWon& k) {
  return {r.rounds_won >= k.rounds, fmt::format("MinRoundsWon: {} >= {}", r.rounds_won, k.rounds)};
}
Outcome outcome_of(const Record& r, const a::MatchCompleted&) {
  return flag("MatchCompleted", r.match_completed);
}
// An empty reason compares unequal to the text, so the check fails before any round has ended, and
// the report then says (none).
Outcome outcome_of(const Record& r, const a::RoundEndedByElimination&) {
  return {r.last_round_end_reason == "Elimination", fmt::format("RoundEndedByElimination: last reason = {}",
                                                                or_none(r.last_round_end_reason, "(none)"))};
}
// Both the reason and the winner of the last ended round must match. A timeout in an earlier round
// is no longer visible here.
Outcome outcome_of(const Record& r, const a::RoundEndedByTimeout& k) {
  return {
      r.last_round_end_reason == "Timeout" && r.last_round_end_winner == k.winner,
      fmt::format("RoundEndedByTimeout({}): last reason = {}, winner = {}", k.winner,
                  or_none(r.last_round_end_reason, "(none)"), or_none(r.last_round_end_winner, "(none)"))};
}
Outcome outcome_of(const Record& r, const a::ScoreAfterRoundEnd& k) {
  // Without an ended round there is no score to compare, and the separate message keeps this apart
  // from a wrong score.
  if (!r.last_round_end_scores)
    return {false, fmt::format("ScoreAfterRoundEnd({}-{}): no RoundEnded seen", k.red, k.blue)};
  // The pair holds red first and blue second; the order here must follow that.
  const auto [red, blue] = *r.last_round_end_scores;
  return {red == k.red && blue == k.blue,
          fmt::format("ScoreAfterRoundEnd({}-{}): got {}-{}", k.red, k.blue, red, blue)};
}

// ---- Money ----

Outcome outcome_of(const Record& r, const a::MinMoney& k) {
  return {r.money_current >= k.dollars, fmt::format("MinMoney: ${} >= ${}", r.money_current, k.dollars)};
}
// Judges the current balance. With the same amount, MinMoney and MaxMoney together demand an exact
// balance.
Outcome outcome_of(const Record& r, const a::MaxMoney& k) {
  return {r.money_current <= k.dollars, fmt::format("MaxMoney: ${} <= ${}", r.money_current, k.dollars)};
}
// The recorded flag alone decides; the starting and current balances are printed to explain it.
Outcome outcome_of(const Record& r, const a::MoneyIncreased&) {
  return {r.money_increased, fmt::format("MoneyIncreased: {} (start ${}, current ${})", r.money_increased,
                                         r.money_start, r.money_current)};
}
Outcome outcome_of(const Record& r, const a::ReceivedKillReward&) {
  return flag("ReceivedKillReward", r.received_kill_reward);
}

// ---- Grenades and fire ----

Outcome outcome_of(const Record& r, const a::WasFlashed&) { return flag("WasFlashed", r.was_flashed); }
Outcome outcome_of(const Record& r, const a::SmokeDeployed&) {
  return flag("SmokeDeployed", r.smoke_deployed);
}
// Tests the recorded maximum height, and fails when there is none, so a run without smoke cannot
// pass by default.
Outcome outcome_of(const Record& r, const a::SmokeDeployedBelowY& k) {
  const std::string max_y =
      r.smoke_deployed_max_y ? fmt::format("{:.2f}", *r.smoke_deployed_max_y) : std::string("none");
  return {r.smoke_deployed_max_y && *r.smoke_deployed_max_y <= k.y,
          fmt::format("SmokeDeployedBelowY({:.2f}): max_y={}", k.y, max_y)};
}
// Takes the widest distance between any two smokes, measured on the ground with height ignored.
// Smokes at x = 0, 3 and 10 on the same z give 10. Two are required, since otherwise the initial 0
// could pass a range that starts at 0.
Outcome outcome_of(const Record& r, const a::SmokesLandedSeparation& k) {
  f32 widest = 0.0f;
  const auto& p = r.smoke_positions;
  for (game::usize i = 0; i < p.size(); ++i)
    for (game::usize j = i + 1; j < p.size(); ++j)
      widest = std::max(widest, std::hypot(p[i].x - p[j].x, p[i].z - p[j].z));
  return {p.size() >= 2 && k.min <= widest && widest <= k.max,
          fmt::format("SmokesLandedSeparation([{:.2f}, {:.2f}]): {} smokes, max_sep={:.2f}", k.min, k.max,
                      p.size(), widest)};
}
Outcome outcome_of(const Record& r, const a::CookedGrenadeDroppedOnDeath&) {
  return flag("CookedGrenadeDroppedOnDeath", r.cooked_grenade_dropped_on_death);
}
Outcome outcome_of(const Record& r, const a::FireZoneActive&) {
  return flag("FireZoneActive", r.fire_zone_active);
}
Outcome outcome_of(const Record& r, const a::TookFireDamage& k) {
  return {r.fire_damage_taken >= k.value,
          fmt::format("TookFireDamage({:.1f}): {:.1f} >= {:.1f}", k.value, r.fire_damage_taken, k.value)};
}
Outcome outcome_of(const Record& r, const a::FireTileSpread& k) {
  return {r.fire_tile_y_spread >= k.min_spread,
          fmt::format("FireTileSpread({:.2f}): {:.2f} >= {:.2f}", k.min_spread, r.fire_tile_y_spread,
                      k.min_spread)};
}
// Demands a number of tiles, whereas FireTileSpread above looks at their difference in height.
Outcome outcome_of(const Record& r, const a::FireTileCount& k) {
  return {r.fire_tile_count >= k.min_count,
          fmt::format("FireTileCount({}): {} >= {}", k.min_count, r.fire_tile_count, k.min_count)};
}

// ---- The bomb ----

Outcome outcome_of(const Record& r, const a::BombPlanted&) { return flag("BombPlanted", r.bomb_planted); }
Outcome outcome_of(const Record& r, const a::BombDefused&) { return flag("BombDefused", r.bomb_defused); }
// Counts the labels that stand over their zone: within 0.05 of the centre on both ground axes and
// more than 1 above it. A label exactly 1 above does not count.
Outcome outcome_of(const Record& r, const a::SiteMarkersCentered& k) {
  const auto centred = std::ranges::count_if(r.site_markers, [](const auto& m) {
    const auto& [zone, label] = m;
    return std::fabs(label.x - zone.x) < kMarkerCentreTolerance &&
           std::fabs(label.z - zone.z) < kMarkerCentreTolerance && label.y - zone.y > kMarkerMinRise;
  });
  // count_if returns a signed number, so it is converted before it meets the unsigned minimum.
  return {static_cast<game::usize>(centred) >= k.min,
          fmt::format("SiteMarkersCentered: {} of {} markers centred+above (need {})", centred,
                      r.site_markers.size(), k.min)};
}

// ---- Remote players ----

Outcome outcome_of(const Record& r, const a::RemotePlayersObserved& k) {
  return {r.remote_observations.size() >= k.players,
          fmt::format("RemotePlayersObserved({}): saw {}", k.players, r.remote_observations.size())};
}
// One player who drifted far enough is sufficient. Without any remote players the drift is 0,
// which passes only a minimum of 0 or less.
Outcome outcome_of(const Record& r, const a::RemotePlayerMaxDrift& k) {
  f32 drift = 0.0f;
  for (const auto& [id, o] : r.remote_observations) drift = std::max(drift, o.max_drift);
  return {drift >= k.metres,
          fmt::format("RemotePlayerMaxDrift({:.2f}m): max observed {:.2f}m across {} players", k.metres,
                      drift, r.remote_observations.size())};
}
// The fastest move between two pose samples against a ceiling (`at_most`) or a floor.
Outcome remote_pose_delta(const Record& r, f32 value, bool at_most) {
  // With nobody observed the peak stays 0, so a ceiling passes without evidence. Pair it with
  // RemotePlayersObserved to prove that there was someone to measure.
  f32 peak = 0.0f;
  for (const auto& [id, o] : r.remote_observations) peak = std::max(peak, o.max_speed_between_samples_mps);
  return {at_most ? peak <= value : peak >= value,
          fmt::format("{}RemotePoseDeltaMetersPerSec({:.2f}): peak {:.2f} m/s across {} players",
                      at_most ? "Max" : "Min", value, peak, r.remote_observations.size())};
}
Outcome outcome_of(const Record& r, const a::MaxRemotePoseDeltaMetersPerSec& k) {
  return remote_pose_delta(r, k.value, true);
}
Outcome outcome_of(const Record& r, const a::MinRemotePoseDeltaMetersPerSec& k) {
  return remote_pose_delta(r, k.value, false);
}
// Measures needless turning: the total path of the body yaw less the net turn from first to last.
// A path of 400 degrees that ends 40 from its start has wound 360, while a direct turn of 40 has
// wound 0. The player with the largest value is judged and named in the report.
Outcome outcome_of(const Record& r, const a::MaxRemoteBodyYawWindDeg& k) {
  f32 peak = 0.0f;
  game::u32 peak_id = 0;
  bool first = true;
  for (const auto& [id, o] : r.remote_observations) {
    f32 net = 0.0f;
    if (o.first_body_yaw_deg && o.prev_body_yaw_deg)
      net = std::fabs(wrap_degrees(*o.prev_body_yaw_deg - *o.first_body_yaw_deg));
    // Rounding can make the path slightly shorter than the net turn; the lower bound removes the
    // negative remainder.
    const f32 wind = std::max(o.total_body_yaw_path_deg - net, 0.0f);
    // The first player is taken even at 0, so that the report names a real id when nobody wound at
    // all.
    if (first || wind > peak) peak = wind, peak_id = id.value;
    first = false;
  }
  return {peak <= k.degrees,
          fmt::format("MaxRemoteBodyYawWindDeg({}): peak body-yaw wind {}deg (pid={}) across {} players",
                      plain(k.degrees), plain(peak), peak_id, r.remote_observations.size())};
}
Outcome outcome_of(const Record& r, const a::MaxAnimStateFlipsPerSec& k) {
  // The lower bound avoids a division by zero when the check runs at tick 0.
  const f32 run_seconds = std::max(static_cast<f32>(r.current_tick) / kTicksPerSecond, 0.001f);
  u32 flips = 0, pid = 0;
  bool first = true;
  for (const auto& [id, o] : r.remote_observations) {
    // Picks the single player with the most flips rather than a sum, so the limit does not depend
    // on how many players there are.
    if (first || o.anim_state_flip_count > flips) flips = o.anim_state_flip_count, pid = id.value;
    first = false;
  }
  const f32 rate = static_cast<f32>(flips) / run_seconds;
  return {rate <= k.value,
          fmt::format(
              "MaxAnimStateFlipsPerSec({:.2f}): peak {:.2f}/s ({} flips over {:.2f}s) on pid={} across {} "
              "players",
              k.value, rate, flips, run_seconds, pid, r.remote_observations.size())};
}
// One player seen reloading is enough; the report sets their number against all those observed.
Outcome outcome_of(const Record& r, const a::ObservedRemoteReloading&) {
  const auto reloading =
      std::ranges::count_if(r.remote_observations, [](const auto& o) { return o.second.observed_reloading; });
  return {reloading > 0, fmt::format("ObservedRemoteReloading: {} players, {} of which showed Reloading",
                                     r.remote_observations.size(), reloading)};
}
Outcome outcome_of(const Record& r, const a::PoseMatrixCovered& k) { return pose_matrix_covered(r, k.cells); }

// ---- The connection, the teams and who comes and goes ----

Outcome outcome_of(const Record& r, const a::Connected&) { return flag("Connected", r.connected); }
Outcome outcome_of(const Record& r, const a::TeamIs& k) {
  return {r.local_team == k.team,
          fmt::format("TeamIs({}): actual={}", game::team_name(k.team), game::team_name(r.local_team))};
}
// The expected value may be false, which makes this a check that the sides were not swapped.
Outcome outcome_of(const Record& r, const a::SidesSwapped& k) {
  return {r.sides_swapped == k.expected,
          fmt::format("SidesSwapped({}): actual={}", k.expected, r.sides_swapped)};
}
Outcome outcome_of(const Record& r, const a::MinRemoteJoins& k) {
  return {r.remote_joins >= k.joins, fmt::format("MinRemoteJoins({}): saw {}", k.joins, r.remote_joins)};
}
Outcome outcome_of(const Record& r, const a::MinRemoteLeaves& k) {
  return {r.remote_leaves >= k.leaves, fmt::format("MinRemoteLeaves({}): saw {}", k.leaves, r.remote_leaves)};
}
// Finds a name that has left and has been recorded as joining at least twice, the second time
// being the return. It goes by name and does not compare the order of events, so two players who
// share a name would look like one who came back.
Outcome outcome_of(const Record& r, const a::RemotePlayerRejoined&) {
  const bool rejoined = std::ranges::any_of(r.remote_left_names, [&](const std::string& name) {
    return std::ranges::count(r.remote_joined_names, name) >= 2;
  });
  return flag("RemotePlayerRejoined", rejoined);
}

// ---- Moderation ----

Outcome outcome_of(const Record& r, const a::SawBanAnnounceReason& k) {
  std::string seen = "[";
  for (const auto reason : r.ban_announce_reasons)
    seen += fmt::format("{}{}", seen.size() > 1 ? ", " : "", game::protocol::ban_reason_name(reason));
  seen += "]";
  return {
      std::ranges::find(r.ban_announce_reasons, k.reason) != r.ban_announce_reasons.end(),
      fmt::format("SawBanAnnounceReason({}): received {}", game::protocol::ban_reason_name(k.reason), seen)};
}
// Needs a tally that was once above zero and none open now. Without the first condition a run in
// which nobody voted would pass.
Outcome outcome_of(const Record& r, const a::KickTallyWithdrawn&) {
  std::string open = "{";
  for (const auto& [target, halves] : r.kick_tally_halves_by_target)
    open += fmt::format("{}{}: {}", open.size() > 1 ? ", " : "", target.value, halves);
  open += "}";
  return {
      r.kick_tally_ever_nonzero && r.kick_tally_halves_by_target.empty(),
      fmt::format("KickTallyWithdrawn: ever_nonzero={} open_tallies={}", r.kick_tally_ever_nonzero, open)};
}

// ---- Prediction, frames and screenshots ----

Outcome outcome_of(const Record& r, const a::NoReconcileSnaps&) {
  return {r.final_reconcile_snap_count == 0,
          fmt::format("NoReconcileSnaps: {} snap events", r.final_reconcile_snap_count)};
}
Outcome outcome_of(const Record& r, const a::MinReconcileSnaps& k) {
  return {r.final_reconcile_snap_count >= k.snaps,
          fmt::format("MinReconcileSnaps({}): {} snap events", k.snaps, r.final_reconcile_snap_count)};
}
// With the same number, this and MinReconcileSnaps together demand an exact count.
Outcome outcome_of(const Record& r, const a::MaxReconcileSnaps& k) {
  return {r.final_reconcile_snap_count <= k.snaps,
          fmt::format("MaxReconcileSnaps({}): {} snap events", k.snaps, r.final_reconcile_snap_count)};
}
// Judges the largest single correction, so many small ones pass here; MaxReconcileSnaps limits how
// often they occur.
Outcome outcome_of(const Record& r, const a::MaxReconcileCorrectionMeters& k) {
  return {r.max_reconcile_correction_m <= k.metres,
          fmt::format("MaxReconcileCorrectionMeters({:.2f}): worst snap = {:.3f}m", k.metres,
                      r.max_reconcile_correction_m)};
}
Outcome outcome_of(const Record& r, const a::MaxFrameTimeSpike& k) {
  return frame_time_spike(r.frame_times, k.ratio);
}
// Counts all recorded frames, warm-up included, so reaching this number does not guarantee enough
// samples for MaxFrameTimeSpike.
Outcome outcome_of(const Record& r, const a::MinFrameTimeSamples& k) {
  return {r.frame_times.size() >= k.frames,
          fmt::format("MinFrameTimeSamples: {} >= {}", r.frame_times.size(), k.frames)};
}
Outcome outcome_of(const Record& r, const a::ScreenshotsCaptured& k) {
  return {r.screenshots_captured.size() >= k.count,
          fmt::format("ScreenshotsCaptured: {} >= {}", r.screenshots_captured.size(), k.count)};
}

// One check against the runner's record: every kind has its overload above.
Outcome evaluate(const Record& r, const TestAssertion& check) {
  // The visitor must compile for each kind in the variant, so a new kind without an outcome_of
  // overload stops the build instead of being skipped at run time.
  return std::visit([&](const auto& kind) { return outcome_of(r, kind); }, check);
}
}  // namespace test_assertions_cpp

// Fails when no scenario is loaded. A scenario with an empty list of checks passes, since nothing
// can fail. Every call evaluates from the first check again, against the record as it stands.
TestVerdict TestInputPlayer::check_assertions() const {
  using namespace test_assertions_cpp;
  if (!scenario) return {TestVerdict::Kind::Failed, "No scenario loaded"};
  report_text::emit(fmt::format("\n[TEST] Checking {} assertions...\n", scenario->assertions.size()));
  for (const TestAssertion& check : scenario->assertions) {
    Outcome outcome = evaluate(*this, check);
    // before leads the line because it holds whole lines of its own, such as the path trace or the
    // pose results.
    report_text::emit(fmt::format("{}{} {}\n", outcome.before, outcome.pass ? "[ASSERT:PASS]" : "[ASSERT:FAIL]",
                                  outcome.report));
    // The report has been printed by now, so it can be moved into the verdict. Checks after this
    // one are neither evaluated nor printed.
    if (!outcome.pass) return {TestVerdict::Kind::Failed, std::move(outcome.report)};
  }
  // Reached once every check has passed, so this line does not appear after a failure.
  report_text::emit("[RESULT] PASS\n");
  return {};
}

}  // namespace varlen::client
