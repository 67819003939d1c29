/*
 * Turns a height map into a tree of rectangles with their height ranges, and picks from that tree
 * the rectangles to draw for a camera. make_quad_tree checks and locks the texture, then
 * QuadTreeNode::create splits its inner area recursively. select walks down from the root, tests
 * the world box from aabb against the frustum and the level distances, and appends the chosen
 * nodes to a list. Node positions are pixels of the height map, so the size given to aabb, select
 * and debug_draw has to match the map the tree was built from.
 */
#include "torvu-impl/scene/terrain/quadtree.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-resource/resource_header.hpp"

namespace torvu {

namespace quadtree_cpp {

// Inverted on purpose, min above max: a camera at ordinary coordinates lies outside it on every
// axis, and the squared distance overflows to infinity, so in_reach refuses it for ordinary
// ranges.
AxisAlignedBoundingBox empty_box() {
  return AxisAlignedBoundingBox{glm::vec3(3.4028235e38f), glm::vec3(-3.4028235e38f)};
}

// Sphere against box: sums the squared gap on each axis where the centre lies outside. With gaps
// of 3 and 4 the sum is 25, which a range of 5 still reaches. A centre inside the box passes
// whatever the range.
bool in_reach(const AxisAlignedBoundingBox& box, const glm::vec3& c, f32 range) {
  bool inside = true;
  f32 distance = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (c[axis] < box.min[axis]) {
      inside = false;
      distance += (box.min[axis] - c[axis]) * (box.min[axis] - c[axis]);
    } else if (c[axis] > box.max[axis]) {
      inside = false;
      distance += (c[axis] - box.max[axis]) * (c[axis] - box.max[axis]);
    }
  }
  return inside || distance <= range * range;
}

}  // namespace quadtree_cpp

AxisAlignedBoundingBox transform_box_bounds(const glm::vec3& min, const glm::vec3& max, const glm::mat4& m) {
  // Starts at the translation and adds, per matrix cell, the smaller product to the minimum and
  // the larger to the maximum, which avoids transforming eight corners. A scale of -2 turns 1..3
  // into -6..-2. The bottom matrix row is ignored, so m must be affine.
  glm::vec3 out_min(m[3]), out_max(m[3]);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const f32 a = m[col][row] * min[col];
      const f32 b = m[col][row] * max[col];
      out_min[row] += std::min(a, b);
      out_max[row] += std::max(a, b);
    }
  }
  return AxisAlignedBoundingBox{out_min, out_max};
}

QuadTreeNode QuadTreeNode::create(std::span<const f32> heights, glm::uvec2 height_map_size,
                                  glm::uvec2 position, glm::uvec2 size, glm::uvec2 block_size, u32 level) {
  // Added in 64 bits so that a large position plus size cannot wrap round and pass the bounds
  // checks.
  const u64 end_x = static_cast<u64>(position.x) + size.x;
  const u64 end_y = static_cast<u64>(position.y) + size.y;
  if (end_x > height_map_size.x) {
    panic(fmt::format("position.x({}) + node_size.x({}) = {} > {} (height_map_size.x)", position.x, size.x,
                      end_x, height_map_size.x));
  }
  if (end_y > height_map_size.y) {
    panic(fmt::format("position.y({}) + node_size.y({}) = {} > {} (height_map_size.y)", position.y, size.y,
                      end_y, height_map_size.y));
  }
  QuadTreeNode node;
  node.size = size;
  node.position = position;
  node.level = level;
  // With fewer heights than the map size promises, the scan is skipped and the node keeps its
  // default height range; the tree is still split.
  if (static_cast<u64>(height_map_size.x) * height_map_size.y <= heights.size()) {
    for (u64 y = position.y; y < end_y; ++y) {
      const f32* row = heights.data() + y * height_map_size.x;
      for (u64 x = position.x; x < end_x; ++x) {
        const f32 h = row[x];
        // NaN fails both tests.
        if (h < node.min_height) node.min_height = h;
        if (h > node.max_height) node.max_height = h;
      }
    }
  }
  // A side of two vertices is a single cell: hx would be 0 and one child would be as wide as its
  // parent, so the recursion would not shrink.
  if (size.x < 3 || size.y < 3) return node;
  if (size.x <= block_size.x && size.y <= block_size.y) return node;
  const u32 hx = (size.x - 1) >> 1, hy = (size.y - 1) >> 1;
  const u32 x = position.x, y = position.y;
  // Neighbouring children share their middle row or column, so no cell falls between them. A root
  // at x = 1 of width 257 has hx = 128: the children start at 1 and 129, are 129 wide each, and
  // both contain column 129. The order matches TerrainGeometry's quadrants.
  node.children_ = std::make_unique<std::array<QuadTreeNode, 4>>(std::array<QuadTreeNode, 4>{
      create(heights, height_map_size, {x, y}, {hx + 1, hy + 1}, block_size, level + 1),
      create(heights, height_map_size, {x + hx, y}, {size.x - hx, hy + 1}, block_size, level + 1),
      create(heights, height_map_size, {x + hx, y + hy}, {size.x - hx, size.y - hy}, block_size, level + 1),
      create(heights, height_map_size, {x, y + hy}, {hx + 1, size.y - hy}, block_size, level + 1)});
  return node;
}

u32 QuadTreeNode::max_level(u32 deepest) const {
  deepest = std::max(deepest, level);
  if (children_) {
    for (const QuadTreeNode& child : *children_) deepest = child.max_level(deepest);
  }
  return deepest;
}

AxisAlignedBoundingBox QuadTreeNode::aabb(const glm::mat4& transform, glm::uvec2 height_map_size,
                                          glm::vec2 physical_size) const {
  if (size.x == 0 || size.y == 0) {
    Log::err("Invalid Terrain quad tree node size");
    return quadtree_cpp::empty_box();
  }
  if (height_map_size.x < 3 || height_map_size.y < 3) {
    Log::err("Invalid Terrain height texture size");
    return quadtree_cpp::empty_box();
  }
  // Column and row 0 are the margin of the map. A node there would also wrap round in the unsigned
  // position - 1 below.
  if (position.x == 0 || position.y == 0) {
    Log::err("Invalid Terrain quad tree node position");
    return quadtree_cpp::empty_box();
  }
  // Two margin pixels and one for counting steps instead of vertices: a 259 map has 257 inner
  // vertices and 256 steps. The root, at 1 with size 257, then spans 0 to 256/256 of the physical
  // size.
  const f32 step_x = 1.0f / static_cast<f32>(height_map_size.x - 3);
  const f32 step_y = 1.0f / static_cast<f32>(height_map_size.y - 3);
  const glm::vec3 min(static_cast<f32>(position.x - 1) * step_x * physical_size.x, min_height,
                      static_cast<f32>(position.y - 1) * step_y * physical_size.y);
  const glm::vec3 max(static_cast<f32>(position.x + size.x - 2) * step_x * physical_size.x, max_height,
                      static_cast<f32>(position.y + size.y - 2) * step_y * physical_size.y);
  return transform_box_bounds(min, max, transform);
}

// Returns true when this node has taken over its area, and false when the area is left to the
// parent, which then keeps that quadrant active. Children are appended before their parent.
bool QuadTreeNode::select(const glm::mat4& transform, glm::uvec2 height_map_size, glm::vec2 physical_size,
                          const std::optional<Frustum>& frustum, const glm::vec3& camera,
                          std::span<const f32> levels, std::vector<SelectedNode>& out) const {
  if (level >= levels.size()) return false;
  const AxisAlignedBoundingBox box = aabb(transform, height_map_size, physical_size);
  if (frustum && !frustum->is_intersects_aabb(box)) return false;
  if (!quadtree_cpp::in_reach(box, camera, levels[level])) return false;
  // The last level has no finer range to test. Returning here also keeps the read of levels[level
  // + 1] below in bounds.
  if (level + 1 == levels.size()) {
    out.push_back(SelectedNode{position, size, {true, true, true, true}});
    return true;
  }
  // Tests this node's own box against the children's range. With levels {100, 50} and a camera 70
  // away, the root is drawn whole; at 30 away each child is asked, and those beyond 50 stay with
  // the root.
  if (children_ && quadtree_cpp::in_reach(box, camera, levels[level + 1])) {
    std::array<bool, 4> active{};
    for (usize i = 0; i < 4; ++i) {
      active[i] =
          !(*children_)[i].select(transform, height_map_size, physical_size, frustum, camera, levels, out);
    }
    out.push_back(SelectedNode{position, size, active});
    return true;
  }
  out.push_back(SelectedNode{position, size, {true, true, true, true}});
  return true;
}

void QuadTreeNode::debug_draw(const glm::mat4& transform, glm::uvec2 height_map_size, glm::vec2 physical_size,
                              SceneDrawingContext& context) const {
  const AxisAlignedBoundingBox box = aabb(transform, height_map_size, physical_size);
  const Color red{255, 0, 0, 255};
  const glm::vec3& a = box.min;
  const glm::vec3& b = box.max;
  // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so the last
  // four edges join i to i + 4.
  const glm::vec3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z},
                                {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : kEdges) context.add_line({corners[e[0]], corners[e[1]], red});
  if (children_) {
    for (const QuadTreeNode& child : *children_)
      child.debug_draw(transform, height_map_size, physical_size, context);
  }
}

QuadTree make_quad_tree(const std::optional<Resource<Texture>>& height_map, glm::uvec2 height_map_size,
                        glm::uvec2 block_size) {
  QuadTree tree;
  if (!height_map) return tree;
  // The guard stays held until the tree is built, because the heights are read straight from the
  // texture's bytes.
  auto guard = height_map->untyped.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return tree;
  const Texture& texture = static_cast<const Texture&>(loaded->data.get());
  const auto [width, height] = texture.rectangle_size();
  // The texture's own size: a map that disagrees with the chunk is never read past its end.
  if (width != height_map_size.x || height != height_map_size.y) height_map_size = glm::uvec2(width, height);
  // Subtracting the margins from a smaller unsigned size would wrap round.
  if (height_map_size.x < 2 || height_map_size.y < 2) return tree;
  if (pixel_size(texture.pixel_kind) != 4 || is_block_compressed(texture.pixel_kind)) return tree;
  const usize count = static_cast<usize>(height_map_size.x) * height_map_size.y;
  if (texture.bytes.size() < count * 4) return tree;
  std::span<const f32> heights(reinterpret_cast<const f32*>(texture.bytes.data()), count);
  // The root leaves out the one-pixel margin, which belongs to the neighbours: a 259x259 map gives
  // a root at (1, 1) of 257x257.
  tree.root =
      QuadTreeNode::create(heights, height_map_size, {1, 1}, height_map_size - glm::uvec2(2), block_size, 0);
  tree.max_level = tree.root.max_level(0);
  // Remembered under the same lock as the heights, so Chunk::refresh_quad_tree can tell whether
  // they changed since.
  tree.height_mod_count = texture.modifications_counter;
  return tree;
}

}  // namespace torvu
