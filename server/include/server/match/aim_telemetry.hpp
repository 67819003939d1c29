#pragma once

// How each player aims, shoots and moves during a recorded match: the sums and counters that
// become the aim columns of the player's stored row, and the working state they are measured
// from (exposures between enemy pairs, recent view samples, sprays, movement-key watchers).
// The store derives averages and suspicion scores; nothing here judges a player, except the
// silent-aim detector of the shot hook.
//
// The hooks are members of `StatsRecorder`; the core calls these three:
//   - `stats_aim_tick()` every server tick, after the physics step (it samples every 4th tick);
//   - `stats_aim_on_shot(...)` once per processed shot, right after `stats_note_shot`;
//   - `stats_aim_on_input(...)` once per input frame applied to a living player.
// Weapon hits, kills, grenade throws and the round end are fed by the match logic itself.
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "stats/match_player_row.hpp"

namespace varlen::server::match {

using game::f32;
using game::f64;
using game::i8;
using game::u32;
using game::u64;
using game::usize;

// The stored aim columns plus what the recorder folds into other columns at match end.
struct AimAccum : stats::AimColumns {
  f64 kill_isolation_sum = 0.0;
  u32 kill_isolation_kills = 0;
};

namespace aim_telemetry {

inline constexpr u64 kSampleEvery = 4;
inline constexpr usize kPoseHistoryLen = 16;
// Sight lost this long ago: the pair's entry goes. A re-exposure sooner is a quick re-peek.
inline constexpr u64 kForgetAfterTicks = 578;
inline constexpr u64 kRepeekWithinTicks = 577;
inline constexpr u64 kFlickSpanTicks = 19;
inline constexpr f64 kMaxTtdMs = 2000.0;
inline constexpr f64 kMaxTtkMs = 3000.0;
inline constexpr f32 kDegPerRad = 57.29578f;

struct PoseSample {
  u64 tick = 0;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  f32 speed = 0.0f;  // horizontal
};

// Ticks a spray may pause between shots: 1.5 shot intervals of the weapon, rounded up.
u64 spray_window_ticks(game::WeaponType weapon);

// (sin yaw · cos pitch, −sin pitch, cos yaw · cos pitch), normalised; none for non-finite angles.
std::optional<glm::vec3> view_direction(f32 yaw, f32 pitch);

}  // namespace aim_telemetry

// The latest exposure of a target to an observer.
struct EngageState {
  u64 since_tick = 0;
  u64 lost_tick = 0;  // 0 while in view since the exposure
  u64 first_damage_tick = 0;
  f32 exposure_deg = 0.0f;
  bool visible = false;
  bool hit = false;
};

struct SprayState {
  u64 last_shot_tick = 0;
  u32 run_length = 0;
};

// The movement keys of one player's input frames in the current round.
struct InputWatch {
  u32 neutral_frames = 0;
  u32 ticks_since_landing = 0;
  f32 last_yaw = 0.0f;
  f32 last_yaw_step = 0.0f;
  u32 strafe_flips = 0;
  u32 perfect_strafe_flips = 0;
  u32 bhop_jumps = 0;
  u32 perfect_bhop_jumps = 0;
  u32 yaw_move_frames = 0;
  u32 yaw_repeat_frames = 0;
  i8 last_strafe_dir = 0;
  bool prev_left = false;
  bool prev_right = false;
  bool prev_jump = false;
  bool prev_was_grounded = false;
  bool has_last_yaw = false;
};

// (observer, target)
using EngagePair = std::pair<game::PlayerId, game::PlayerId>;

}  // namespace varlen::server::match
