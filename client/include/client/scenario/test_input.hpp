#pragma once

// A scripted end-to-end test as data (the map, the input script, the checks, the bot flag) and the
// runner that plays it.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "client/bot/bot_brain.hpp"
#include "game/player.hpp"
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

using game::f32;
using game::u32;

namespace test_input {

// One step of the script; unset fields hold nothing, wait for nothing and ask for nothing.
struct InputFrame {
  game::PlayerInput input;
  u32 duration_ticks = 1;
  bool wait_for_buy_phase = false;
  bool wait_for_playing_phase = false;
  std::optional<game::Team> team_switch;
  std::optional<bool> set_ready;
  std::optional<bool> set_short_consent;
  std::optional<game::protocol::ReportReason> report_first_enemy;
  std::optional<std::pair<std::string, bool>> chat;
  bool kick_vote_first_enemy = false;
  std::optional<std::string> screenshot;
};

}  // namespace test_input

// A gate of `TraversedWaypoints`.
struct Waypoint {
  std::string_view label;
  glm::vec3 pos{0.0f};
  f32 tolerance = 0.0f;
  friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

enum class PitchBucket : game::u8 { Up, Level, Down };

// One cell of the pose matrix of `PoseMatrixCovered`.
struct ExpectedPose {
  std::string_view label;
  bool crouch = false;
  PitchBucket pitch = PitchBucket::Level;
  f32 yaw_off_deg = 0.0f;
  f32 yaw_tol_deg = 0.0f;
  friend bool operator==(const ExpectedPose&, const ExpectedPose&) = default;
};

namespace assertion {
struct TraversedWaypoints {
  std::vector<Waypoint> gates;
};
struct TookDamage {};
struct GotKill {};
struct Connected {};
struct AmmoCount {
  u32 rounds = 0;
};
struct BombPlanted {};
struct BombDefused {};
struct PoseMatrixCovered {
  std::vector<ExpectedPose> cells;
};
}  // namespace assertion

// One check of a scenario, judged after its script has ended.
using TestAssertion = std::variant<assertion::TraversedWaypoints, assertion::TookDamage, assertion::GotKill,
                                   assertion::Connected, assertion::AmmoCount, assertion::BombPlanted,
                                   assertion::BombDefused, assertion::PoseMatrixCovered>;

// Which side of a two-process test an entry is: a label only.
enum class TestRole : game::u8 { Shooter, Target };

inline constexpr u32 kTestTicksPerSecond = 192;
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

// An observation the runner counts for the checks and prints on standard output.
struct ViewmodelRenderPathSample {
  std::string label;
  std::string render_path;  // "Deferred" or "Forward"
  friend bool operator==(const ViewmodelRenderPathSample&, const ViewmodelRenderPathSample&) = default;
};
// The join's observations.
struct ConnectedToServer {
  friend bool operator==(const ConnectedToServer&, const ConnectedToServer&) = default;
};
struct LocalTeamChanged {
  game::Team team = game::Team::Spectator;
  friend bool operator==(const LocalTeamChanged&, const LocalTeamChanged&) = default;
};
struct RemotePlayerJoined {
  std::string name;
  game::PlayerId id;
  friend bool operator==(const RemotePlayerJoined&, const RemotePlayerJoined&) = default;
};
struct RoundChanged {
  u32 round = 0;
  friend bool operator==(const RoundChanged&, const RoundChanged&) = default;
};
// The match's observations.
struct RemotePlayerLeft {
  std::string name;
  game::PlayerId id;
  friend bool operator==(const RemotePlayerLeft&, const RemotePlayerLeft&) = default;
};
struct Died {
  friend bool operator==(const Died&, const Died&) = default;
};
struct KillScored {
  friend bool operator==(const KillScored&, const KillScored&) = default;
};
struct EnvironmentalDeath {
  friend bool operator==(const EnvironmentalDeath&, const EnvironmentalDeath&) = default;
};
struct RoundStarted {
  u32 round = 0;
  friend bool operator==(const RoundStarted&, const RoundStarted&) = default;
};
struct DamageTaken {
  f32 amount = 0.0f;
  bool collision = false;  // the damage of a collision with another player
  friend bool operator==(const DamageTaken&, const DamageTaken&) = default;
};
struct AssistScored {
  game::PlayerId victim;
  std::optional<f32> share;  // none: a flash assist
  friend bool operator==(const AssistScored&, const AssistScored&) = default;
};
struct Flashed {
  f32 intensity = 0.0f;
  friend bool operator==(const Flashed&, const Flashed&) = default;
};
struct CookedGrenadeDropped {
  glm::vec3 position{0.0f};
  game::u8 grenade_type = 0;
  friend bool operator==(const CookedGrenadeDropped&, const CookedGrenadeDropped&) = default;
};
struct BombEvent {
  std::optional<glm::vec3> planted_at;  // none: defused
  friend bool operator==(const BombEvent&, const BombEvent&) = default;
};
struct MoneyChanged {
  game::i64 before = 0;
  u32 after = 0;
  friend bool operator==(const MoneyChanged&, const MoneyChanged&) = default;
};
// What the server confirmed of the inventory: "Offhand", "Primary" with a type name or "None",
// or "Pistol" refilled.
struct InventoryConfirmed {
  std::string slot;
  std::string type_name;
  friend bool operator==(const InventoryConfirmed&, const InventoryConfirmed&) = default;
};
struct GroundGunAppeared {
  std::string type_name;
  friend bool operator==(const GroundGunAppeared&, const GroundGunAppeared&) = default;
};
struct GroundGunGone {
  std::string type_name;
  friend bool operator==(const GroundGunGone&, const GroundGunGone&) = default;
};
// The main hand's weapon changed: its type's name and its slot counted from 1.
struct WeaponSwitched {
  std::string type_name;
  u32 slot = 0;
  friend bool operator==(const WeaponSwitched&, const WeaponSwitched&) = default;
};
// A round's or the match's end (reason empty for the match).
struct MatchResult {
  std::string winner;
  std::string reason;
  u32 red = 0;
  u32 blue = 0;
  friend bool operator==(const MatchResult&, const MatchResult&) = default;
};
struct SidesSwapped {
  bool swapped = false;
  friend bool operator==(const SidesSwapped&, const SidesSwapped&) = default;
};
struct KickTally {
  game::PlayerId target;
  game::u16 weight = 0;
  friend bool operator==(const KickTally&, const KickTally&) = default;
};
struct BanAnnounced {
  std::string name;
  game::protocol::BanAnnounceReason reason = game::protocol::BanAnnounceReason::Admin;
  friend bool operator==(const BanAnnounced&, const BanAnnounced&) = default;
};
// The tick's and the frame's observations.
struct FrameStep {
  f32 dt = 0.0f;
  friend bool operator==(const FrameStep&, const FrameStep&) = default;
};
// A bomb site as the map load marked it: the zone's centre and where its label floats.
struct SiteMarker {
  glm::vec3 zone{0.0f};
  glm::vec3 label{0.0f};
  friend bool operator==(const SiteMarker&, const SiteMarker&) = default;
};
struct ScreenshotCaptured {
  std::string path;
  friend bool operator==(const ScreenshotCaptured&, const ScreenshotCaptured&) = default;
};
struct SpeedSample {
  f32 speed = 0.0f;
  friend bool operator==(const SpeedSample&, const SpeedSample&) = default;
};
struct PositionSample {
  glm::vec3 position{0.0f};
  friend bool operator==(const PositionSample&, const PositionSample&) = default;
};
struct RemoteSampled {
  game::PlayerId player;
  glm::vec3 position{0.0f};
  friend bool operator==(const RemoteSampled&, const RemoteSampled&) = default;
};
struct ReconcileSnapCount {
  u32 count = 0;
  friend bool operator==(const ReconcileSnapCount&, const ReconcileSnapCount&) = default;
};
struct ReconcileCorrection {
  f32 metres = 0.0f;
  friend bool operator==(const ReconcileCorrection&, const ReconcileCorrection&) = default;
};
struct ZoomChanged {
  bool zoomed = false;
  friend bool operator==(const ZoomChanged&, const ZoomChanged&) = default;
};
// Damage the player's own step caused (a wall or a fall).
struct CollisionDamage {
  f32 amount = 0.0f;
  friend bool operator==(const CollisionDamage&, const CollisionDamage&) = default;
};
// The local player's fire: a committed shot of a hand (0 main, 1 off hand) and weapon, and a
// reload's start with the weapon's name.
struct ShotCommitted {
  game::u8 hand = 0;
  game::u8 weapon_id = 0;
  friend bool operator==(const ShotCommitted&, const ShotCommitted&) = default;
};
struct ReloadStarted {
  std::string weapon;
  friend bool operator==(const ReloadStarted&, const ReloadStarted&) = default;
};
// A dead remote player's body became a ragdoll, and how far a ragdoll's first body has moved
// from where it appeared (a measurement: the largest is kept).
struct RagdollSpawned {
  game::PlayerId player;
  glm::vec3 position{0.0f};
  friend bool operator==(const RagdollSpawned&, const RagdollSpawned&) = default;
};
struct RagdollTravel {
  f32 metres = 0.0f;
  friend bool operator==(const RagdollTravel&, const RagdollTravel&) = default;
};
using TestEvent =
    std::variant<ViewmodelRenderPathSample, ConnectedToServer, LocalTeamChanged, RemotePlayerJoined,
                 RoundChanged, RemotePlayerLeft, Died, KillScored, EnvironmentalDeath, RoundStarted,
                 DamageTaken, AssistScored, Flashed, CookedGrenadeDropped, BombEvent, MoneyChanged,
                 InventoryConfirmed, GroundGunAppeared, MatchResult, SidesSwapped, KickTally, BanAnnounced,
                 FrameStep, ScreenshotCaptured, SpeedSample, PositionSample, RemoteSampled,
                 ReconcileSnapCount, ReconcileCorrection, ZoomChanged, CollisionDamage, GroundGunGone,
                 WeaponSwitched, ShotCommitted, ReloadStarted, RagdollSpawned, RagdollTravel,
                 SiteMarker>;

// What the checks of a finished scenario gave, and the exit status it stands for (0 to 3).
struct TestVerdict {
  enum class Kind : game::u8 { Passed, Failed, TimedOut, ConnectionError };
  Kind kind = Kind::Passed;
  std::string reason;
  friend bool operator==(const TestVerdict&, const TestVerdict&) = default;
};

// The scenario runner of a `--test-scenario` client; bot clients carry their brain in it.
struct TestInputPlayer {
  TestScenario scenario;
  std::optional<bot::BotBrain> bot_brain;
  std::vector<Waypoint> waypoints;
  std::vector<ExpectedPose> pose_capture_expected;
  std::vector<f32> frame_times;
  std::optional<std::chrono::steady_clock::time_point> last_frame_instant;
  game::u64 tick = 0;  // the tick the printed lines carry
  // The events kept; the per-tick and per-frame measurements only update the figures below.
  std::vector<TestEvent> events;

  // Where the script is: the frame, the ticks run of it, and every tick of the run.
  game::usize frame_index = 0;
  u32 ticks_in_frame = 0;
  game::u64 current_tick = 0;
  // The player as the tick last reported it.
  bool is_crouching = false;
  bool has_ammo = false;
  bool is_grounded = false;
  u32 current_ammo = 0;
  u32 starting_ammo = 0;
  bool ammo_initialized = false;
  bool is_zoomed = false;
  u32 rounds_won = 0;
  // A screenshot the script asked for, taken by the frame update.
  bool request_screenshot = false;
  std::optional<std::string> screenshot_label;
  // Figures of the measurements.
  f32 max_speed_observed = 0.0f;
  f32 last_speed = 0.0f;
  glm::vec3 last_position{0.0f};
  game::usize waypoint_cursor = 0;
  f32 collision_damage_taken = 0.0f;
  f32 total_damage_taken = 0.0f;
  u32 reconcile_snap_count = 0;
  f32 reconcile_max_correction_m = 0.0f;
  u32 frames_seen = 0;
  // What the frame's mix pass observed: the loudest gain of each ambience stem, the tinnitus
  // level (its peak and the latest) and the primary limiter's deepest gain reduction.
  std::map<std::string, f32, std::less<>> max_ambient_gain_per_stem;
  f32 max_tinnitus_observed = 0.0f;
  f32 last_tinnitus_observed = 0.0f;
  f32 max_limiter_reduction_db_observed = 0.0f;
  std::vector<std::pair<game::PlayerId, glm::vec3>> ragdoll_spawns;
  f32 ragdoll_max_distance = 0.0f;

  // Keeps the event and prints its line, "[TICK:{}] ..." with `tick`; a measurement updates its
  // figure instead.
  void record_event(TestEvent event);
  // Judges the scenario's checks in order, printing a line for each until the first that fails.
  TestVerdict check_assertions() const;
};

}  // namespace varlen::client
