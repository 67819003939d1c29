/*
 * Keeps node visibility maps in cells keyed by position; looking up an unknown cell gives null,
 * while the inserting variant starts an empty map.
 */
#include "torvu-impl/renderer/occlusion/grid.hpp"

#include <glm/geometric.hpp>

namespace torvu {

const NodeVisibilityMap* GridCache::cell(glm::vec3 position) const {
  const auto it = cells_.find(visibility_cell_key(position, kCellScale));
  return it == cells_.end() ? nullptr : &it->second;
}

NodeVisibilityMap& GridCache::get_or_insert_cell(glm::vec3 position) {
  return cells_[visibility_cell_key(position, kCellScale)];
}

void GridCache::evict_far_cells(glm::vec3 position) {
  std::erase_if(cells_, [&](const auto& kv) {
    const glm::vec3 centre(static_cast<f32>(kv.first.x), static_cast<f32>(kv.first.y), static_cast<f32>(kv.first.z));
    // Negated so that a NaN distance also evicts the cell.
    return !(glm::distance(centre, position) < kDiscardDistance);
  });
}

}  // namespace torvu
