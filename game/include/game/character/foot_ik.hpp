#pragma once

// Foot inverse kinematics of remote characters: the planted-foot decision from the foot's height
// in its clip, the analytic two-bone solution that puts the ankle on the ground, and the rotations
// that bend hip, knee and ankle toward it, faded by weights. Pure functions of the bones' world
// data; the rotation extraction is shared by every pass that reads a bone's world rotation.
#include <optional>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace varlen::game::foot_ik {

using torvu::f32;
using torvu::u32;

inline constexpr f32 kRangeDecayTime = 0.6f;
inline constexpr f32 kMinimumRange = 0.015f;
inline constexpr f32 kPlantedBelow = 0.2f;
inline constexpr f32 kLiftedFrom = 0.45f;
// 0.45 − 0.2 in single precision.
inline constexpr f32 kRampWidth = 0.24999999f;
inline constexpr f32 kLockAt = 0.7f;
inline constexpr f32 kReleaseAt = 0.3f;
inline constexpr f32 kIdleSlack = 0.08f;
inline constexpr f32 kIdleCatchUpSpeed = 2.0f;
inline constexpr f32 kProbeRaise = 0.2f;
inline constexpr f32 kProbeLength = 1.0f;
inline constexpr f32 kGroundTolerance = 0.6f;
inline constexpr f32 kReachStart = 0.85f;
inline constexpr f32 kReachWidth = 0.13f;
inline constexpr f32 kReachCut = 0.001f;
inline constexpr f32 kDegenerateDistance = 1e-5f;
inline constexpr f32 kDegenerateBend = 1e-4f;
inline constexpr f32 kSlopeLimitCos = 0.819152f;
inline constexpr f32 kSlopeLimit = 0.6108653f;
// Filter of the ground probe: every group but those of the players, grenades and glass.
inline constexpr u32 kGroundProbeFilter = 0xFFFF'FFE1u;

// One leg's plant state.
struct FootPlant {
  f32 min_y = 0.0f;
  f32 max_y = 0.0f;
  bool initialized = false;
  std::optional<glm::vec3> world_lock;
};

f32 smoothstep(f32 x);

// The rotation part of a transform: the nearest rotation to its upper-left 3×3 block (its
// normalised columns when they are orthogonal, else iterated from the identity until it
// converges), as a unit quaternion. Scale, shear and a zero or
// non-finite block give what rotation there is, the identity at worst.
glm::quat world_rot_from(const glm::mat4& matrix);

// The shortest rotation turning `from` toward `to` (both normalised first; one not longer than
// 1e-5 counts as straight down); opposite vectors give the identity.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to);

// Tracks the foot's height range (relative to the root) and gives the plant weight: 1 planted,
// 0 lifted.
f32 update_plant_weight(FootPlant& plant, f32 height, bool idle, f32 dt);

// Locks, holds or releases the foot by its plant weight and lets an idle foot drag its lock;
// the target the ankle aims for, or none when nothing is to be corrected.
std::optional<glm::vec3> update_lock(FootPlant& plant, f32 weight, glm::vec3 foot, bool idle, f32 dt);

// 1 up to 85 % of the leg's length, falling to 0 at 98 %.
f32 reach_weight(f32 distance, f32 thigh_length, f32 shin_length);

// The knee of a leg hip → knee → ankle bent so that the ankle reaches `target`, keeping the side
// the knee bends to; none for a target on the hip, a straight leg (no bend side) or segment
// lengths that admit no solution.
std::optional<glm::vec3> solve_knee(glm::vec3 hip, glm::vec3 knee, glm::vec3 target, f32 thigh_length,
                                    f32 shin_length);

// The foot's up target on ground of `normal`: the normal itself up to 35° of slope, the up axis
// tilted 35° toward it beyond.
glm::vec3 foot_up_target(glm::vec3 normal);

// What one leg's correction writes: new local rotations of thigh, shin and foot.
struct LegRotations {
  glm::quat thigh_local;
  glm::quat shin_local;
  glm::quat foot_local;
};

// World data of one posed leg.
struct LegPose {
  glm::vec3 hip;
  glm::vec3 knee;
  glm::vec3 ankle;
  glm::quat parent_world;
  glm::quat thigh_world;
  glm::quat shin_world;
  glm::quat foot_world;
  glm::vec3 foot_local_up;
};

// Thigh, shin and foot turned by `weight` of the way toward knee `new_knee`, ankle `target` and a
// foot up axis matching ground of `normal`.
LegRotations leg_rotations(const LegPose& leg, glm::vec3 new_knee, glm::vec3 target, glm::vec3 normal,
                           f32 weight);

}  // namespace varlen::game::foot_ik
