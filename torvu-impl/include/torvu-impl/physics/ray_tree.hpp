#pragma once

// A flat tree of boxes for walking rays through many small things: the colliders of a body, the
// triangles of a mesh. Each node holds the boxes of up to four children side by side, tested in
// one go. Built once; any number of threads may walk it at the same time.
#include <array>
#include <cmath>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace torvu::physics {

struct RayBox {
  glm::vec3 low{0.0f};
  glm::vec3 high{0.0f};
};

struct RayProbe;

class RayTree {
 public:
  struct alignas(16) Node {
    // The children's boxes, one lane each.
    std::array<f32, 4> low_x{}, low_y{}, low_z{}, high_x{}, high_y{}, high_z{};
    // An inner child: its node; a leaf child: its first item slot.
    std::array<u32, 4> child{};
    // The items of a leaf child; 0 for an inner child.
    std::array<u32, 4> count{};
    // Lanes in use, from the first.
    u32 lanes = 0;
  };
  // No tree is deeper than this: past a depth the build splits at the median.
  static constexpr u32 kMaxDepth = 64;

  RayTree() = default;
  explicit RayTree(std::span<const RayBox> boxes);

  bool empty() const { return nodes_.empty(); }
  std::span<const Node> nodes() const { return nodes_; }
  // The index of each box given to the build, in item-slot order.
  std::span<const u32> items() const { return items_; }

  // Calls `visit(slot, t_max)` for each item slot in a leaf whose box the ray meets within
  // `t_max`, nearer leaves first; `visit` answers the new `t_max` (the same one to be shown
  // everything).
  template <class Visit>
  void walk(const RayProbe& ray, f32 t_max, Visit&& visit) const;

 private:
  std::vector<Node> nodes_;
  std::vector<u32> items_;
};

// A ray made ready for many box tests: distances are in units of its direction.
struct RayProbe {
  glm::vec3 origin{0.0f};
  // Huge, not infinite, along axes the ray does not move on, so that no test meets 0 × ∞.
  glm::vec3 inverse{0.0f};

  RayProbe(const glm::vec3& from, const glm::vec3& direction) : origin(from) {
    for (int axis = 0; axis < 3; ++axis) {
      const f32 d = direction[axis];
      inverse[axis] = std::abs(d) > 1e-30f ? 1.0f / d : (std::signbit(d) ? -1e30f : 1e30f);
    }
  }
  // The same direction from another origin.
  RayProbe moved_to(const glm::vec3& from) const {
    RayProbe moved = *this;
    moved.origin = from;
    return moved;
  }

  // Whether the ray meets the box within [0, t_max], and from where.
  bool enters(const glm::vec3& low, const glm::vec3& high, f32 t_max, f32& t_enter) const {
    f32 t0 = 0.0f;
    f32 t1 = t_max;
    for (int axis = 0; axis < 3; ++axis) {
      const f32 a = (low[axis] - origin[axis]) * inverse[axis];
      const f32 b = (high[axis] - origin[axis]) * inverse[axis];
      // Never NaN for finite boxes and origins: plain comparisons do.
      const f32 near = a < b ? a : b;
      const f32 far = a < b ? b : a;
      t0 = near > t0 ? near : t0;
      t1 = far < t1 ? far : t1;
    }
    t_enter = t0;
    return t0 <= t1;
  }

  // The lanes of the node's children that the ray meets within [0, t_max], as bits, with where
  // it enters each.
  u32 enters(const RayTree::Node& node, f32 t_max, std::array<f32, 4>& t_enter) const {
#if defined(__SSE2__)
    const auto axis = [&](const std::array<f32, 4>& low, const std::array<f32, 4>& high, f32 o, f32 inv,
                          __m128& t0, __m128& t1) {
      const __m128 origin_lanes = _mm_set1_ps(o);
      const __m128 inverse_lanes = _mm_set1_ps(inv);
      const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(low.data()), origin_lanes), inverse_lanes);
      const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(high.data()), origin_lanes), inverse_lanes);
      t0 = _mm_max_ps(t0, _mm_min_ps(a, b));
      t1 = _mm_min_ps(t1, _mm_max_ps(a, b));
    };
    __m128 t0 = _mm_setzero_ps();
    __m128 t1 = _mm_set1_ps(t_max);
    axis(node.low_x, node.high_x, origin.x, inverse.x, t0, t1);
    axis(node.low_y, node.high_y, origin.y, inverse.y, t0, t1);
    axis(node.low_z, node.high_z, origin.z, inverse.z, t0, t1);
    _mm_storeu_ps(t_enter.data(), t0);
    return static_cast<u32>(_mm_movemask_ps(_mm_cmple_ps(t0, t1))) & ((1u << node.lanes) - 1u);
#else
    u32 mask = 0;
    for (u32 lane = 0; lane < node.lanes; ++lane) {
      const glm::vec3 low{node.low_x[lane], node.low_y[lane], node.low_z[lane]};
      const glm::vec3 high{node.high_x[lane], node.high_y[lane], node.high_z[lane]};
      if (enters(low, high, t_max, t_enter[lane])) mask |= 1u << lane;
    }
    return mask;
#endif
  }
};

template <class Visit>
void RayTree::walk(const RayProbe& ray, f32 t_max, Visit&& visit) const {
  if (nodes_.empty()) return;
  struct Pending {
    u32 child;
    u32 count;
    f32 t;
  };
  // Each node met adds at most three entries to what it took off.
  Pending stack[3 * kMaxDepth + 4];
  u32 size = 0;
  Pending at{0, 0, 0.0f};
  for (;;) {
    if (at.count != 0) {
      for (u32 slot = at.child; slot < at.child + at.count; ++slot) t_max = visit(slot, t_max);
    } else {
      const Node& node = nodes_[at.child];
      std::array<f32, 4> t_enter;
      u32 mask = ray.enters(node, t_max, t_enter);
      // The children met, farthest first onto the stack, so that the nearest comes off first.
      Pending met[4];
      u32 n = 0;
      for (; mask != 0; mask &= mask - 1) {
        const u32 lane = static_cast<u32>(__builtin_ctz(mask));
        Pending entry{node.child[lane], node.count[lane], t_enter[lane]};
        u32 i = n++;
        for (; i > 0 && met[i - 1].t < entry.t; --i) met[i] = met[i - 1];
        met[i] = entry;
      }
      for (u32 i = 0; i < n; ++i) stack[size++] = met[i];
    }
    // The next pending child that is still within reach.
    for (;;) {
      if (size == 0) return;
      at = stack[--size];
      if (at.t <= t_max) break;
    }
  }
}

}  // namespace torvu::physics
