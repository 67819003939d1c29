/*
 * Keeps a bounded history of pose samples and works out where a body stood at a possibly
 * fractional tick r. rewind_placement blends the two samples around r but leaves the bones out and
 * points into the history instead; rewound_bones blends those when they are needed, and
 * rewind_pose does both.
 */
#include "server/lag_compensation.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace varlen::server {

void push_pose_sample(std::deque<PoseSample>& history, const PoseSample& sample) {
  if (history.size() >= kPoseHistoryLength) history.pop_front();
  history.push_back(sample);
}

namespace {

RewoundPlacement whole(const PoseSample& sample) {
  RewoundPlacement out;
  out.sample.tick = sample.tick;
  out.sample.position = sample.position;
  out.sample.body_yaw = sample.body_yaw;
  out.sample.pitch = sample.pitch;
  out.sample.crouch = sample.crouch;
  // Points into the history, so a placement must be used before push_pose_sample pops this sample.
  out.from = &sample;
  return out;
}

}  // namespace

std::optional<RewoundPlacement> rewind_placement(const std::deque<PoseSample>& history, f64 r) {
  if (history.empty()) return std::nullopt;
  if (static_cast<f64>(history.back().tick) <= r) return whole(history.back());
  if (static_cast<f64>(history.front().tick) > r) return std::nullopt;
  // The checks above leave the front at or before r and the back after it, so the search stops in
  // range and a + 1 exists.
  game::usize a = history.size() - 1;
  while (static_cast<f64>(history[a].tick) > r) --a;
  const PoseSample& A = history[a];
  const PoseSample& B = history[a + 1];
  if (B.tick <= A.tick) return whole(A);
  const f32 f = static_cast<f32>(std::clamp((r - static_cast<f64>(A.tick)) / static_cast<f64>(B.tick - A.tick), 0.0, 1.0));
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  // The turn goes the short way round: from 3.0 to -3.0 the difference of -6.0 becomes about
  // 0.283.
  f32 d = B.body_yaw - A.body_yaw;
  while (d > kPi) d -= 2.0f * kPi;
  while (d < -kPi) d += 2.0f * kPi;
  RewoundPlacement out;
  out.sample.tick = A.tick;
  out.sample.position = A.position + (B.position - A.position) * f;
  out.sample.body_yaw = A.body_yaw + f * d;
  out.sample.pitch = A.pitch + (B.pitch - A.pitch) * f;
  out.sample.crouch = A.crouch + (B.crouch - A.crouch) * f;
  out.from = &A;
  out.to = &B;
  out.f = f;
  return out;
}

game::CapturedPose rewound_bones(const RewoundPlacement& placed) {
  if (placed.to == nullptr) return placed.from->pose;
  const PoseSample& A = *placed.from;
  const PoseSample& B = *placed.to;
  if (A.pose && B.pose && A.pose->size() == B.pose->size()) return game::interpolate_poses(*A.pose, *B.pose, placed.f);
  // Without two poses of equal size there is nothing to blend, so the nearer sample's pose is
  // taken whole.
  return placed.f < 0.5f ? A.pose : B.pose;
}

std::optional<PoseSample> rewind_pose(const std::deque<PoseSample>& history, f64 r) {
  std::optional<RewoundPlacement> placed = rewind_placement(history, r);
  if (!placed) return std::nullopt;
  placed->sample.pose = rewound_bones(*placed);
  return std::move(placed->sample);
}

bool rewind_in_window(f64 requested, u64 now) {
  const f64 n = static_cast<f64>(now);
  return requested <= n && n - requested <= static_cast<f64>(kRewindWindowTicks);
}

}  // namespace varlen::server
