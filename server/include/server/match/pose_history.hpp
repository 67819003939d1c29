#pragma once

// Lag compensation's memory: one pose per player per server tick, at most a second of them,
// and the pose at a fractional tick blended from the two recorded around it.
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "server/match/server_services.hpp"

namespace varlen::server::match {

using BoneList = std::vector<std::pair<glm::vec3, glm::quat>>;

struct PoseSample {
  std::shared_ptr<const BoneList> bones;  // shared with the history, not copied
  u64 tick = 0;
  glm::vec3 position{0.0f};
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
};

inline constexpr usize kPoseHistoryLength = 192;

// Oldest first; the oldest goes when a 193rd is recorded.
void record_pose(std::deque<PoseSample>& history, PoseSample sample);
// None when the target is older than the history (the player is not rewound); the newest when
// it is at or past the newest; otherwise the blend of the samples around it.
std::optional<PoseSample> find_pose_at_tick(const std::deque<PoseSample>& history, f64 target);

}  // namespace varlen::server::match
