/*
 * Keeps a bounded queue of pose samples and rebuilds the pose at a fractional tick by blending the
 * two samples around it. The lookup scans back from the newest entry, so samples have to be
 * recorded in rising tick order.
 */
#include "server/match/pose_history.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace varlen::server::match {

void record_pose(std::deque<PoseSample>& history, PoseSample sample) {
  if (history.size() >= kPoseHistoryLength) history.pop_front();
  history.push_back(std::move(sample));
}

namespace {

glm::quat pose_slerp(glm::quat a, glm::quat b, f32 t) {
  f32 dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot < 0.0f) {
    // A quaternion and its negation are the same rotation; flipping one makes the blend take the
    // shorter arc.
    b = -b;
    dot = -dot;
  }
  // Beyond this point the division by s needs a non-zero sine.
  if (dot >= 1.0f) return a;
  const f32 theta = std::acos(dot);
  const f32 s = std::sin(theta);
  return a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s);
}

}  // namespace

std::optional<PoseSample> find_pose_at_tick(const std::deque<PoseSample>& history, f64 target) {
  if (history.empty() || target < static_cast<f64>(history.front().tick)) return std::nullopt;
  if (target >= static_cast<f64>(history.back().tick)) return history.back();
  // The two early returns put the target between front and back, so the scan steps down at least
  // once and ai + 1 exists.
  usize ai = history.size() - 1;
  while (static_cast<f64>(history[ai].tick) > target) --ai;
  const PoseSample& a = history[ai];
  const PoseSample& b = history[ai + 1];
  const f64 span = static_cast<f64>(b.tick) - static_cast<f64>(a.tick);
  if (span <= 0.0) return a;
  const f32 t = static_cast<f32>(std::clamp((target - static_cast<f64>(a.tick)) / span, 0.0, 1.0));
  PoseSample out;
  out.tick = a.tick;
  out.position = a.position + t * (b.position - a.position);
  // Yaw turns the short way: from 3.0 to -3.0 the difference -6.0 wraps to about 0.28.
  f32 d = b.yaw - a.yaw;
  while (d > 3.1415927f) d -= 6.2831855f;
  while (d < -3.1415927f) d += 6.2831855f;
  out.yaw = a.yaw + t * d;
  out.pitch = a.pitch + t * (b.pitch - a.pitch);
  if (a.bones && b.bones && a.bones->size() == b.bones->size()) {
    auto blended = std::make_shared<BoneList>();
    blended->reserve(a.bones->size());
    for (usize i = 0; i < a.bones->size(); ++i) {
      const auto& [pa, qa] = (*a.bones)[i];
      const auto& [pb, qb] = (*b.bones)[i];
      blended->emplace_back(t == 1.0f ? pb : (1.0f - t) * pa + t * pb, pose_slerp(qa, qb, t));
    }
    out.bones = std::move(blended);
  } else {
    // Lists that cannot be paired bone by bone are taken whole from the nearer sample.
    out.bones = t < 0.5f ? a.bones : b.bones;
  }
  return out;
}

}  // namespace varlen::server::match
