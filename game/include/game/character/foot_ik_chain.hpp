#pragma once

// One leg of a character for foot IK: its three bones with the lengths and rest data measured at
// spawn, and the per-frame correction that plants the foot on the ground found under it.
#include <optional>
#include <string_view>

#include "game/character/bones.hpp"
#include "game/character/foot_ik.hpp"

namespace varlen::game::foot_ik {

struct FootIkChain {
  NodeHandle thigh;
  NodeHandle shin;
  NodeHandle foot;
  f32 thigh_length = 0.0f;
  f32 shin_length = 0.0f;
  // Height of the foot bone above the ground height given at build, at least 0.
  f32 ankle_height = 0.0f;
  // World up in the foot bone's frame at build.
  glm::vec3 foot_local_up{0.0f, 1.0f, 0.0f};

  // Measured from the current global transforms; none when a bone is missing under `root`.
  static std::optional<FootIkChain> build(const torvu::Graph& graph, NodeHandle root, std::string_view thigh_name,
                                          std::string_view shin_name, f32 ground_y, std::string_view foot_name);
};

// One leg, one frame, after the animation posed it (global transforms current): plants, holds or
// releases the foot and bends the leg so that the ankle meets the ground under its lock.
void apply_chain(torvu::Graph& graph, const FootIkChain& chain, FootPlant& plant, bool idle, f32 root_y, f32 dt);

}  // namespace varlen::game::foot_ik
