#pragma once

// What colliders read of the scene nodes that supply their geometry. A mesh node answers a
// component query for `MeshShapeSource`, a terrain node one for `TerrainShapeSource`.
#include <optional>
#include <span>

#include <glm/vec2.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace torvu {

// A mesh: its surfaces, in order.
class MeshShapeSource {
 public:
  virtual ~MeshShapeSource() = default;
  virtual std::span<const Surface> shape_surfaces() const = 0;
};

// The samples of one terrain chunk, read while its textures are locked.
struct TerrainChunkSamples {
  // The chunk's place in the chunk grid.
  glm::ivec2 grid_position{0};
  // One f32 per sample, row after row; none when the chunk has no height map of f32 pixels
  // that is loaded.
  std::optional<std::span<const f32>> heights;
  // One byte per cell, row after row; none without a loaded mask.
  std::optional<std::span<const u8>> hole_mask;
};

// A terrain: a grid of chunks, each with a height map of `height_map_size` samples (one sample
// of border on each side); the node's local scale scales the terrain.
class TerrainShapeSource {
 public:
  virtual ~TerrainShapeSource() = default;
  // Metres per chunk along X and Z.
  virtual glm::vec2 chunk_size() const = 0;
  virtual glm::uvec2 height_map_size() const = 0;
  virtual bool holes_enabled() const = 0;
  virtual usize chunk_count() const = 0;
  virtual glm::ivec2 chunk_grid_position(usize chunk) const = 0;
  // Calls `read` once with the chunk's samples; the textures stay locked meanwhile.
  virtual void read_chunk(usize chunk, FunctionRef<void(const TerrainChunkSamples&)> read) const = 0;
};

}  // namespace torvu
