#pragma once

// The aim twist turns the spine about the body's vertical axis so that the chest faces the aim
// yaw while legs and hips keep the body's slower turn; hit-reaction kicks turn a bone about a
// world axis. Both rewrite a bone's local rotation from its and its parent's world rotations.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/character/bones.hpp"
#include "torvu-core/types.hpp"

namespace varlen::game::aim_twist {

using torvu::f32;

inline constexpr f32 kLowerSpineShare = 0.4f;
inline constexpr f32 kUpperSpineShare = 0.6f;
inline constexpr f32 kTwistLimit = 1.134464f;

// 2 · atan2(y, w): the rotation's turn about +Y.
f32 heading(glm::quat rotation);

// a wrapped into [−π, π).
f32 wrap_angle(f32 a);

// The spine's twist toward the aim: aim yaw + base heading − current heading, wrapped and
// limited to ±65°.
f32 twist_angle(f32 aim_yaw, f32 aim_base_heading, f32 spine_heading);

// The local rotation of a bone of world rotation `bone_world` under `parent_world` after turning
// by `angle` about `axis` of its own frame (a unit vector).
glm::quat twisted_local(glm::quat parent_world, glm::quat bone_world, glm::vec3 axis, f32 angle);

// Turns `bone` by `angle` about `axis` of its own frame; nothing for an angle of exactly 0 or a
// bone or parent not in the graph.
void apply_twist_to_bone(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 angle);

}  // namespace varlen::game::aim_twist

namespace varlen::game::hit_react {

using torvu::f32;

// The local rotation after turning the bone by `angle` about the world axis `axis` (normalised
// here), pivoting at its own origin.
glm::quat kicked_local(glm::quat parent_world, glm::quat bone_world, glm::vec3 axis, f32 angle);

// Turns `bone` by `angle` about the world axis `axis`; nothing below 1e-5 rad or for a bone or
// parent not in the graph. `axis` must not be zero.
void apply_bone_kick(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 angle);

}  // namespace varlen::game::hit_react
