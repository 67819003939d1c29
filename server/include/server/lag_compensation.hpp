#pragma once

// The pose history of a player and the rewind of a body to the tick a shooter saw. Samples hold
// the body's placement (feet, body yaw, pitch and crouch) and the captured bone pose of its
// character, newest last, at most 192.
#include <deque>
#include <optional>

#include <glm/vec3.hpp>

#include "game/character/pose_capture.hpp"
#include "game/scalars.hpp"

namespace varlen::server {

using game::f32;
using game::f64;
using game::u64;

inline constexpr game::usize kPoseHistoryLength = 192;
// Shots may rewind their targets at most this many ticks.
inline constexpr u64 kRewindWindowTicks = 77;

struct PoseSample {
  u64 tick = 0;
  glm::vec3 position{0.0f};
  f32 body_yaw = 0.0f;
  f32 pitch = 0.0f;
  f32 crouch = 0.0f;  // 0 standing, 1 crouched
  game::CapturedPose pose;  // none without a character; shared, never changed once captured

  friend bool operator==(const PoseSample&, const PoseSample&) = default;
};

// Drops the oldest sample when 192 are held.
void push_pose_sample(std::deque<PoseSample>& history, const PoseSample& sample);

// The placement at tick `r`: the newest sample when it is not after `r`, none when the oldest is
// after `r` (the body stays where it is), else the interpolation between the two samples around
// `r` (body yaw along the shorter way round; bone poses of equal length blended, else the nearer
// sample's pose).
std::optional<PoseSample> rewind_pose(const std::deque<PoseSample>& history, f64 r);

// The same placement with its bones left to blend: a shot poses only the bodies its rays can
// reach, and most bodies of a rewound shot are far from them. `sample` is what `rewind_pose`
// gives but for its pose, which comes from `from` alone (no `to`) or from `from` and `to` at `f`.
// Good while the history holds its samples.
struct RewoundPlacement {
  PoseSample sample;
  const PoseSample* from = nullptr;
  const PoseSample* to = nullptr;
  f32 f = 0.0f;
};
std::optional<RewoundPlacement> rewind_placement(const std::deque<PoseSample>& history, f64 r);
// The bone pose `rewind_pose` gives for the same tick.
game::CapturedPose rewound_bones(const RewoundPlacement& placed);

// Whether a requested rewind tick lies inside the window ending at `now`.
bool rewind_in_window(f64 requested, u64 now);

}  // namespace varlen::server
