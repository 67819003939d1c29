#pragma once

// A scripted end-to-end test as data (the map, the input script, the checks, the bot flag) and the
// runner that plays it and judges it.
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/bot/bot_brain.hpp"
#include "client/scenario/test_assertions.hpp"
#include "client/scenario/test_events.hpp"
#include "game/player.hpp"
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::game::protocol {
struct ClientMessage;
}

namespace varlen::client {

namespace test_input {

// One step of the script; unset fields hold nothing, wait for nothing and ask for nothing.
struct InputFrame {
  game::PlayerInput input;
  u32 duration_ticks = 1;
  bool wait_for_buy_phase = false;
  bool wait_for_playing_phase = false;
  // Until the client sees another player alive: a pair's partner may still be loading the map
  // when the round starts.
  bool wait_for_live_peer = false;
  std::optional<game::Team> team_switch;
  std::optional<bool> set_ready;
  std::optional<bool> set_short_consent;
  std::optional<game::protocol::ReportReason> report_first_enemy;
  std::optional<std::pair<std::string, bool>> chat;
  bool kick_vote_first_enemy = false;
  std::optional<std::string> screenshot;
};

}  // namespace test_input

// Which side of a two-process test an entry is: a label only.
enum class TestRole : game::u8 { Shooter, Target };

inline constexpr u32 kTestTicksPerSecond = static_cast<u32>(game::kTicksPerSecond);
// Shorter scripted scenarios are refused at start.
inline constexpr u32 kMinScenarioTicks = 1920;

struct TestScenario {
  std::string_view name;
  std::string_view description;
  std::vector<test_input::InputFrame> frames;
  std::vector<TestAssertion> assertions;
  std::optional<TestRole> role;
  std::string_view map;
  bool is_bot = false;

  // The frames' ticks added as u32; none when the sum overflows.
  std::optional<u32> duration_ticks() const;
  // The tick sum over 192 (0 without frames).
  f32 duration_seconds() const;
};

// The match phase as the script's waits see it.
enum class ScriptPhase : game::u8 { Warmup, BuyPhase, Playing, Other };

// What the runner needs of the game: the connection, the sends, the phase and the flags the
// script's one-time actions set. `Game` implements it; tests record through a fake.
class ScenarioHost {
 public:
  virtual ~ScenarioHost() = default;
  virtual bool connected() const = 0;
  virtual void send(const game::protocol::ClientMessage& message) = 0;
  virtual void send_reliable(const game::protocol::ClientMessage& message) = 0;
  virtual ScriptPhase phase() const = 0;
  virtual void set_local_team(game::Team team) = 0;
  virtual bool is_ready() const = 0;
  virtual void set_ready(bool ready) = 0;
  virtual bool is_short_consent() const = 0;
  virtual void set_short_consent(bool consent) = 0;
  virtual void set_pending_report(game::PlayerId target, game::protocol::ReportReason reason) = 0;
  virtual void set_pending_kick_vote(game::PlayerId target) = 0;
  // The lowest id of the remote players the client knows.
  virtual std::optional<game::PlayerId> lowest_remote_player() const = 0;
  // Whether the client sees another player alive.
  virtual bool remote_player_alive() const = 0;
};

namespace test_input {

// One element of a remote player's pose series; kept small, one arrives per tick and player.
struct PoseSample {
  u32 tick = 0;
  f32 aim_pitch = 0.0f;
  f32 body_yaw_deg = 0.0f;
  bool is_crouching = false;
  game::AnimationState anim_state = game::AnimationState::Idle;
  friend bool operator==(const PoseSample&, const PoseSample&) = default;
};

}  // namespace test_input

// The running motion summary of one remote player.
struct RemoteObservation {
  glm::vec3 first{0.0f};
  glm::vec3 last{0.0f};
  f32 max_drift = 0.0f;
  f32 max_speed_between_samples_mps = 0.0f;
  std::optional<glm::vec3> prev_sample_position;
  std::optional<std::chrono::steady_clock::time_point> prev_sample_instant;
  std::optional<game::AnimationState> prev_anim_state;
  u32 anim_state_flip_count = 0;
  bool observed_reloading = false;
  std::optional<f32> prev_body_yaw_deg;
  std::optional<glm::vec3> prev_body_yaw_pos;
  std::optional<f32> first_body_yaw_deg;
  f32 total_body_yaw_path_deg = 0.0f;
};

// Pitch of an aim in radians as the pose matrix buckets it.
PitchBucket pitch_bucket(f32 aim_pitch);
std::string_view pitch_bucket_name(PitchBucket bucket);
std::string_view animation_state_name(game::AnimationState state);
// An angle in degrees taken into [-180, 180).
f32 wrap_degrees(f32 degrees);

// What the checks of a finished scenario gave: passed, or failed with the first failing report.
// The exit status is 0 or 1; the two other kinds are never produced.
struct TestVerdict {
  enum class Kind : game::u8 { Passed, Failed, TimedOut, ConnectionError };
  Kind kind = Kind::Passed;
  std::string reason;
  friend bool operator==(const TestVerdict&, const TestVerdict&) = default;
};

inline constexpr game::u64 kPassGraceTicks = 384;
inline constexpr game::u64 kFailGraceTicks = 1536;
// The exit status of a run whose connection failed.
inline constexpr int kConnectionErrorStatus = 3;
// Lists a scripted run keeps grow to this many entries at most; their counters go on counting.
inline constexpr game::usize kMaxKeptEntries = game::usize{1} << 20;

// The scenario runner of a `--test-scenario` client; bot clients carry their brain in it.
struct TestInputPlayer {
  std::optional<TestScenario> scenario;
  game::usize frame_index = 0;
  u32 ticks_in_frame = 0;
  game::u64 current_tick = 0;  // every tick that reaches the script, waits included
  std::optional<bot::BotBrain> bot_brain;
  f32 max_speed_observed = 0.0f;
  f32 max_height_observed = 0.0f;
  std::optional<glm::vec3> initial_position;
  f32 max_horizontal_distance_traveled = 0.0f;
  f32 total_damage_taken = 0.0f;
  f32 collision_damage_taken = 0.0f;
  f32 player_collision_damage_taken = 0.0f;
  u32 kills = 0;
  u32 deaths = 0;
  bool connected = false;
  glm::vec3 last_position{0.0f};
  std::vector<Waypoint> waypoints;
  game::usize waypoint_cursor = 0;
  std::vector<std::pair<game::u64, glm::vec3>> path_trace;
  bool is_crouching = false;
  bool has_ammo = false;
  bool is_grounded = false;
  std::vector<std::pair<std::string, u32>> weapons_switched;
  std::vector<std::string> screenshots_captured;
  bool request_screenshot = false;
  std::optional<std::string> screenshot_label;
  std::vector<u32> rounds_started;
  u32 rounds_won = 0;
  bool match_completed = false;
  std::optional<std::string> match_winner;
  bool was_flashed = false;
  u32 assists = 0;
  f32 assist_score_credit = 0.0f;
  std::optional<f32> last_assist_share;
  u32 flash_assists = 0;
  f32 max_tinnitus_observed = 0.0f;
  f32 last_tinnitus_observed = 0.0f;
  bool smoke_deployed = false;
  std::optional<f32> smoke_deployed_max_y;
  std::vector<glm::vec3> smoke_positions;
  bool cooked_grenade_dropped_on_death = false;
  bool fire_zone_active = false;
  f32 fire_damage_taken = 0.0f;
  u32 fire_tile_count = 0;
  f32 fire_tile_y_spread = 0.0f;
  bool bomb_planted = false;
  bool bomb_defused = false;
  std::vector<std::pair<glm::vec3, glm::vec3>> site_markers;
  std::optional<std::string> last_round_end_reason;
  std::optional<std::string> last_round_end_winner;
  std::optional<std::pair<u32, u32>> last_round_end_scores;
  f32 last_speed = 0.0f;
  u32 speed_jitter_reversals = 0;
  game::i8 last_speed_delta_sign = 0;
  u32 jitter_sample_ticks = 0;
  u32 starting_ammo = 0;
  u32 current_ammo = 0;
  bool ammo_initialized = false;
  u32 headshot_kills = 0;
  game::i64 money_start = 0;
  u32 money_current = 0;
  bool money_initialized = false;
  bool money_increased = false;
  bool received_kill_reward = false;
  bool friendly_fire_dealt = false;
  bool died_from_environment = false;
  bool is_zoomed = false;
  bool sides_swapped = false;
  bool pistol_slot_refilled = false;
  std::vector<std::pair<std::string, std::string>> viewmodel_render_path_samples;
  // Both by player id, so that the lowest id wins among equals.
  std::map<game::PlayerId, RemoteObservation> remote_observations;
  std::map<game::PlayerId, std::vector<test_input::PoseSample>> remote_pose_series;
  std::vector<ExpectedPose> pose_capture_expected;
  std::optional<f32> pose_capture_baseline;
  std::set<std::string, std::less<>> pose_capture_done;
  std::optional<std::pair<game::usize, game::u64>> pose_capture_match;
  u32 final_reconcile_snap_count = 0;
  f32 max_reconcile_correction_m = 0.0f;
  std::vector<f32> frame_times;
  std::optional<std::chrono::steady_clock::time_point> last_frame_instant;
  u32 remote_joins = 0;
  u32 remote_leaves = 0;
  std::vector<std::string> remote_joined_names;
  std::vector<std::string> remote_left_names;
  std::vector<game::protocol::BanAnnounceReason> ban_announce_reasons;
  game::Team local_team = game::Team::Spectator;
  std::vector<std::pair<game::PlayerId, glm::vec3>> ragdoll_spawns;
  f32 ragdoll_max_distance = 0.0f;
  std::vector<std::tuple<std::string, f32, bool>> flyby_events;
  std::map<std::string, f32, std::less<>> max_ambient_gain_per_stem;
  f32 max_limiter_reduction_db_observed = 0.0f;
  std::map<std::string, u32, std::less<>> surface_impacts_by_material;
  std::optional<std::string> last_offhand_name;
  std::optional<std::string> last_primary_name;
  std::vector<std::string> ground_guns_appeared;
  u32 ground_guns_gone = 0;
  u32 main_hand_shots = 0;
  u32 offhand_shots = 0;
  std::vector<game::u8> offhand_shot_weapon_ids;
  std::vector<std::string> reloads_started;
  std::map<game::PlayerId, game::u16> kick_tally_halves_by_target;
  bool kick_tally_ever_nonzero = false;
  // The state after the script's last tick has been measured: later ticks of the same frame
  // update no longer move what the end-of-run checks read.
  bool final_state_measured = false;
  // The printed events as they came (not the per-tick measurements), for the game's own checks.
  std::vector<TestEvent> events;

  // A runner for the scenario: its first gates and pose matrix copied; a bot brain when it is a
  // bot scenario.
  static TestInputPlayer for_scenario(TestScenario scenario, game::u64 bot_seed);

  // The input of a scripted tick, with the frame's one-time actions on its first tick.
  game::PlayerInput scripted_input(ScenarioHost& host);
  // The bookkeeping of a bot tick: counts it and sends the warmup ready and consent once.
  void count_bot_tick(ScenarioHost& host);
  // The script has ended and the verdict is due (never for a bot).
  bool verdict_due() const;
  // Whether this tick's measurements are taken: on every scripted tick, and once after the
  // script's last tick, which reports the state that tick left.
  bool measures_this_tick();

  // Applies the event's effect and prints its line, "[TICK:{}] ..." with `current_tick`.
  void record_event(TestEvent event);
  // Counts a round the local team won and prints "[TICK:{}] Round won! (Total: {})".
  void count_round_won();
  // Judges the scenario's checks in order, printing a line for each until the first that fails.
  TestVerdict check_assertions() const;
  void maybe_capture_pose(bool crouching, f32 body_yaw_deg, f32 aim_yaw_deg, f32 aim_pitch);

  // The verdict of a run whose connection the server ended: prints it and returns its exit
  // status.
  int connection_error() const;
  // The verdict of one frame update: prints it and returns the exit status once the process is
  // to end (at once with `exit_on_complete`, else after the latest verdict's grace measured from
  // `complete_tick`, the game tick of the first verdict).
  std::optional<int> judge(game::u64 game_tick, std::optional<game::u64>& complete_tick, bool exit_on_complete,
                           ScenarioHost& host) const;

 private:
  // What each kind of event changes and prints (test_events.cpp).
  struct EventRules;

  void observe_pose(const PoseObserved& sample);
};

}  // namespace varlen::client
