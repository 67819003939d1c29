/*
 * Describes what a finished scenario run is held to, as plain values that carry a kind and its
 * limits but no code that judges them. Each kind is its own aggregate in the assertion namespace,
 * and TestAssertion joins them in one variant, so the type says what to look at and the fields say
 * how much. A script author writes such values, and a reader branches on the alternative held
 * before it reads the fields. The variant lists the kinds in the order of their declarations, and
 * the count at the end ties the list to a fixed number. Texts are held as views, so their
 * characters must outlive the check.
 */
#pragma once

// The checks a scenario makes once its script has ended, one type per kind, in their fixed order.
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

// A gate of `TraversedWaypoints`.
struct Waypoint {
  // A view that owns nothing: text built at run time has to outlive the check, while a string
  // literal lasts for the whole program. The label also takes part in equality, so two gates at
  // one place with different labels differ.
  std::string_view label;
  glm::vec3 pos{0.0f};
  // In the same unit as pos. It stays 0 when a gate is written with only a label and a position.
  game::f32 tolerance = 0.0f;
  friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

// The enumerators count from 0, so a value-initialised PitchBucket is Up, not Level. ExpectedPose
// names Level explicitly for that reason: without its initialiser, a cell that leaves the pitch
// out would mean Up.
enum class PitchBucket : game::u8 { Up, Level, Down };

// One cell of the pose matrix of `PoseMatrixCovered`; the facing is relative to a baseline.
struct ExpectedPose {
  // Only names the cell, yet the defaulted comparison includes it, so the same pose under another
  // label is a different cell.
  std::string_view label;
  bool crouch = false;
  PitchBucket pitch = PitchBucket::Level;
  // In degrees, while glm's angle functions take radians: 90 here is about 1.571 there. Nothing
  // wraps the value either, so 270 and -90 stand for the same heading but compare unequal.
  game::f32 yaw_off_deg = 0.0f;
  // In degrees like the offset, and a separate number for each cell, so one matrix can mix strict
  // and loose facings.
  game::f32 yaw_tol_deg = 0.0f;
  friend bool operator==(const ExpectedPose&, const ExpectedPose&) = default;
};

namespace assertion {

using game::f32;
using game::u32;

// The first alternative of the variant, so a default-constructed TestAssertion holds this kind
// with a value of 0. There is no empty state to stand for "no check".
struct MinSpeed {
  f32 value = 0.0f;
  // Compares the fields exactly, with no tolerance: 0.1f equals only the same float, -0 equals 0,
  // and a NaN makes a value unequal even to itself. The variant's own comparison relies on this
  // operator in its alternatives, so a new kind without one would stop two TestAssertion values
  // from being compared.
  friend bool operator==(const MinSpeed&, const MinSpeed&) = default;
};
// A kind without fields: two values of it are equal in every case, and all it says lies in which
// alternative the variant holds. The other empty structs below work the same way.
struct SpeedAboveBase {
  friend bool operator==(const SpeedAboveBase&, const SpeedAboveBase&) = default;
};
// An aggregate filled by position, the point first and then the tolerance. A tolerance left out is
// 0, not some general default.
struct AtPosition {
  glm::vec3 pos{0.0f};
  f32 tolerance = 0.0f;
  friend bool operator==(const AtPosition&, const AtPosition&) = default;
};
// Owns its gates, so copying the check copies the list. Equality goes by length and then gate by
// gate in order: the same gates in another order make a different check.
struct TraversedWaypoints {
  std::vector<Waypoint> gates;
  friend bool operator==(const TraversedWaypoints&, const TraversedWaypoints&) = default;
};
struct TookDamage {
  friend bool operator==(const TookDamage&, const TookDamage&) = default;
};
// Has the same single field as MaxDamage, and only the type tells floor from ceiling. In the
// variant, MinDamage{50} and MaxDamage{50} are unequal because the index is compared first, 5
// against 6.
struct MinDamage {
  f32 value = 0.0f;
  friend bool operator==(const MinDamage&, const MinDamage&) = default;
};
struct MaxDamage {
  f32 value = 0.0f;
  friend bool operator==(const MaxDamage&, const MaxDamage&) = default;
};
struct Died {
  friend bool operator==(const Died&, const Died&) = default;
};
struct GotKill {
  friend bool operator==(const GotKill&, const GotKill&) = default;
};
struct RagdollSpawned {
  friend bool operator==(const RagdollSpawned&, const RagdollSpawned&) = default;
};
struct RagdollFlew {
  f32 min_dist = 0.0f;
  friend bool operator==(const RagdollFlew&, const RagdollFlew&) = default;
};
struct FlybyHeard {
  std::string_view tier;
  friend bool operator==(const FlybyHeard&, const FlybyHeard&) = default;
};
// A count is unsigned and so never below 0, which means the default asks for nothing as a lower
// bound. It is also not the same value as NoFlyby, which is a kind of its own.
struct FlybyCount {
  u32 min = 0;
  friend bool operator==(const FlybyCount&, const FlybyCount&) = default;
};
struct NoFlyby {
  friend bool operator==(const NoFlyby&, const NoFlyby&) = default;
};
// Filled by position, so the material comes before the count. The view is compared by its
// characters, not by its address.
struct SurfaceImpactHeard {
  std::string_view material;
  u32 min = 0;
  friend bool operator==(const SurfaceImpactHeard&, const SurfaceImpactHeard&) = default;
};
struct Connected {
  friend bool operator==(const Connected&, const Connected&) = default;
};
struct IsCrouching {
  friend bool operator==(const IsCrouching&, const IsCrouching&) = default;
};
struct NotCrouching {
  friend bool operator==(const NotCrouching&, const NotCrouching&) = default;
};
struct HasAmmo {
  friend bool operator==(const HasAmmo&, const HasAmmo&) = default;
};
struct TookCollisionDamage {
  friend bool operator==(const TookCollisionDamage&, const TookCollisionDamage&) = default;
};
// The vector owns the views but not the characters they point to. Order and duplicates count in
// the comparison, so {a, b} and {b, a} are different checks.
struct AllWeaponsSwitched {
  std::vector<std::string_view> names;
  friend bool operator==(const AllWeaponsSwitched&, const AllWeaponsSwitched&) = default;
};
struct ScreenshotsCaptured {
  u32 count = 0;
  friend bool operator==(const ScreenshotsCaptured&, const ScreenshotsCaptured&) = default;
};
struct MinRoundsPlayed {
  u32 rounds = 0;
  friend bool operator==(const MinRoundsPlayed&, const MinRoundsPlayed&) = default;
};
struct AmbientZoneHeard {
  std::string_view stem;
  f32 min_gain = 0.0f;
  friend bool operator==(const AmbientZoneHeard&, const AmbientZoneHeard&) = default;
};
// The field is in decibels, a logarithmic scale: 6 dB less is about half the amplitude.
struct LimiterEngaged {
  f32 min_reduction_db = 0.0f;
  friend bool operator==(const LimiterEngaged&, const LimiterEngaged&) = default;
};
struct NoRoundStarted {
  friend bool operator==(const NoRoundStarted&, const NoRoundStarted&) = default;
};
struct MatchCompleted {
  friend bool operator==(const MatchCompleted&, const MatchCompleted&) = default;
};
struct MinRoundsWon {
  u32 rounds = 0;
  friend bool operator==(const MinRoundsWon&, const MinRoundsWon&) = default;
};
struct MinTotalKills {
  u32 kills = 0;
  friend bool operator==(const MinTotalKills&, const MinTotalKills&) = default;
};
struct WasFlashed {
  friend bool operator==(const WasFlashed&, const WasFlashed&) = default;
};
struct SmokeDeployed {
  friend bool operator==(const SmokeDeployed&, const SmokeDeployed&) = default;
};
// The default of 0 is an ordinary height and not a mark for "unset"; negative heights can be
// written too.
struct SmokeDeployedBelowY {
  f32 y = 0.0f;
  friend bool operator==(const SmokeDeployedBelowY&, const SmokeDeployedBelowY&) = default;
};
// Holds both ends of the range in one check. Both are f32, so the compiler accepts them in the
// wrong order; the smaller one goes first.
struct SmokesLandedSeparation {
  f32 min = 0.0f;
  f32 max = 0.0f;
  friend bool operator==(const SmokesLandedSeparation&, const SmokesLandedSeparation&) = default;
};
struct CookedGrenadeDroppedOnDeath {
  friend bool operator==(const CookedGrenadeDroppedOnDeath&, const CookedGrenadeDroppedOnDeath&) = default;
};
struct FireZoneActive {
  friend bool operator==(const FireZoneActive&, const FireZoneActive&) = default;
};
struct TookFireDamage {
  f32 value = 0.0f;
  friend bool operator==(const TookFireDamage&, const TookFireDamage&) = default;
};
struct FireTileSpread {
  f32 min_spread = 0.0f;
  friend bool operator==(const FireTileSpread&, const FireTileSpread&) = default;
};
struct FireTileCount {
  u32 min_count = 0;
  friend bool operator==(const FireTileCount&, const FireTileCount&) = default;
};
struct BombPlanted {
  friend bool operator==(const BombPlanted&, const BombPlanted&) = default;
};
struct BombDefused {
  friend bool operator==(const BombDefused&, const BombDefused&) = default;
};
struct SiteMarkersCentered {
  u32 min = 0;
  friend bool operator==(const SiteMarkersCentered&, const SiteMarkersCentered&) = default;
};
struct RoundEndedByElimination {
  friend bool operator==(const RoundEndedByElimination&, const RoundEndedByElimination&) = default;
};
struct RoundEndedByTimeout {
  // Text, unlike the game::Team of TeamIs, so a misspelt side still compiles.
  std::string_view winner;
  friend bool operator==(const RoundEndedByTimeout&, const RoundEndedByTimeout&) = default;
};
// Red comes first, then blue. Both are u32, so swapping them compiles and gives a different score:
// {2, 1} is red 2, blue 1.
struct ScoreAfterRoundEnd {
  u32 red = 0;
  u32 blue = 0;
  friend bool operator==(const ScoreAfterRoundEnd&, const ScoreAfterRoundEnd&) = default;
};
struct IsGrounded {
  friend bool operator==(const IsGrounded&, const IsGrounded&) = default;
};
struct IsNotGrounded {
  friend bool operator==(const IsNotGrounded&, const IsNotGrounded&) = default;
};
// The target comes first and the tolerance second, the same order as in HealthAt.
struct FinalSpeed {
  f32 expected = 0.0f;
  f32 tolerance = 0.0f;
  friend bool operator==(const FinalSpeed&, const FinalSpeed&) = default;
};
// A rate and not a count, hence a float: 6 reversals in 3 seconds are 2 per second, so the same
// limit can serve scripts of different lengths.
struct MaxSpeedReversalsPerSec {
  f32 value = 0.0f;
  friend bool operator==(const MaxSpeedReversalsPerSec&, const MaxSpeedReversalsPerSec&) = default;
};
struct MaxSpeedBelow {
  f32 value = 0.0f;
  friend bool operator==(const MaxSpeedBelow&, const MaxSpeedBelow&) = default;
};
struct MaxHeightBelow {
  f32 value = 0.0f;
  friend bool operator==(const MaxHeightBelow&, const MaxHeightBelow&) = default;
};
struct MaxHorizontalDistanceTraveled {
  f32 value = 0.0f;
  friend bool operator==(const MaxHorizontalDistanceTraveled&, const MaxHorizontalDistanceTraveled&) = default;
};
struct AmmoConsumed {
  friend bool operator==(const AmmoConsumed&, const AmmoConsumed&) = default;
};
struct AmmoCount {
  u32 rounds = 0;
  friend bool operator==(const AmmoCount&, const AmmoCount&) = default;
};
struct TookAnyDamage {
  friend bool operator==(const TookAnyDamage&, const TookAnyDamage&) = default;
};
struct HealthAt {
  f32 expected = 0.0f;
  f32 tolerance = 0.0f;
  friend bool operator==(const HealthAt&, const HealthAt&) = default;
};
struct IsAlive {
  friend bool operator==(const IsAlive&, const IsAlive&) = default;
};
struct TookPlayerCollisionDamage {
  friend bool operator==(const TookPlayerCollisionDamage&, const TookPlayerCollisionDamage&) = default;
};
struct MinPlayerCollisionDamage {
  f32 value = 0.0f;
  friend bool operator==(const MinPlayerCollisionDamage&, const MinPlayerCollisionDamage&) = default;
};
struct GotHeadshotKill {
  friend bool operator==(const GotHeadshotKill&, const GotHeadshotKill&) = default;
};
// Whole and unsigned: a negative constant in the braces is a narrowing error and does not compile.
struct MinMoney {
  u32 dollars = 0;
  friend bool operator==(const MinMoney&, const MinMoney&) = default;
};
struct MaxMoney {
  u32 dollars = 0;
  friend bool operator==(const MaxMoney&, const MaxMoney&) = default;
};
struct MoneyIncreased {
  friend bool operator==(const MoneyIncreased&, const MoneyIncreased&) = default;
};
struct ReceivedKillReward {
  friend bool operator==(const ReceivedKillReward&, const ReceivedKillReward&) = default;
};
struct FriendlyFireReduced {
  friend bool operator==(const FriendlyFireReduced&, const FriendlyFireReduced&) = default;
};
struct DiedFromEnvironment {
  friend bool operator==(const DiedFromEnvironment&, const DiedFromEnvironment&) = default;
};
struct IsZoomed {
  friend bool operator==(const IsZoomed&, const IsZoomed&) = default;
};
struct NotZoomed {
  friend bool operator==(const NotZoomed&, const NotZoomed&) = default;
};
struct ViewmodelRenderPathConsistent {
  friend bool operator==(const ViewmodelRenderPathConsistent&, const ViewmodelRenderPathConsistent&) = default;
};
struct RemotePlayersObserved {
  u32 players = 0;
  friend bool operator==(const RemotePlayersObserved&, const RemotePlayersObserved&) = default;
};
struct RemotePlayerMaxDrift {
  f32 metres = 0.0f;
  friend bool operator==(const RemotePlayerMaxDrift&, const RemotePlayerMaxDrift&) = default;
};
// Only the upper limit. A band takes two checks, this kind and MinRemotePoseDeltaMetersPerSec,
// unlike SmokesLandedSeparation, which carries both ends.
struct MaxRemotePoseDeltaMetersPerSec {
  f32 value = 0.0f;
  friend bool operator==(const MaxRemotePoseDeltaMetersPerSec&, const MaxRemotePoseDeltaMetersPerSec&) = default;
};
struct MinRemotePoseDeltaMetersPerSec {
  f32 value = 0.0f;
  friend bool operator==(const MinRemotePoseDeltaMetersPerSec&, const MinRemotePoseDeltaMetersPerSec&) = default;
};
struct MaxRemoteBodyYawWindDeg {
  f32 degrees = 0.0f;
  friend bool operator==(const MaxRemoteBodyYawWindDeg&, const MaxRemoteBodyYawWindDeg&) = default;
};
struct MaxAnimStateFlipsPerSec {
  f32 value = 0.0f;
  friend bool operator==(const MaxAnimStateFlipsPerSec&, const MaxAnimStateFlipsPerSec&) = default;
};
struct ObservedRemoteReloading {
  friend bool operator==(const ObservedRemoteReloading&, const ObservedRemoteReloading&) = default;
};
// Owns its cells, and each brings its own tolerance. The comparison is cell by cell in order,
// labels included.
struct PoseMatrixCovered {
  std::vector<ExpectedPose> cells;
  friend bool operator==(const PoseMatrixCovered&, const PoseMatrixCovered&) = default;
};
struct NoReconcileSnaps {
  friend bool operator==(const NoReconcileSnaps&, const NoReconcileSnaps&) = default;
};
struct MinReconcileSnaps {
  u32 snaps = 0;
  friend bool operator==(const MinReconcileSnaps&, const MinReconcileSnaps&) = default;
};
// Pinning an exact number takes this kind and MinReconcileSnaps with the same value.
// MaxReconcileSnaps{0} and NoReconcileSnaps are different alternatives and never compare equal.
struct MaxReconcileSnaps {
  u32 snaps = 0;
  friend bool operator==(const MaxReconcileSnaps&, const MaxReconcileSnaps&) = default;
};
struct MaxReconcileCorrectionMeters {
  f32 metres = 0.0f;
  friend bool operator==(const MaxReconcileCorrectionMeters&, const MaxReconcileCorrectionMeters&) = default;
};
// A ratio has no unit, so it is not a time in milliseconds: 2.0 relates two values as double.
struct MaxFrameTimeSpike {
  f32 ratio = 0.0f;
  friend bool operator==(const MaxFrameTimeSpike&, const MaxFrameTimeSpike&) = default;
};
struct MinFrameTimeSamples {
  u32 frames = 0;
  friend bool operator==(const MinFrameTimeSamples&, const MinFrameTimeSamples&) = default;
};
struct TeamIs {
  game::Team team = game::Team::Spectator;
  friend bool operator==(const TeamIs&, const TeamIs&) = default;
};
// One kind covers both outcomes through its flag, where zoom has the two kinds IsZoomed and
// NotZoomed. Left out, the flag is false.
struct SidesSwapped {
  bool expected = false;
  friend bool operator==(const SidesSwapped&, const SidesSwapped&) = default;
};
struct MinRemoteJoins {
  u32 joins = 0;
  friend bool operator==(const MinRemoteJoins&, const MinRemoteJoins&) = default;
};
struct MinRemoteLeaves {
  u32 leaves = 0;
  friend bool operator==(const MinRemoteLeaves&, const MinRemoteLeaves&) = default;
};
struct RemotePlayerRejoined {
  friend bool operator==(const RemotePlayerRejoined&, const RemotePlayerRejoined&) = default;
};
// The default is a real reason, so a value written without one still names CheatAimbot.
struct SawBanAnnounceReason {
  game::protocol::BanAnnounceReason reason = game::protocol::BanAnnounceReason::CheatAimbot;
  friend bool operator==(const SawBanAnnounceReason&, const SawBanAnnounceReason&) = default;
};
struct KickTallyWithdrawn {
  friend bool operator==(const KickTallyWithdrawn&, const KickTallyWithdrawn&) = default;
};
struct MinAssists {
  u32 assists = 0;
  friend bool operator==(const MinAssists&, const MinAssists&) = default;
};
struct MinFlashAssists {
  u32 assists = 0;
  friend bool operator==(const MinFlashAssists&, const MinFlashAssists&) = default;
};
struct MinAssistShare {
  f32 share = 0.0f;
  friend bool operator==(const MinAssistShare&, const MinAssistShare&) = default;
};
struct MaxAssistShare {
  f32 share = 0.0f;
  friend bool operator==(const MaxAssistShare&, const MaxAssistShare&) = default;
};
struct TinnitusPeakAbove {
  f32 level = 0.0f;
  friend bool operator==(const TinnitusPeakAbove&, const TinnitusPeakAbove&) = default;
};
struct TinnitusPeakBelow {
  f32 level = 0.0f;
  friend bool operator==(const TinnitusPeakBelow&, const TinnitusPeakBelow&) = default;
};
// Has the same field as the two peak kinds above, so a level moved between them compiles without
// complaint; the type alone says which reading it belongs to.
struct TinnitusFinalBelow {
  f32 level = 0.0f;
  friend bool operator==(const TinnitusFinalBelow&, const TinnitusFinalBelow&) = default;
};
struct OffhandBecame {
  std::string_view name;
  friend bool operator==(const OffhandBecame&, const OffhandBecame&) = default;
};
struct PrimaryIs {
  std::string_view name;
  friend bool operator==(const PrimaryIs&, const PrimaryIs&) = default;
};
struct PistolSlotRefilled {
  friend bool operator==(const PistolSlotRefilled&, const PistolSlotRefilled&) = default;
};
struct GroundGunSeen {
  friend bool operator==(const GroundGunSeen&, const GroundGunSeen&) = default;
};
struct MinGroundGunsAppeared {
  u32 count = 0;
  friend bool operator==(const MinGroundGunsAppeared&, const MinGroundGunsAppeared&) = default;
};
struct GroundGunsSeen {
  std::vector<std::string_view> names;
  friend bool operator==(const GroundGunsSeen&, const GroundGunsSeen&) = default;
};
struct GroundGunGoneSeen {
  friend bool operator==(const GroundGunGoneSeen&, const GroundGunGoneSeen&) = default;
};
struct DualFiredBothHands {
  friend bool operator==(const DualFiredBothHands&, const DualFiredBothHands&) = default;
};
struct MinMainHandShots {
  u32 shots = 0;
  friend bool operator==(const MinMainHandShots&, const MinMainHandShots&) = default;
};
// A number where OffhandBecame takes a name. The weapon_id and buy_slot constants are both plain
// u8 and disagree for some guns: Shotgun is 4 in weapon_id but 6 in buy_slot, and the compiler
// cannot tell them apart.
struct OffhandFiredWeapon {
  game::u8 weapon_id = 0;
  friend bool operator==(const OffhandFiredWeapon&, const OffhandFiredWeapon&) = default;
};
struct NoOffhandShots {
  friend bool operator==(const NoOffhandShots&, const NoOffhandShots&) = default;
};
// The last alternative, at index 107. A kind placed after it, here and in the variant, leaves the
// indices of the others unchanged, while one put in the middle shifts those behind it.
struct ReloadStarted {
  std::string_view name;
  friend bool operator==(const ReloadStarted&, const ReloadStarted&) = default;
};

}  // namespace assertion

// One check of a scenario; the kind's name begins its report line.
using TestAssertion = std::variant<
    assertion::MinSpeed, assertion::SpeedAboveBase, assertion::AtPosition, assertion::TraversedWaypoints,
    assertion::TookDamage, assertion::MinDamage, assertion::MaxDamage, assertion::Died, assertion::GotKill,
    assertion::RagdollSpawned, assertion::RagdollFlew, assertion::FlybyHeard, assertion::FlybyCount,
    assertion::NoFlyby, assertion::SurfaceImpactHeard, assertion::Connected, assertion::IsCrouching,
    assertion::NotCrouching, assertion::HasAmmo, assertion::TookCollisionDamage, assertion::AllWeaponsSwitched,
    assertion::ScreenshotsCaptured, assertion::MinRoundsPlayed, assertion::AmbientZoneHeard,
    assertion::LimiterEngaged, assertion::NoRoundStarted, assertion::MatchCompleted, assertion::MinRoundsWon,
    assertion::MinTotalKills, assertion::WasFlashed, assertion::SmokeDeployed, assertion::SmokeDeployedBelowY,
    assertion::SmokesLandedSeparation, assertion::CookedGrenadeDroppedOnDeath, assertion::FireZoneActive,
    assertion::TookFireDamage, assertion::FireTileSpread, assertion::FireTileCount, assertion::BombPlanted,
    assertion::BombDefused, assertion::SiteMarkersCentered, assertion::RoundEndedByElimination,
    assertion::RoundEndedByTimeout, assertion::ScoreAfterRoundEnd, assertion::IsGrounded,
    assertion::IsNotGrounded, assertion::FinalSpeed, assertion::MaxSpeedReversalsPerSec,
    assertion::MaxSpeedBelow, assertion::MaxHeightBelow, assertion::MaxHorizontalDistanceTraveled,
    assertion::AmmoConsumed, assertion::AmmoCount, assertion::TookAnyDamage, assertion::HealthAt,
    assertion::IsAlive, assertion::TookPlayerCollisionDamage, assertion::MinPlayerCollisionDamage,
    assertion::GotHeadshotKill, assertion::MinMoney, assertion::MaxMoney, assertion::MoneyIncreased,
    assertion::ReceivedKillReward, assertion::FriendlyFireReduced, assertion::DiedFromEnvironment,
    assertion::IsZoomed, assertion::NotZoomed, assertion::ViewmodelRenderPathConsistent,
    assertion::RemotePlayersObserved, assertion::RemotePlayerMaxDrift,
    assertion::MaxRemotePoseDeltaMetersPerSec, assertion::MinRemotePoseDeltaMetersPerSec,
    assertion::MaxRemoteBodyYawWindDeg, assertion::MaxAnimStateFlipsPerSec, assertion::ObservedRemoteReloading,
    assertion::PoseMatrixCovered, assertion::NoReconcileSnaps, assertion::MinReconcileSnaps,
    assertion::MaxReconcileSnaps, assertion::MaxReconcileCorrectionMeters, assertion::MaxFrameTimeSpike,
    assertion::MinFrameTimeSamples, assertion::TeamIs, assertion::SidesSwapped, assertion::MinRemoteJoins,
    assertion::MinRemoteLeaves, assertion::RemotePlayerRejoined, assertion::SawBanAnnounceReason,
    assertion::KickTallyWithdrawn, assertion::MinAssists, assertion::MinFlashAssists,
    assertion::MinAssistShare, assertion::MaxAssistShare, assertion::TinnitusPeakAbove,
    assertion::TinnitusPeakBelow, assertion::TinnitusFinalBelow, assertion::OffhandBecame,
    assertion::PrimaryIs, assertion::PistolSlotRefilled, assertion::GroundGunSeen,
    assertion::MinGroundGunsAppeared, assertion::GroundGunsSeen, assertion::GroundGunGoneSeen,
    assertion::DualFiredBothHands, assertion::MinMainHandShots, assertion::OffhandFiredWeapon,
    assertion::NoOffhandShots, assertion::ReloadStarted>;

// Taken from the variant and not from the structs, so a struct that is declared above but left out
// of the list is not counted.
inline constexpr game::usize kAssertionKindCount = std::variant_size_v<TestAssertion>;
// Stops the build when the list grows or shrinks: one more kind gives 109 until the number here is
// raised. Reordering the list, or replacing one kind with another, keeps the count and passes
// unnoticed.
static_assert(kAssertionKindCount == 108);

}  // namespace varlen::client
