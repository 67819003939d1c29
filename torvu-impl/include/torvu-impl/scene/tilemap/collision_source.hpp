#pragma once

// What the 2D physics asks of a tile-map node to build a tile-map collider shape. The physics
// finds the node by the component query for the tile-map node's own type.
#include <array>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace torvu::dim2 {

class TileMapCollisionSource {
 public:
  virtual ~TileMapCollisionSource() = default;

  // The size of one tile in the tile map's own space.
  virtual glm::vec2 collider_tile_scale() const = 0;

  // Appends the collision triangles of the collider layer named `layer_name` for every stored
  // tile, in the tile data's order: each tile's collider in that layer (looked up by the layer's
  // UUID) appends its triangles for the tile's grid position, every vertex the point (x, y, 0)
  // of tile-grid space mapped by `grid_to_shape` as a homogeneous point (divided by w unless w
  // is 0). Triangle indices count from the vertex list's previous length. Tiles without data or
  // without colliders add nothing.
  //
  // Answers false, without appending, when the tile set is missing or not loaded, has no
  // collider layer of that name, or the tile data is missing or not loaded. The tile set and
  // then the tile data stay locked while the tiles are walked.
  virtual bool append_layer_triangles(std::string_view layer_name, const glm::mat4& grid_to_shape,
                                      std::vector<glm::vec2>& vertices,
                                      std::vector<std::array<u32, 3>>& triangles) const = 0;
};

}  // namespace torvu::dim2
