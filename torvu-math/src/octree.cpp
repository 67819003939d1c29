#include "torvu-math/octree.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include "math_debug_text.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {

// A triangle's own bounding box as the overlap test reads it: centre and half extent per axis.
struct OctreeTriangleBox {
  std::array<f32, 3> centre;
  std::array<f32, 3> half;
};

namespace {

constexpr f32 octree_epsilon = std::numeric_limits<f32>::epsilon();

OctreeTriangleBox octree_triangle_box(const OctreeTriangle& t) {
  OctreeTriangleBox out;
  for (int axis = 0; axis < 3; ++axis) {
    const f32 lo = std::min({t[0][axis], t[1][axis], t[2][axis]});
    const f32 hi = std::max({t[0][axis], t[1][axis], t[2][axis]});
    out.centre[axis] = (lo + hi) * 0.5f;
    out.half[axis] = (hi - lo) * 0.5f;
  }
  return out;
}

// Separating-axis test on one axis between a triangle's box and a box of that centre and half
// extent there; touching overlaps.
bool octree_separated(const OctreeTriangleBox& t, int axis, f32 box_centre, f32 box_half) {
  return std::fabs(t.centre[axis] - box_centre) > t.half[axis] + box_half;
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

// The octants in the upper half of each axis (x: bit 0 of the octant number, y: bit 2, z: bit 1).
constexpr std::array<u32, 3> kOctreeUpperHalf = {0b10101010, 0b11110000, 0b11001100};
constexpr usize kOctreeMaxCopies = 4;

}  // namespace

Octree::Octree() : Octree(std::span<const OctreeTriangle>{}) {}

// The build's working memory: every list of the boxes being split lies in one buffer, a child's
// lists above its parent's, so only leaves allocate lists of their own.
struct OctreeBuild {
  std::vector<OctreeTriangleBox> box_store;
  std::span<const OctreeTriangleBox> boxes;  // the building thread's `box_store`
  std::vector<u32> lists;
  std::vector<u8> masks;  // the octants of each triangle of the box being split
};

namespace {

// One per thread and kept between builds: the working lists of a large mesh would otherwise be
// fresh pages, zeroed by the kernel, on every build. A huge build gives its memory back.
OctreeBuild& octree_scratch() {
  thread_local OctreeBuild build;
  return build;
}
constexpr usize kOctreeScratchKept = usize{1} << 20;  // triangles
// From this many triangles the root's octants are built on threads of their own.
constexpr usize kOctreeFanOut = usize{1} << 14;

}  // namespace

Octree::Octree(std::span<const OctreeTriangle> triangles) {
  // Each triangle's box once, not once per octant it is tested against.
  AxisAlignedBoundingBox bounds;
  OctreeBuild& scratch = octree_scratch();
  scratch.box_store.resize(triangles.size());
  for (usize i = 0; i < triangles.size(); ++i) {
    const OctreeTriangle& t = triangles[i];
    for (const auto& v : t) bounds.add_point(v);
    scratch.box_store[i] = octree_triangle_box(t);
  }
  build(bounds, triangles.size());
}

Octree::Octree(std::span<const TriangleDefinition> triangles, std::span<const glm::vec3> vertices) {
  AxisAlignedBoundingBox bounds;
  OctreeBuild& scratch = octree_scratch();
  scratch.box_store.resize(triangles.size());
  for (usize i = 0; i < triangles.size(); ++i) {
    const OctreeTriangle t{vertices[triangles[i][0]], vertices[triangles[i][1]], vertices[triangles[i][2]]};
    for (const auto& v : t) bounds.add_point(v);
    scratch.box_store[i] = octree_triangle_box(t);
  }
  build(bounds, triangles.size());
}

void Octree::build(AxisAlignedBoundingBox bounds, usize count) {
  if (count > 0) bounds.inflate(octree_epsilon);
  OctreeBuild& scratch = octree_scratch();
  scratch.boxes = scratch.box_store;
  scratch.masks.resize(count);
  scratch.lists.clear();
  scratch.lists.reserve(4 * count);
  scratch.lists.resize(count);
  for (usize i = 0; i < count; ++i) scratch.lists[i] = static_cast<u32>(i);
  // A flat mesh makes about two nodes for every three triangles; a guess too small only grows.
  nodes_.reserve(1 + count * 3 / 4);
  // The root has no parent to compare with: pass a count it cannot equal.
  const bool fan_out = count >= kOctreeFanOut && std::thread::hardware_concurrency() > 1;
  root_ = build_recursive(nodes_, scratch, bounds, 0, count, count + 1, 0, fan_out);
  if (count > kOctreeScratchKept) scratch = OctreeBuild{};
}

usize Octree::build_recursive(std::vector<OctreeNode>& nodes, OctreeBuild& build,
                              const AxisAlignedBoundingBox& box, usize first, usize count, usize parent_count,
                              usize depth, bool fan_out) {
  const auto make_leaf = [&] {
    const auto list = build.lists.begin() + static_cast<std::ptrdiff_t>(first);
    nodes.push_back(OctreeLeaf{std::vector<u32>(list, list + static_cast<std::ptrdiff_t>(count)), box});
    return nodes.size() - 1;
  };
  if (count <= MAX_LEAF_TRIANGLES || count == parent_count || depth >= MAX_DEPTH) return make_leaf();
  const glm::vec3 c = box.center();
  // The centre and half extent of the halves of each axis, [min, c] and [c, max], as the overlap
  // test reads them.
  std::array<f32, 3> lower_centre, lower_half, upper_centre, upper_half;
  for (int axis = 0; axis < 3; ++axis) {
    lower_centre[axis] = (box.min[axis] + c[axis]) * 0.5f;
    lower_half[axis] = (c[axis] - box.min[axis]) * 0.5f;
    upper_centre[axis] = (c[axis] + box.max[axis]) * 0.5f;
    upper_half[axis] = (box.max[axis] - c[axis]) * 0.5f;
  }
  // Each triangle's octants as a bit mask: an octant is the product of one half per axis, so
  // six half tests decide all eight.
  std::array<usize, 8> counts{};
  const u32* list = build.lists.data() + first;
  for (usize i = 0; i < count; ++i) {
    const OctreeTriangleBox& t = build.boxes[list[i]];
    u32 mask = 0xFF;
#pragma GCC unroll 3
    for (int axis = 0; axis < 3; ++axis) {
      // Without branches: which side a triangle near a split line falls on is not predictable.
      mask &= octree_separated(t, axis, lower_centre[axis], lower_half[axis]) ? kOctreeUpperHalf[axis] : 0xFFu;
      mask &= octree_separated(t, axis, upper_centre[axis], upper_half[axis]) ? ~kOctreeUpperHalf[axis] : 0xFFu;
    }
    build.masks[i] = static_cast<u8>(mask);
#pragma GCC unroll 8
    for (usize k = 0; k < 8; ++k) counts[k] += (mask >> k) & 1u;
  }
  usize dealt = 0;
  for (const usize n : counts) dealt += n;
  // Triangles that overlap most octants are not separated by the split, only copied: when the
  // children would hold more than four times the box's triangles, the box stays a leaf. Without
  // this, triangles fanned around one vertex are copied into every level down to the depth limit
  // (110 of them made 2 million nodes); a flat mesh, doubled by the split across its plane, is
  // still split.
  if (dealt > kOctreeMaxCopies * count) return make_leaf();

  // The children's lists, in the list's order, above this one. Each triangle is written to
  // every octant's next slot and the slot kept where its bit is set: one spare slot after each
  // list takes the writes that are not kept.
  const usize base = build.lists.size();
  const usize used = dealt + 8;
  std::array<usize, 8> starts{};
  for (usize k = 1; k < 8; ++k) starts[k] = starts[k - 1] + counts[k - 1] + 1;
  build.lists.resize(base + used);
  {
    u32* out = build.lists.data() + base;
    const u32* in = build.lists.data() + first;
    std::array<usize, 8> fill = starts;
    for (usize i = 0; i < count; ++i) {
      const u32 index = in[i];
      const u32 mask = build.masks[i];
#pragma GCC unroll 8
      for (usize k = 0; k < 8; ++k) {
        out[fill[k]] = index;
        fill[k] += (mask >> k) & 1u;
      }
    }
  }
  std::array<usize, 8> leaves{};
  if (fan_out) {
    // Each octant's subtree on a thread of its own, then laid out in octant order as the
    // sequential build appends them: the same nodes at the same positions.
    std::array<std::vector<OctreeNode>, 8> parts;
    std::array<usize, 8> roots{};
    const auto run = [&](usize k, std::vector<u32> list) {
      OctreeBuild& own = octree_scratch();
      parts[k].reserve(1 + counts[k] * 3 / 4);
      own.boxes = build.boxes;
      own.lists = std::move(list);
      own.masks.resize(counts[k]);
      roots[k] = build_recursive(parts[k], own, octree_octant(box, c, k), 0, counts[k], count, depth + 1, false);
    };
    {
      std::vector<std::jthread> workers;
      workers.reserve(8);
      for (usize k = 0; k < 8; ++k) {
        const auto from = build.lists.begin() + static_cast<std::ptrdiff_t>(base + starts[k]);
        workers.emplace_back(run, k, std::vector<u32>(from, from + static_cast<std::ptrdiff_t>(counts[k])));
      }
    }
    usize total = 1;
    for (const auto& part : parts) total += part.size();
    nodes.reserve(nodes.size() + total);
    for (usize k = 0; k < 8; ++k) {
      const usize offset = nodes.size();
      for (OctreeNode& node : parts[k]) {
        if (auto* branch = std::get_if<OctreeBranch>(&node))
          for (usize& child : branch->leaves) child += offset;
        nodes.push_back(std::move(node));
      }
      leaves[k] = offset + roots[k];
    }
  } else {
    for (usize k = 0; k < 8; ++k) {
      leaves[k] = build_recursive(nodes, build, octree_octant(box, c, k), base + starts[k], counts[k], count,
                                  depth + 1, false);
      build.lists.resize(base + used);
    }
  }
  build.lists.resize(base);
  nodes.push_back(OctreeBranch{box, leaves});
  return nodes.size() - 1;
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
