#pragma once

// The local box of a rectangle of tiles, as the tile map's bounding box forms it.
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"
#include "torvu-math/aabb.hpp"

namespace torvu::tilemap {

// Tiles from (min_x, min_y) to (max_x, max_y), both included: grid x runs along local -X. Far
// edges in i64: a map reaching the largest grid position has its far edge one beyond it.
inline AxisAlignedBoundingBox tiles_box(i32 min_x, i32 min_y, i32 max_x, i32 max_y) {
  const i64 far_x = static_cast<i64>(max_x) + 1, far_y = static_cast<i64>(max_y) + 1;
  return AxisAlignedBoundingBox::from_min_max(
      glm::vec3(-static_cast<f32>(far_x), static_cast<f32>(min_y), 0.0f),
      glm::vec3(-static_cast<f32>(min_x), static_cast<f32>(far_y), 0.0f));
}

}  // namespace torvu::tilemap
