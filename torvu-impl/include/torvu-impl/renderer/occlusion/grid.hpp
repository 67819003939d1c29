#pragma once

// What the occlusion test found, per one-unit cell of the camera position it was made from: a
// flag per tested node, true when the node was seen.
#include <unordered_map>

#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/renderer/visibility.hpp"

namespace torvu {

class Node;

using NodeVisibilityMap = std::unordered_map<Handle<Node>, bool>;

class GridCache {
 public:
  static constexpr glm::uvec3 kCellScale{1, 1, 1};
  // Cells whose centre is this far from the camera or farther are forgotten, so that a camera
  // roaming a large map does not grow the cache without bound.
  static constexpr f32 kDiscardDistance = 100.0f;

  // The cell of `position`; null when nothing was tested from there yet.
  const NodeVisibilityMap* cell(glm::vec3 position) const;
  NodeVisibilityMap& get_or_insert_cell(glm::vec3 position);
  void evict_far_cells(glm::vec3 position);
  usize cell_count() const { return cells_.size(); }

 private:
  std::unordered_map<VisibilityCellKey, NodeVisibilityMap, VisibilityCellKeyHash> cells_;
};

}  // namespace torvu
