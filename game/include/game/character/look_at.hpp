#pragma once

// The look-at: spine, neck and head bent by shares of the aim yaw left over after the body's turn
// and of the aim pitch, so that the head points where the player looks.
#include <optional>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/character/bones.hpp"
#include "torvu-core/types.hpp"

namespace varlen::game::look_at {

using torvu::f32;

inline constexpr f32 kSpineWeight = 0.2f;
inline constexpr f32 kNeckWeight = 0.3f;
inline constexpr f32 kHeadWeight = 0.5f;
inline constexpr f32 kPitchLimit = 1.047f;
inline constexpr f32 kYawLimit = 1.222f;

struct Angles {
  f32 yaw;
  f32 pitch;
};

// The aim yaw relative to the body, wrapped into ±π, and the pitch, both limited; none when the
// character looks straight along its body (nothing to bend).
std::optional<Angles> look_angles(f32 aim_yaw, f32 body_yaw, f32 aim_pitch);

// The horizontal axis across the body that pitch turns about.
glm::vec3 pitch_axis(f32 body_yaw);

struct BoneTurn {
  glm::quat local;  // the bone's new local rotation
  glm::quat world;  // its new world rotation, the next bone's parent
};

// A bone with local rotation `local` under a parent of world rotation `parent_world`, turned by
// `weight` of the pitch (about `axis`) and then of the yaw (about world +Y).
BoneTurn turn_bone(glm::quat parent_world, glm::quat local, glm::vec3 axis, f32 weight, Angles angles);

// Turns `bone` in the graph (its parent's world rotation `parent_world`, or read from the graph
// when none) and gives its new world rotation; none for a bone or parent not in the graph.
std::optional<glm::quat> apply_one(torvu::Graph& graph, NodeHandle bone, glm::vec3 axis, f32 weight, Angles angles,
                                   std::optional<glm::quat> parent_world);

}  // namespace varlen::game::look_at
