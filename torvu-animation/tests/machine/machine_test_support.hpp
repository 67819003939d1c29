#pragma once

// Animations whose tracks hold objects at constant positions or turn bones, and the bits of a
// pose, for the machine tests.
#include <bit>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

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

// A clip of three bones: a rotation with the given W (and small X, Y, Z) and a position whose X
// is `x`, keyed at 0, 0.5 and 1 with `kind`; `extra` adds a fourth bone, a `z` other than 0 a Z
// to the rotations; `turning` makes W -w at 0.5, so that the rotations cross to the other side.
inline Animation<H> bones_clip(f32 w, f32 x, CurveKeyKind kind, bool extra = false, f32 z = 0.0f, bool turning = false) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 1.0f});
  const auto keys = [&](f32 a, f32 b) {
    return Curve({CurveKey(0.0f, a, kind), CurveKey(0.5f, b, kind), CurveKey(1.0f, a, kind)});
  };
  for (u32 bone = 1; bone <= (extra ? 4u : 3u); ++bone) {
    TrackDataContainer rotation(TrackValueKind::UnitQuaternion);
    rotation.set_curve(0, keys(0.1f * static_cast<f32>(bone), -0.05f));
    rotation.set_curve(1, keys(-0.02f, 0.03f * static_cast<f32>(bone)));
    if (z != 0.0f) rotation.set_curve(2, keys(z, 2.0f * z));
    rotation.set_curve(3, keys(w, turning ? -w : w * 0.9f));
    animation.add_track_with_binding(TrackBinding<H>(H(bone, 1)), Track(rotation, ValueBinding::rotation()));
    TrackDataContainer position(TrackValueKind::Vector3);
    position.set_curve(0, keys(x, x * 0.5f));
    position.set_curve(1, keys(1.0f, 2.0f));
    animation.add_track_with_binding(TrackBinding<H>(H(bone, 1)), Track(position, ValueBinding::position()));
  }
  return animation;
}

// A value's alternative and the bits of each of its components.
inline std::vector<u32> value_bits(const TrackValue& value) {
  std::vector<u32> bits{static_cast<u32>(value.index())};
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, f32>) {
          bits.push_back(std::bit_cast<u32>(v));
        } else {
          for (int i = 0; i < V::length(); ++i) bits.push_back(std::bit_cast<u32>(v[i]));
        }
      },
      value);
  return bits;
}

// The bits of every value, node by node in order.
inline std::vector<u32> pose_bits(const AnimationPose<H>& pose) {
  std::vector<u32> bits;
  for (const NodePose<H>& node : pose.poses()) {
    bits.push_back(node.node.index());
    for (const BoundValue& bound : node.values.values) {
      const std::vector<u32> value = value_bits(bound.value);
      bits.insert(bits.end(), value.begin(), value.end());
    }
  }
  return bits;
}

}  // namespace torvu::machine_testing
