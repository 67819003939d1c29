#include "torvu-math/octree.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math_debug_text.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {
namespace {

constexpr f32 octree_epsilon = std::numeric_limits<f32>::epsilon();

// Separating-axis test between the triangle's own bounding box and the box; touching overlaps.
bool octree_triangle_overlaps_box(const OctreeTriangle& t, const AxisAlignedBoundingBox& box) {
  for (int axis = 0; axis < 3; ++axis) {
    const f32 lo = std::min({t[0][axis], t[1][axis], t[2][axis]});
    const f32 hi = std::max({t[0][axis], t[1][axis], t[2][axis]});
    const f32 tc = (lo + hi) * 0.5f;
    const f32 th = (hi - lo) * 0.5f;
    const f32 bc = (box.min[axis] + box.max[axis]) * 0.5f;
    const f32 bh = (box.max[axis] - box.min[axis]) * 0.5f;
    if (std::fabs(tc - bc) > th + bh) return false;
  }
  return true;
}

AxisAlignedBoundingBox octree_octant(const AxisAlignedBoundingBox& box, const glm::vec3& c, usize k) {
  AxisAlignedBoundingBox out;
  const bool upper[3] = {(k & 1) != 0, (k & 4) != 0, (k & 2) != 0};  // x, y, z
  for (int axis = 0; axis < 3; ++axis) {
    out.min[axis] = upper[axis] ? c[axis] : box.min[axis];
    out.max[axis] = upper[axis] ? box.max[axis] : c[axis];
  }
  return out;
}

}  // namespace

Octree::Octree() : Octree(std::span<const OctreeTriangle>{}) {}

Octree::Octree(std::span<const OctreeTriangle> triangles) {
  AxisAlignedBoundingBox bounds;
  if (!triangles.empty()) {
    for (const auto& t : triangles) {
      for (const auto& v : t) bounds.add_point(v);
    }
    bounds.inflate(octree_epsilon);
  }
  std::vector<u32> list(triangles.size());
  for (usize i = 0; i < list.size(); ++i) list[i] = static_cast<u32>(i);
  const usize count = list.size();
  // The root has no parent to compare with: pass a count it cannot equal.
  root_ = build_recursive(triangles, bounds, std::move(list), count + 1, 0);
}

usize Octree::build_recursive(std::span<const OctreeTriangle> triangles, const AxisAlignedBoundingBox& box,
                              std::vector<u32> list, usize parent_count, usize depth) {
  if (list.size() <= MAX_LEAF_TRIANGLES || list.size() == parent_count || depth >= MAX_DEPTH) {
    nodes_.push_back(OctreeLeaf{std::move(list), box});
    return nodes_.size() - 1;
  }
  const glm::vec3 c = box.center();
  std::array<usize, 8> leaves{};
  std::vector<u32> child_list;
  for (usize k = 0; k < 8; ++k) {
    const AxisAlignedBoundingBox octant = octree_octant(box, c, k);
    child_list.clear();
    for (const u32 index : list) {
      if (octree_triangle_overlaps_box(triangles[index], octant)) child_list.push_back(index);
    }
    leaves[k] = build_recursive(triangles, octant, child_list, list.size(), depth + 1);
  }
  nodes_.push_back(OctreeBranch{box, leaves});
  return nodes_.size() - 1;
}

template <class Hit>
void Octree::collect(std::vector<u32>& out, Hit hit) const {
  out.clear();
  // Depth first; each level below the root adds at most seven pending siblings.
  constexpr usize stack_capacity = 8 * (MAX_DEPTH + 1);
  std::array<usize, stack_capacity> stack;
  usize top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const OctreeNode& node = nodes_[stack[--top]];
    if (const auto* leaf = std::get_if<OctreeLeaf>(&node)) {
      if (!leaf->indices.empty() && hit(leaf->bounds)) {
        out.insert(out.end(), leaf->indices.begin(), leaf->indices.end());
      }
      continue;
    }
    const auto& branch = std::get<OctreeBranch>(node);
    if (!hit(branch.bounds)) continue;
    if (top + 8 > stack_capacity) panic("octree deeper than its depth limit");
    for (usize k = 8; k-- > 0;) stack[top++] = branch.leaves[k];
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void Octree::point_query(const glm::vec3& point, std::vector<u32>& out) const {
  collect(out, [&](const AxisAlignedBoundingBox& box) { return box.is_contains_point(point); });
}

void Octree::ray_query(const Ray& ray, std::vector<u32>& out) const {
  collect(out, [&](const AxisAlignedBoundingBox& box) { return ray.box_intersection(box).has_value(); });
}

std::string OctreeLeaf::debug(bool alternate) const {
  using namespace math_debug_text;
  std::vector<std::string> items;
  items.reserve(indices.size());
  for (const u32 i : indices) items.push_back(std::to_string(i));
  return struct_text("Leaf", {{"indices", list_text(items, alternate)}, {"bounds", bounds.debug(alternate)}},
                     alternate);
}

std::string OctreeBranch::debug(bool alternate) const {
  using namespace math_debug_text;
  std::string items[8];
  for (usize k = 0; k < 8; ++k) items[k] = std::to_string(leaves[k]);
  return struct_text("Branch", {{"bounds", bounds.debug(alternate)}, {"leaves", list_text(items, alternate)}},
                     alternate);
}

std::string Octree::debug(bool alternate) const {
  using namespace math_debug_text;
  std::vector<std::string> items;
  items.reserve(nodes_.size());
  for (const auto& node : nodes_) {
    items.push_back(std::visit([&](const auto& n) { return n.debug(alternate); }, node));
  }
  return struct_text("Octree", {{"nodes", list_text(items, alternate)}, {"root", std::to_string(root_)}},
                     alternate);
}

}  // namespace torvu
