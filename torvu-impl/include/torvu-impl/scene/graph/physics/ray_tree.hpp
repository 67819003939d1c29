#pragma once

// A flat tree of boxes for walking rays through many small things: the colliders of a body, the
// triangles of a mesh. Built once; any number of threads may walk it at the same time.
#include <cmath>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace torvu::physics {

struct RayBox {
  glm::vec3 low{0.0f};
  glm::vec3 high{0.0f};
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
};

class RayTree {
 public:
  struct Node {
    glm::vec3 low{0.0f};
    // An inner node: its far child (the near one follows it); a leaf: its first item slot.
    u32 next = 0;
    glm::vec3 high{0.0f};
    // 0 for an inner node.
    u32 count = 0;
  };
  // No tree is deeper than this: past a depth the build splits at the median.
  static constexpr u32 kMaxDepth = 64;

  RayTree() = default;
  explicit RayTree(std::span<const RayBox> boxes);

  bool empty() const { return nodes_.empty(); }
  std::span<const Node> nodes() const { return nodes_; }
  // The index of each box given to the build, in item-slot order.
  std::span<const u32> items() const { return items_; }

  // Calls `visit(slot, t_max)` for each item slot in a leaf that the ray meets within `t_max`,
  // nearer leaves first; `visit` answers the new `t_max` (the same one to be shown everything).
  template <class Visit>
  void walk(const RayProbe& ray, f32 t_max, Visit&& visit) const;

 private:
  std::vector<Node> nodes_;
  std::vector<u32> items_;
};

template <class Visit>
void RayTree::walk(const RayProbe& ray, f32 t_max, Visit&& visit) const {
  if (nodes_.empty()) return;
  f32 t = 0.0f;
  if (!ray.enters(nodes_[0].low, nodes_[0].high, t_max, t)) return;
  struct Pending {
    u32 node;
    f32 t;
  };
  Pending stack[kMaxDepth];
  u32 size = 0;
  u32 at = 0;
  for (;;) {
    const Node& node = nodes_[at];
    if (node.count == 0) {
      const u32 first = at + 1;
      const u32 second = node.next;
      f32 t_first = 0.0f;
      f32 t_second = 0.0f;
      const bool in_first = ray.enters(nodes_[first].low, nodes_[first].high, t_max, t_first);
      const bool in_second = ray.enters(nodes_[second].low, nodes_[second].high, t_max, t_second);
      if (in_first && in_second) {
        const bool second_nearer = t_second < t_first;
        stack[size++] = second_nearer ? Pending{first, t_first} : Pending{second, t_second};
        at = second_nearer ? second : first;
        continue;
      }
      if (in_first || in_second) {
        at = in_first ? first : second;
        continue;
      }
    } else {
      for (u32 slot = node.next; slot < node.next + node.count; ++slot) t_max = visit(slot, t_max);
    }
    // The next pending node that is still within reach.
    for (;;) {
      if (size == 0) return;
      const Pending pending = stack[--size];
      if (pending.t <= t_max) {
        at = pending.node;
        break;
      }
    }
  }
}

}  // namespace torvu::physics
