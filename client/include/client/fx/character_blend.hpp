#pragma once

// The named weights that drive a third-person character's blending state machine, computed once a
// frame from the character's state and motion and smoothed over time: 25 locomotion weights
// (eight directions standing and crouched, the stride split, jump, fall, land, kneel), eight
// upper-body weights and the hit reaction; with the stride clips kept in phase with the ground
// speed and the weapon tilted back after a shot.
#include <array>
#include <optional>

#include "game/character/character_instance.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
}  // namespace varlen::game

namespace varlen::client {

using game::f32;

inline constexpr game::usize kLocoWeightCount = 25;
inline constexpr game::usize kUpperWeightCount = 8;
using LocoWeights = std::array<f32, kLocoWeightCount>;
using UpperWeights = std::array<f32, kUpperWeightCount>;

// The upper-body parameters in weight order, and the hit reaction's.
inline constexpr std::array<std::string_view, kUpperWeightCount> kUpperWeightNames = {
    "AimNeutralW", "AimUpW", "AimDownW", "KnifeW", "ReloadW", "ShootW", "ThrowW", "KnifeAttackW"};
inline constexpr std::string_view kHitReactWeightName = "HitReactW";
// The hit weight's share of the reaction's progress.
inline constexpr f32 kHitReactScale = 0.4f;

// Idle, then the eight directions from straight ahead clockwise, for a local move (x right,
// y forward): all on idle below |m| 0.05, else idle 1 − m and m split between the two nearest
// directions.
std::array<f32, 9> directional_blend(f32 move_x, f32 move_y);
// The targets of a state: jump, fall, land and kneel as themselves, crouched states and a
// crouching character on the crouch directions, the rest on the standing ones with the forward
// weight split into walk, jog and sprint by `speed`.
LocoWeights locomotion_targets(game::AnimationState state, bool crouching, f32 move_x, f32 move_y, f32 speed);
// The blend factors of a chain of two-way blends: each weight over the running sum up to it.
LocoWeights chain_parameters(const LocoWeights& weights);
// Actions as themselves, nothing while planting or defusing, otherwise the knife's hold or the
// aim spread over neutral, up and down by the pitch.
UpperWeights upper_body_targets(game::AnimationState state, std::optional<game::WeaponType> weapon, f32 aim_pitch);
// The reaction's progress after a frame: toward 1 over 0.05 s while active, toward 0 over 0.2 s.
f32 step_hit_react(f32 progress, bool active, f32 dt);
// Stride cycles a second for a ground speed: speed / 4.665 standing, limited to 0.625..1.75;
// speed / 0.88 crouched, limited to 0.25..2.5.
f32 stride_rate(f32 speed, bool crouched);
// The weapon's kick and the tilt it rests at about its local X; none for grenades and the bomb.
struct RecoilRow {
  f32 recoil = 0.0f;
  f32 rest_tilt = 0.0f;
};
std::optional<RecoilRow> recoil_row(game::WeaponType weapon);

// One frame of the blending of a character: its state applied, the smoothed weights written into
// its state machine (a missing parameter added), the stride clips' time, the recoil decay and
// the weapon's tilt.
void blend_character(torvu::Graph& graph, game::CharacterInstance& character, f32 dt);
// Every character of the manager, in its order.
void blend_characters(torvu::Graph& graph, game::CharacterManager& manager, f32 dt);

}  // namespace varlen::client
