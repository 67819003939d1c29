#pragma once

// Animations whose tracks hold objects at constant positions, for the machine tests.
#include <initializer_list>
#include <utility>

#include "torvu-animation/animation.hpp"

namespace torvu::machine_testing {

struct Target {};
using H = Handle<Target>;
using Animations = AnimationContainer<H>;

// Each object at a constant position along X, over a one-second looping slice.
inline Animation<H> holding(std::initializer_list<std::pair<H, f32>> objects) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 1.0f});
  for (const auto& [node, x] : objects) {
    TrackDataContainer frames(TrackValueKind::Vector3);
    frames.set_curve(0, Curve({CurveKey(0.0f, x, CurveKeyKind::constant())}));
    animation.add_track_with_binding(TrackBinding<H>(node), Track(frames, ValueBinding::position()));
  }
  return animation;
}

// The X position of `node` in `pose`, or NaN when the pose lacks it.
template <class Pose>
f32 x_of(const Pose& pose, H node) {
  const auto* found = pose.node_pose(node);
  if (found == nullptr || found->values.values.empty()) return std::numeric_limits<f32>::quiet_NaN();
  return std::get<glm::vec3>(found->values.values[0].value).x;
}

}  // namespace torvu::machine_testing
