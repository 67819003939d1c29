#pragma once

// The brain of a bot client. Every 192 Hz tick the tick loop hands it a `BotContext` and takes
// back the tick's `PlayerInput`, which the shared simulation applies as if a player had made it.
// The brain perceives enemies and sounds, buys, scores its actions, steers along the flow
// field and aims by moving the mouse, imperfectly by design: reaction delays, jitter, lead
// errors, overshoot, hesitation and now and then the second-best action.
//
// It is deterministic for a personality seed and a stream of contexts: its only randomness is
// `bot_rand`, keyed by the seed, the brain's tick or both; it reads no clock. Once warm, a tick
// allocates nothing: its memories of other players keep their storage when cleared.
//
// The operations live in four parts: the state and the tick (bot_brain.cpp), perception and
// positioning (perception.cpp), strategy, scoring and buying (strategy.cpp), and the execution
// of actions with steering, aim and the grenade sequence (execution.cpp).
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/bot/bot_context.hpp"
#include "client/bot/player_map.hpp"
#include "game/log_gate.hpp"
#include "game/player.hpp"
#include "game/time_units.hpp"

namespace varlen::client::bot {

using game::PlayerInput;
using game::u64;

// The brain's keyed random number in [0, 1), in steps of 1/65536: the same key gives the same
// value for every bot. Keys are a stream number plus the personality seed, the tick, both or
// neither (wrapping).
f32 bot_rand(u64 key);

// ---- Slots ------------------------------------------------------------------------------------

// Weapon slot keys (`PlayerInput::weapon_slot`, `BotContext::slot_key`).
inline constexpr u8 kSlotPrimary = 1;
inline constexpr u8 kSlotPistol = 2;
inline constexpr u8 kSlotKnife = 3;
inline constexpr u8 kSlotBomb = 4;
inline constexpr u8 kSlotFlashbang = 5;
inline constexpr u8 kSlotSmoke = 6;
inline constexpr u8 kSlotHe = 7;
inline constexpr u8 kSlotMolotov = 8;

// Buy-menu slots (`PlayerInput::buy_weapon`); not the `WeaponType` numbers.
inline constexpr u8 kBuyBigPistol = 2;
inline constexpr u8 kBuySmg = 3;
inline constexpr u8 kBuyRifle = 4;
inline constexpr u8 kBuySniper = 5;
inline constexpr u8 kBuyShotgun = 6;
inline constexpr u8 kBuyFlashbang = 7;
inline constexpr u8 kBuySmoke = 8;
inline constexpr u8 kBuyMolotov = 9;
inline constexpr u8 kBuyHe = 10;

// The price of a buy-menu slot (that weapon's price); 0 for any other value.
u32 buy_slot_price(u8 slot);

// ---- Records ----------------------------------------------------------------------------------

enum class SightingSource : u8 { Visual, Gunshot, FootstepRun };

struct Sighting {
  Vec3 pos{0.0f};
  u64 tick_observed = 0;  // brain tick
  SightingSource source = SightingSource::Visual;
  friend bool operator==(const Sighting&, const Sighting&) = default;
};

struct DamageSource {
  Vec3 pos{0.0f};
  u64 tick_observed = 0;
  friend bool operator==(const DamageSource&, const DamageSource&) = default;
};

enum class BotAction : u8 {
  Wander,
  Chase,
  Engage,
  ThrowFlash,
  ThrowSmoke,
  ThrowMolotov,
  ThrowHE,
  Retreat,
  FleeHazard,
  Reload,
  HoldAngle,
  Plant,
  Defuse,
  PickUpBomb,
};

// The variant names.
std::string_view bot_action_name(BotAction action);

namespace grenade_phase {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Switching {
  u8 slot = 0;  // the grenade's slot key
  u32 ticks_remaining = 0;
  friend bool operator==(const Switching&, const Switching&) = default;
};
struct Aiming {
  Vec3 target_pos{0.0f};
  u32 ticks_remaining = 0;
  bool short_throw = false;
  friend bool operator==(const Aiming&, const Aiming&) = default;
};
struct Throwing {
  bool short_throw = false;
  friend bool operator==(const Throwing&, const Throwing&) = default;
};
struct Recovering {
  u32 ticks_remaining = 0;
  friend bool operator==(const Recovering&, const Recovering&) = default;
};
}  // namespace grenade_phase
using GrenadePhase = std::variant<grenade_phase::Idle, grenade_phase::Switching, grenade_phase::Aiming,
                                  grenade_phase::Throwing, grenade_phase::Recovering>;

namespace strafe_phase {
struct Moving {
  u32 ticks_remaining = 0;
  bool go_right = false;
  friend bool operator==(const Moving&, const Moving&) = default;
};
struct CounterStrafing {
  u32 ticks_remaining = 0;
  bool was_right = false;
  friend bool operator==(const CounterStrafing&, const CounterStrafing&) = default;
};
struct Standing {
  u32 ticks_remaining = 0;
  bool crouching = false;
  friend bool operator==(const Standing&, const Standing&) = default;
};
}  // namespace strafe_phase
using StrafePhase = std::variant<strafe_phase::Moving, strafe_phase::CounterStrafing, strafe_phase::Standing>;

struct FirePattern {
  u32 shots_since_engaged = 0;
  u32 intra_cooldown = 0;
  friend bool operator==(const FirePattern&, const FirePattern&) = default;
};

// The kind of point `effective_aim_source` gives, by code.
enum class AimSource : u8 {
  VisibleTarget,
  TrackedTarget,
  HeardSound,
  DamageDirection,
  Opening,
  PathAhead,
  Watch,
  KillConfirm,
};

// One entry of the scored list.
struct ScoredAction {
  BotAction action = BotAction::Wander;
  f32 score = 0.0f;
  friend bool operator==(const ScoredAction&, const ScoredAction&) = default;
};
inline constexpr usize kScoredActionCount = 13;
using ActionScores = std::array<ScoredAction, kScoredActionCount>;

struct AimPoint {
  Vec3 point{0.0f};
  AimSource source = AimSource::VisibleTarget;
};

// ---- Geometry shared by the brain's parts -----------------------------------------------------

using game::kTickSeconds;
// The tick rate as a float, for per-second rates taken per tick.
inline constexpr f32 kTickRate = static_cast<f32>(game::kTicksPerSecond);
inline constexpr f32 kEyeHeight = 1.55f;      // of remembered points and enemies' eye points
inline constexpr f32 kMouseRadians = 0.002f;  // per mouse unit
// Every mouse delta the brain sends lies within this per axis (0.0078125 rad per tick).
inline constexpr f32 kMaxMouseDelta = 3.9062498f;
// A probe without a hit counts as this far.
inline constexpr f32 kOpenProbe = 99.0f;

// The yaw of a replicated view rotation.
f32 yaw_of_rotation(const glm::quat& rotation);
// (sin yaw, 0, cos yaw).
Vec3 facing_of(f32 yaw);
// A player's aim point: its position raised by `height`, two thirds of it while crouching.
Vec3 aim_point_of(const game::protocol::NetworkPlayer& player, f32 height);
// An angle difference brought into [−π, π].
f32 wrap_angle(f32 a);

// The horizontal distance from the bot to that player when it is alive in the remote players.
std::optional<f32> aim_target_horiz_dist(std::optional<PlayerId> player, const BotContext& ctx);

// With a wall close ahead, the point 6 m toward the more open side (probe 4 or 12), at eye
// height; none when neither side is open or both are about equally so.
std::optional<Vec3> best_perpendicular_watch(const BotContext& ctx);

// ---- The brain --------------------------------------------------------------------------------

struct BotBrain {
  u64 tick = 0;
  std::optional<PlayerId> target_id;
  f32 reaction_timer = 0.0f;
  BotAction current_action = BotAction::Wander;
  f32 action_commitment_timer = 0.0f;
  GrenadePhase grenade_phase;
  StrafePhase strafe_phase;
  FirePattern fire_pattern;
  f32 wander_timer = 0.0f;
  f32 wander_yaw_delta = 0.0f;  // rad per tick
  Vec3 stuck_sample_pos{0.0f};
  f32 stuck_check_timer = 1.5f;
  Vec3 stuck_orbit_sample_pos{0.0f};
  f32 stuck_orbit_timer = 3.0f;
  f32 unstick_timer = 0.0f;
  f32 unstick_yaw_delta = 0.0f;  // rad per tick
  u32 stuck_count = 0;
  Vec3 stuck_hotspot{0.0f};
  f32 stuck_hotspot_ttl = 0.0f;
  // The tick of the stuck detection's last pass. After a tick without one (dead, standing through
  // the buy phase, blinded) or a new life its samples restart where the bot stands: time spent
  // frozen is no sign of being stuck, and a sample from before a respawn says nothing.
  std::optional<u64> stuck_detection_tick;
  Vec3 spawn_anchor{0.0f};
  u64 spawn_anchor_life = ~u64{0};
  std::optional<Vec3> last_known_target_pos;
  f32 los_lost_timer = 0.0f;  // counts up
  bool had_los_to_target = false;
  f32 target_stationary_timer = 0.0f;  // counts up
  std::optional<Vec3> last_target_sample_pos;
  std::optional<Vec3> enemy_centroid;
  bool bought_this_round = false;
  std::vector<u8> buy_queue;
  bool buy_planned = false;
  u32 buy_cooldown_ticks = 0;
  std::optional<u64> last_grenade_tick;
  u64 personality_seed = 0;
  f32 aggression = 0.0f;
  f32 reaction_base = 0.0f;
  f32 trigger_pull_base = 0.0f;
  f32 skill = 0.0f;
  f32 flank_bias = 0.0f;
  Vec3 grenade_target_offset{0.0f};
  f32 aim_jitter_yaw = 0.0f;
  f32 aim_jitter_pitch = 0.0f;
  f32 aim_jitter_target_yaw = 0.0f;
  f32 aim_jitter_target_pitch = 0.0f;
  f32 aim_jitter_refresh_timer = 0.0f;
  f32 aim_height_offset = 1.25f;
  std::optional<PlayerId> aim_height_target_id;
  f32 aim_height_refresh_timer = 0.0f;
  f32 aim_vel_yaw = 0.0f;
  f32 aim_vel_pitch = 0.0f;
  bool hold_angle_crouch = false;
  f32 hold_angle_crouch_timer = 0.0f;
  std::optional<Vec3> smoothed_aim_target;
  PlayerSet seen_enemies;
  PlayerMap<Sighting> sightings;
  PlayerSet was_dead_last_tick;
  PlayerMap<u64> respawn_observed_tick;
  f32 vel_sample_timer = 0.0f;
  std::optional<Vec3> last_sampled_target_pos;
  std::optional<PlayerId> last_sampled_target_id;
  Vec3 target_velocity{0.0f};  // m/s
  f32 tracking_lag_timer = 0.0f;
  Vec3 lead_error{0.0f};
  f32 lead_error_refresh_timer = 0.0f;
  f32 overshoot_yaw = 0.0f;
  f32 overshoot_pitch = 0.0f;
  f32 overshoot_timer = 0.0f;
  f32 path_drift_target = 0.0f;
  f32 path_drift_current = 0.0f;
  f32 path_drift_refresh_timer = 0.0f;
  f32 wall_repulsion_smoothed = 0.0f;
  u32 comfort_strafe_hold_ticks = 0;
  bool comfort_strafe_right = false;
  u32 plan_commit_hold_ticks = 0;
  std::optional<usize> plan_commit_slot;
  f32 separation_lateral_smoothed = 0.0f;  // positive: right
  bool unstick_strafe_right = false;
  u32 retreat_strafe_hold_ticks = 0;
  bool retreat_strafe_right = false;
  std::vector<DamageSource> damage_sources;
  u32 reactive_jink_cooldown_ticks = 0;
  u32 standing_elapsed_ticks = 0;
  f32 wander_saturation_sec = 0.0f;  // counts up
  u64 life_started_tick = 0;
  f32 hold_scan_current_offset = 0.0f;
  f32 hold_scan_target_offset = 0.0f;
  f32 hold_scan_refresh_timer = 0.0f;
  std::optional<f32> hold_anchor_yaw;
  f32 flinch_timer_sec = 0.0f;
  f32 flinch_cooldown_sec = 0.0f;
  f32 hesitation_timer_sec = 0.0f;
  Vec3 smoothed_flow_direction{0.0f};
  bool was_firing_last_tick = false;
  f32 kill_confirm_timer_sec = 0.0f;
  std::optional<Vec3> kill_confirm_pos;
  f32 aim_settled_sec = 0.0f;  // counts up
  bool primary_known_dry = false;
  bool map_vote_cast_this_match = false;

  // Every field alike: two brains of one seed fed the same contexts stay equal.
  friend bool operator==(const BotBrain&, const BotBrain&) = default;

  // A brain with the personality drawn from `seed` (the client passes the wall clock in
  // nanoseconds, 42 before the epoch).
  explicit BotBrain(u64 seed);

  // The per-life state back to its start values; the personality, the target and the aim state
  // stay. Every dead tick calls it, and the match handlers at round start.
  void reset_for_new_life();

  // A remote attacker at `attacker_position` hit the bot: the danger spot refreshed or recorded
  // (at most 4 kept), a flinch when its cooldown has run out, and any kill confirm dropped.
  void register_hit(Vec3 attacker_position);

  // One tick: the input of this tick. Adds 1 to `tick` on every path.
  PlayerInput think(const BotContext& ctx);

  // ---- Strategy ---------------------------------------------------------------------------------

  // The action to pursue next, by utility scores (sometimes the second best).
  BotAction evaluate_actions(const BotContext& ctx) const;
  // The scores, in their fixed order (Engage, Chase, ThrowFlash, ThrowHE, ThrowMolotov, ThrowSmoke,
  // Retreat, Reload, HoldAngle, Wander, Plant, Defuse, PickUpBomb), the current action's bonus
  // included; FleeHazard is never scored.
  ActionScores score_actions(const BotContext& ctx) const;
  // Whether the current action is re-scored this tick, and the change when it is (stage 23).
  void choose_action(const BotContext& ctx);

  // ---- Perception and positioning ---------------------------------------------------------------

  // A recent sighting or sound of an enemy closer than `radius`.
  bool threat_within(const BotContext& ctx, f32 radius) const;
  // The target's aim point when it is alive in the remote players.
  std::optional<Vec3> get_target_pos(const RemotePlayers& remote_players) const;
  // Where to point the crosshair, and why.
  std::optional<AimPoint> effective_aim_source(const BotContext& ctx) const;
  // The bearing of the most open direction toward where enemies are expected.
  std::optional<f32> entrance_hold_bearing(const BotContext& ctx) const;
  // The bearing to hold an angle on: the enemy's path near a bomb site, else the entrance.
  std::optional<f32> hold_anchor_bearing(const BotContext& ctx) const;
  // Starts the grenade sequence with the grenade of that slot key (5 to 8).
  PlayerInput action_throw_grenade(const BotContext& ctx, u8 slot);

  // ---- Aim ----------------------------------------------------------------------------------------

  // The mouse delta of this tick toward the aim point, led and jittered.
  glm::vec2 compute_aim_delta(const BotContext& ctx);
  // The mouse delta that moves the view one tick toward `point` through the aim spring.
  glm::vec2 compute_aim_toward(const BotContext& ctx, Vec3 point);
  // Arms a brief overshoot toward the current target.
  void trigger_aim_overshoot(const BotContext& ctx);
  // Radians from the view to the target's aim point; the largest finite f32 without a live target.
  f32 aim_error(const BotContext& ctx) const;

  // ---- Steering -----------------------------------------------------------------------------------

  // Sideways away from teammates close ahead, the spawn spread, away from the last stuck spot.
  void apply_teammate_separation(const BotContext& ctx, PlayerInput& input);
  // Movement keys against the wall probes and the flow field.
  void plan_movement(const BotContext& ctx, PlayerInput& input);

  // ---- Execution ----------------------------------------------------------------------------------

  // The keys, slot and mouse of the current action. `target_distance`: the target's horizontal
  // distance; `tolerance`: the aim tolerance of this tick.
  PlayerInput execute_action(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance);
  // One tick of the grenade sequence (while `grenade_phase` is not Idle).
  PlayerInput run_grenade_sequence(const BotContext& ctx);

 private:
  // The dead set of the tick before, while this tick's is filled.
  PlayerSet previous_dead_;
  // The last status line written, its tick left out: a second in which nothing changed is not
  // reported again.
  std::string last_status_;
  // The event lines (an action, a target, a throw, a stuck turn), each kind at most once a second
  // of the brain's ticks with the count held back: every bot of a host writes to its terminal.
  struct EventLines {
    game::log::LogGate gate{16, "client::bot_brain::strategy"};
    // What was held back is no part of what the brain is.
    friend bool operator==(const EventLines&, const EventLines&) { return true; }
  };
  mutable EventLines event_lines_;

  PlayerInput think_stages(const BotContext& ctx);
  // Buying: planned once per life, one code sent every 17 ticks, the bot standing still through
  // the buy phase; none once it may play (outside the buy time, or in the warm-up).
  std::optional<PlayerInput> buy_step(const BotContext& ctx);
  // A blinded bot crouches, forgets its burst and reacts late once it sees again.
  PlayerInput crouch_while_blind();
  // The mean of the living enemies' eye points; the last mean stays while none is alive.
  void update_enemy_centroid(const BotContext& ctx);
  // The tick's timers run down; the kill confirmation's end swings the aim past the next target.
  void run_down_timers(const BotContext& ctx);
  // A stuck bot backs off at a slant and turns, until its unstick timer ends.
  PlayerInput back_out_of_stuck();
  // The body height aimed at, drawn again for a new target and every 0.8 s.
  void refresh_aim_height();
  // How long the crosshair has rested on the target; the aim tolerance of this tick.
  f32 settle_aim(const BotContext& ctx, std::optional<f32> target_distance);
  // The 3D distance to the target's aim point; the largest finite f32 without a live target.
  f32 target_distance_for_scores(const BotContext& ctx) const;
  void plan_purchases(const BotContext& ctx);
  void update_stuck_detection(const BotContext& ctx);
  void remember_heard_sounds(const BotContext& ctx);
  void forget_old_memories();
  void perceive_enemies(const BotContext& ctx, std::optional<PlayerId>& candidate, f32& candidate_score);
  void log_status(const BotContext& ctx);
  // The brain's tick as the event lines' gate counts time.
  game::log::GateClock::time_point event_line_time() const;
  bool choose_target(const BotContext& ctx, std::optional<PlayerId> candidate, f32 score);
  void update_line_of_sight(const BotContext& ctx);
  void track_target(const BotContext& ctx, bool new_target);
  void update_movement_offsets(const BotContext& ctx);
  bool is_alert(const BotContext& ctx) const;
  void update_aim_jitter(const BotContext& ctx);
  void update_aim_point(const BotContext& ctx);

  bool target_in_sight(const BotContext& ctx) const { return target_id.has_value() && ctx.target_visible; }
  // The slot the bot wants in hand: the primary unless it is missing or dry, else the pistol.
  u8 wanted_gun_slot(const BotContext& ctx) const;
  void weapon_check(const BotContext& ctx, PlayerInput& input) const;
  void steer(const BotContext& ctx, PlayerInput& input);
  bool fire_gate(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance) const;
  void fire_when_ready(PlayerInput& input);
  void execute_wander_or_chase(const BotContext& ctx, PlayerInput& input);
  void execute_engage(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance,
                      PlayerInput& input);
  // The strafe of an engagement: standing (now and then crouched, breaking the angle when the
  // target aims straight at it), moving to a side, then a short counter-strafe back.
  void step_strafe(const BotContext& ctx, PlayerInput& input);
  void execute_retreat(const BotContext& ctx, PlayerInput& input);
  void execute_flee(const BotContext& ctx, PlayerInput& input);
  void execute_hold_angle(const BotContext& ctx, std::optional<f32> target_distance, f32 tolerance,
                          PlayerInput& input);
  void walk_to(const BotContext& ctx, Vec3 point, PlayerInput& input);
  void execute_plant(const BotContext& ctx, PlayerInput& input);
  void execute_defuse(const BotContext& ctx, PlayerInput& input);
  // The grenade throw point for a source point p and a grenade slot.
  Vec3 grenade_point(const BotContext& ctx, Vec3 p, u8 slot) const;
  // The steps of `plan_movement`.
  struct OpenWays;
  // A forward move the probes block turns into the detour's keys; whether the bot still moves
  // forward.
  bool steer_past_block(const BotContext& ctx, const OpenWays& open, PlayerInput& input);
  // The open direction a blocked forward move takes instead: the one it committed to while the
  // commitment lasts and the way is open, else the best open one, which starts a commitment.
  std::optional<usize> detour_slot(const BotContext& ctx, const OpenWays& open);
  // The flow field's drop and jump; false where no comfort strafe may start (a drop).
  bool follow_flow_action(const BotContext& ctx, bool moving_forward, PlayerInput& input);
  // A comfort strafe away from a near wall while walking forward, and a blocked backward move
  // turned sideways.
  void keep_off_walls(const BotContext& ctx, const OpenWays& open, bool comfort, bool moving_forward,
                      PlayerInput& input);
};

}  // namespace varlen::client::bot
