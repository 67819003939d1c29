#pragma once

// What the game reports to a scenario's runner: the events it prints and the measurements it
// folds into its figures.
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include <glm/vec3.hpp>

#include "game/character/character_instance.hpp"
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::f64;

// An observation the runner counts for the checks and prints on standard output.
struct ViewmodelRenderPath {
  std::string label;
  std::string render_path;  // "Deferred" or "Forward"
  friend bool operator==(const ViewmodelRenderPath&, const ViewmodelRenderPath&) = default;
};
// The join's observations.
struct ConnectedToServer {
  friend bool operator==(const ConnectedToServer&, const ConnectedToServer&) = default;
};
struct LocalTeamChanged {
  game::Team team = game::Team::Spectator;
  friend bool operator==(const LocalTeamChanged&, const LocalTeamChanged&) = default;
};
struct RemoteJoined {
  std::string name;
  game::PlayerId id;
  friend bool operator==(const RemoteJoined&, const RemoteJoined&) = default;
};
struct RoundChanged {
  u32 round = 0;
  friend bool operator==(const RoundChanged&, const RoundChanged&) = default;
};
// The match's observations.
struct RemoteLeft {
  std::string name;
  game::PlayerId id;
  friend bool operator==(const RemoteLeft&, const RemoteLeft&) = default;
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
// One frame update, at the instant of the game's clock.
struct FrameTick {
  std::chrono::steady_clock::time_point now;
  friend bool operator==(const FrameTick&, const FrameTick&) = default;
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
// One remote player's pose as this client shows it in the tick.
struct PoseObserved {
  game::PlayerId player;
  glm::vec3 position{0.0f};
  game::AnimationState state = game::AnimationState::Idle;
  std::optional<std::chrono::steady_clock::time_point> time;  // none: no rendered position
  f32 body_yaw_deg = 0.0f;
  f32 aim_pitch = 0.0f;  // radians
  f32 aim_yaw_deg = 0.0f;
  bool crouching = false;
  friend bool operator==(const PoseObserved&, const PoseObserved&) = default;
};
using RemoteSampled = PoseObserved;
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
// The grenades' and the world's observations.
struct SmokeDeployed {
  glm::vec3 position{0.0f};
  friend bool operator==(const SmokeDeployed&, const SmokeDeployed&) = default;
};
struct FireZoneCreated {
  glm::vec3 position{0.0f};
  friend bool operator==(const FireZoneCreated&, const FireZoneCreated&) = default;
};
struct FireTilesPlaced {
  u32 count = 0;
  f32 lowest_y = 0.0f;
  f32 highest_y = 0.0f;
  friend bool operator==(const FireTilesPlaced&, const FireTilesPlaced&) = default;
};
struct FireDamageTick {
  f32 amount = 0.0f;
  friend bool operator==(const FireDamageTick&, const FireDamageTick&) = default;
};
struct SiteMarker {
  glm::vec3 zone{0.0f};
  glm::vec3 label{0.0f};
  friend bool operator==(const SiteMarker&, const SiteMarker&) = default;
};
struct HeadshotKill {
  game::PlayerId victim;
  friend bool operator==(const HeadshotKill&, const HeadshotKill&) = default;
};
struct KillFeed {
  game::PlayerId killer;
  game::PlayerId victim;
  std::string weapon;
  bool headshot = false;
  friend bool operator==(const KillFeed&, const KillFeed&) = default;
};
struct FriendlyFireDamage {
  f32 amount = 0.0f;
  friend bool operator==(const FriendlyFireDamage&, const FriendlyFireDamage&) = default;
};
struct Flyby {
  std::string tier;
  f32 miss_m = 0.0f;
  bool path_clear = false;
  friend bool operator==(const Flyby&, const Flyby&) = default;
};
struct SurfaceImpact {
  std::string material;
  friend bool operator==(const SurfaceImpact&, const SurfaceImpact&) = default;
};
using TestEvent =
    std::variant<ViewmodelRenderPath, ConnectedToServer, LocalTeamChanged, RemoteJoined,
                 RoundChanged, RemoteLeft, Died, KillScored, EnvironmentalDeath, RoundStarted,
                 DamageTaken, AssistScored, Flashed, CookedGrenadeDropped, BombEvent, MoneyChanged,
                 InventoryConfirmed, GroundGunAppeared, MatchResult, SidesSwapped, KickTally, BanAnnounced,
                 FrameTick, ScreenshotCaptured, SpeedSample, PositionSample, PoseObserved,
                 ReconcileSnapCount, ReconcileCorrection, ZoomChanged, CollisionDamage, GroundGunGone,
                 WeaponSwitched, ShotCommitted, ReloadStarted, RagdollSpawned, RagdollTravel, SmokeDeployed,
                 FireZoneCreated, FireTilesPlaced, FireDamageTick, SiteMarker, HeadshotKill, KillFeed,
                 FriendlyFireDamage, Flyby, SurfaceImpact>;

}  // namespace varlen::client
