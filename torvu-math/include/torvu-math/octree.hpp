#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-math/aabb.hpp"
#include "torvu-math/ray.hpp"

namespace torvu {

// A box and the triangles assigned to it (positions in the sequence the tree was built from).
struct OctreeLeaf {
  std::vector<u32> indices;
  AxisAlignedBoundingBox bounds;

  std::string debug(bool alternate = false) const;
  friend bool operator==(const OctreeLeaf&, const OctreeLeaf&) = default;
};

// A box split at its centre into eight equal octants. Child k takes the upper half in x when
// bit 0 of k is set, in z for bit 1 and in y for bit 2.
struct OctreeBranch {
  AxisAlignedBoundingBox bounds;
  std::array<usize, 8> leaves{};  // node positions

  std::string debug(bool alternate = false) const;
  friend bool operator==(const OctreeBranch&, const OctreeBranch&) = default;
};

using OctreeNode = std::variant<OctreeLeaf, OctreeBranch>;

using OctreeTriangle = std::array<glm::vec3, 3>;

struct TriangleDefinition;

// What the build keeps while it splits (private to the build).
struct OctreeTriangleBox;
struct OctreeBuild;

// Space partitioning over a triangle soup, built once and then only read. The tree keeps no copy
// of the triangles; leaves name them by position.
class Octree {
 public:
  // A box holding at most this many triangles is not split.
  static constexpr usize MAX_LEAF_TRIANGLES = 32;
  // Splitting ends at this depth (the root is depth 0) whatever the count.
  static constexpr usize MAX_DEPTH = 16;

  // The tree over no triangles: one empty leaf with the empty box.
  Octree();
  // Never fails. A box is split while it holds more than MAX_LEAF_TRIANGLES triangles, except
  // that an octant left with every triangle of its parent becomes a leaf (splitting it again
  // would not separate them: repeated triangles), and so do a box at MAX_DEPTH and a box whose
  // octants would hold more than four times its triangles in all (a fan around one vertex).
  explicit Octree(std::span<const OctreeTriangle> triangles);
  // The same tree over the triangles of an indexed mesh, without a list of their corners; every
  // index must name a vertex.
  Octree(std::span<const TriangleDefinition> triangles, std::span<const glm::vec3> vertices);

  // Children are stored before their parent; the root is the last node.
  const std::vector<OctreeNode>& nodes() const { return nodes_; }
  usize root() const { return root_; }

  // The triangles of every leaf whose box holds the point (bounds included), ascending and
  // without repeats, into `out` (emptied first).
  void point_query(const glm::vec3& point, std::vector<u32>& out) const;
  // The triangles of every leaf whose box the ray passes through, ascending and without repeats,
  // into `out` (emptied first).
  void ray_query(const Ray& ray, std::vector<u32>& out) const;

  // Octree { nodes: [Leaf { indices: [...], bounds: ... }, Branch { ... }], root: 0 }.
  std::string debug(bool alternate = false) const;

 private:
  // The tree over the triangles whose boxes the build's scratch holds, within `bounds`.
  void build(AxisAlignedBoundingBox bounds, usize count);
  // Appends to `nodes` the subtree over the `count` triangles listed at `first` of the build's
  // lists; with `fan_out` the octants of this box are built in parallel.
  static usize build_recursive(std::vector<OctreeNode>& nodes, OctreeBuild& build,
                               const AxisAlignedBoundingBox& box, usize first, usize count, usize parent_count,
                               usize depth, bool fan_out);
  template <class Hit>
  void collect(std::vector<u32>& out, Hit hit) const;

  std::vector<OctreeNode> nodes_;
  usize root_ = 0;
};

}  // namespace torvu
