#pragma once

// The small bone chains of a character measured once at spawn, in the model's rest pose: the
// head look-at, the left-arm grip, the spine aim twist and the hit-reaction bones. A chain with a
// missing bone is absent and its feature does nothing for that character.
#include <optional>

#include <glm/vec3.hpp>

#include "game/character/bones.hpp"
#include "torvu-animation/animation.hpp"
#include "torvu-core/types.hpp"

namespace varlen::game {

using torvu::f32;

struct LookAtChain {
  NodeHandle head;
  NodeHandle neck;
  NodeHandle spine_002;
  // The head's own direction that pointed along world +Z at rest.
  glm::vec3 head_rest_local_forward{0.0f, 0.0f, 1.0f};
};

struct GripIkChain {
  NodeHandle upper_arm;
  NodeHandle forearm;
  NodeHandle hand;
  f32 upper_arm_length = 0.0f;
  f32 forearm_length = 0.0f;
};

struct AimTwistChain {
  NodeHandle spine_001;
  NodeHandle spine_003;
  f32 aim_base_heading = 0.0f;
  glm::vec3 spine_001_axis{0.0f, 1.0f, 0.0f};
  glm::vec3 spine_003_axis{0.0f, 1.0f, 0.0f};
  NodeHandle hips;
  f32 hips_rest_heading = 0.0f;
  f32 chest_rest_heading = 0.0f;
};

struct HitReactBones {
  NodeHandle spine_001;
  NodeHandle spine_002;
  NodeHandle head;
};

struct RigChains {
  std::optional<LookAtChain> look_at;
  std::optional<GripIkChain> grip_ik;
  std::optional<AimTwistChain> aim_twist;
  std::optional<HitReactBones> hit_react;
};

// The clip whose first frame gives the aim twist's base heading.
inline constexpr std::string_view kAimPoseClip = "Pistol_Idle_Loop";

// Measures the chains under `root` from the current global transforms and local rotations.
// `aim_pose` is the character's "Pistol_Idle_Loop" clip; without it the base heading comes from
// the bind pose and a WARNING says so.
RigChains measure_rig_chains(const torvu::Graph& graph, NodeHandle root,
                             const torvu::Animation<NodeHandle>* aim_pose);

}  // namespace varlen::game
