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

std::optional<PoseSample> rewind_pose(const std::deque<PoseSample>& history, f64 r) {
  if (history.empty()) return std::nullopt;
  if (static_cast<f64>(history.back().tick) <= r) return history.back();
  if (static_cast<f64>(history.front().tick) > r) return std::nullopt;
  game::usize a = history.size() - 1;
  while (static_cast<f64>(history[a].tick) > r) --a;
  const PoseSample& A = history[a];
  const PoseSample& B = history[a + 1];
  if (B.tick <= A.tick) return A;
  const f32 f = static_cast<f32>(std::clamp((r - static_cast<f64>(A.tick)) / static_cast<f64>(B.tick - A.tick), 0.0, 1.0));
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  f32 d = B.body_yaw - A.body_yaw;
  while (d > kPi) d -= 2.0f * kPi;
  while (d < -kPi) d += 2.0f * kPi;
  PoseSample out;
  out.tick = A.tick;
  out.position = A.position + (B.position - A.position) * f;
  out.body_yaw = A.body_yaw + f * d;
  out.pitch = A.pitch + (B.pitch - A.pitch) * f;
  out.crouch = A.crouch + (B.crouch - A.crouch) * f;
  if (A.pose && B.pose && A.pose->size() == B.pose->size())
    out.pose = game::interpolate_poses(*A.pose, *B.pose, f);
  else
    out.pose = f < 0.5f ? A.pose : B.pose;
  return out;
}

bool rewind_in_window(f64 requested, u64 now) {
  const f64 n = static_cast<f64>(now);
  return requested <= n && n - requested <= static_cast<f64>(kRewindWindowTicks);
}

}  // namespace varlen::server
