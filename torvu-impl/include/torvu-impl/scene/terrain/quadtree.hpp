#pragma once

// The level-of-detail tree of one terrain chunk: nodes split the chunk's height map down to
// block-sized pieces and keep the height range of each, and a distance-based selection picks the
// nodes (or quarters of nodes) to draw for one observer.
//
// Node pixel indices count from the first texel of the height map, which belongs to the one-pixel
// margin: index 1 is the chunk's origin, and with W x H the map's size one pixel step is
// 1 / (W - 3) of the chunk's width (1 / (H - 3) of its length).
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-math/aabb.hpp"
#include "torvu-math/frustum.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

class SceneDrawingContext;

// The axis-aligned box around the box min..max moved by `m`: for each output axis, the
// translation plus, over the input axes, the smaller and the larger of the two products.
AxisAlignedBoundingBox transform_box_bounds(const glm::vec3& min, const glm::vec3& max, const glm::mat4& m);

struct SelectedNode {
  glm::uvec2 position{0};
  glm::uvec2 size{0};
  std::array<bool, 4> active_quadrants{true, true, true, true};
  friend bool operator==(const SelectedNode&, const SelectedNode&) = default;
};

class QuadTreeNode {
 public:
  glm::uvec2 size{0};
  glm::uvec2 position{0};
  u32 level = 0;
  f32 min_height = 3.4028235e38f;
  f32 max_height = -3.4028235e38f;

  QuadTreeNode() = default;
  // The node over pixels position .. position + size - 1 of `heights` (W x H, row by row) and,
  // while it is larger than the block, its four children. A node past the map stops the program.
  static QuadTreeNode create(std::span<const f32> heights, glm::uvec2 height_map_size, glm::uvec2 position,
                             glm::uvec2 size, glm::uvec2 block_size, u32 level);

  bool is_branch() const { return children_ != nullptr; }
  // Children 0 (at the node's position), 1 (+x), 2 (+x and +y), 3 (+y); none for a leaf.
  const std::array<QuadTreeNode, 4>* children() const { return children_.get(); }
  // The deepest level in the subtree, at least `deepest`.
  u32 max_level(u32 deepest) const;
  // The node's box under `transform`; the empty box (with an error logged) for a zero size or
  // position or a map smaller than 3 x 3.
  AxisAlignedBoundingBox aabb(const glm::mat4& transform, glm::uvec2 height_map_size,
                              glm::vec2 physical_size) const;
  // Appends the chosen nodes of the subtree to `out` (children first) and tells whether this
  // node was chosen. `levels[i]` is the reach of level i.
  bool select(const glm::mat4& transform, glm::uvec2 height_map_size, glm::vec2 physical_size,
              const std::optional<Frustum>& frustum, const glm::vec3& camera, std::span<const f32> levels,
              std::vector<SelectedNode>& out) const;
  // The twelve edges of the box of every node, depth first, in red.
  void debug_draw(const glm::mat4& transform, glm::uvec2 height_map_size, glm::vec2 physical_size,
                  SceneDrawingContext& context) const;

 private:
  std::unique_ptr<std::array<QuadTreeNode, 4>> children_;
};

struct QuadTree {
  QuadTreeNode root;
  u32 max_level = 0;
  // The height texture's modifications counter when the tree was built.
  u64 height_mod_count = 0;
};

// The reach of each level of a tree whose deepest level is M: ((M - i) / M)^3 * z_far for i
// from 0 to M, so the deepest level reaches nothing; a tree of one level reaches z_far.
void lod_levels(u32 max_level, f32 z_far, std::vector<f32>& levels);

// The tree over a loaded height texture of 4-byte pixels, sized by the texture itself (which the
// terrain keeps equal to `height_map_size`); an empty tree for anything else.
QuadTree make_quad_tree(const std::optional<Resource<Texture>>& height_map, glm::uvec2 height_map_size,
                        glm::uvec2 block_size);

}  // namespace torvu
