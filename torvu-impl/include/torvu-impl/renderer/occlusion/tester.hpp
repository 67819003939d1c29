#pragma once

// GPU occlusion culling of one view: after the geometry pass the world boxes of the objects are
// drawn against the view's depth, each passing fragment setting its object's bit within its
// 16 x 16 tile; the tile masks come back in a later frame and become a visible flag per object,
// kept per one-unit cell of the camera position. The geometry pass then skips the objects its
// camera's cell records as hidden. At most one test is in flight; the CPU never waits.
#include <array>
#include <expected>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/occlusion/grid.hpp"
#include "torvu-impl/renderer/occlusion/optimizer.hpp"
#include "torvu-math/aabb.hpp"

namespace torvu {

class Graph;
class UniformBufferCache;
struct RendererResources;

inline constexpr usize kOcclusionTileSize = 16;
inline constexpr usize kOcclusionTileCapacity = 32;

// Word 0 the count, words 1..32 the object indices in insertion order; uploaded as 33 texels.
struct OcclusionTile {
  u32 count = 0;
  std::array<u32, kOcclusionTileCapacity> objects{};
};
static_assert(sizeof(OcclusionTile) == 132);

struct TileBuffer {
  usize tiles_x = 0;
  std::vector<OcclusionTile> tiles;  // row order, row 0 at the top of the screen

  TileBuffer(usize tiles_x, usize tiles_y);
  OcclusionTile& at(usize x, usize y) { return tiles[y * tiles_x + x]; }
  std::span<const u8> bytes() const {
    return {reinterpret_cast<const u8*>(tiles.data()), tiles.size() * sizeof(OcclusionTile)};
  }
};

// Puts each box's index into every tile its screen rectangle touches (at most 32 a tile, in
// list order). The result flags the boxes that must count as visible untested: those crossing
// the near plane, whose projection says nothing, and those a full tile had to leave out. An
// absent box takes no tile.
std::vector<bool> bin_object_boxes(TileBuffer& tiles, std::span<const std::optional<AxisAlignedBoundingBox>> boxes,
                                   const glm::mat4& view_projection, usize width, usize height);

// The box matrices as texels, four columns a matrix: width min(4 n, 1024), enough rows, the last
// row padded with zero matrices.
struct MatrixStorageLayout {
  usize width = 0;
  usize height = 0;
  usize padded_count = 0;
};
MatrixStorageLayout matrix_storage_layout(usize matrix_count);

struct MatrixStorage {
  GpuTexture texture;
  std::vector<glm::mat4> matrices;

  static std::expected<MatrixStorage, FrameworkError> create(GraphicsServer& server);
  // Pads and uploads `matrices`; with none the texture keeps what it held.
  std::expected<void, FrameworkError> upload();
};

// The "Visibility" and "VisibilityOptimizer" programs, made once for every tester.
struct OcclusionShaders {
  RenderPassContainer visibility;
  RenderPassContainer optimizer;
  static std::expected<OcclusionShaders, FrameworkError> create(GraphicsServer& server);
};

class OcclusionTester {
 public:
  static std::expected<OcclusionTester, FrameworkError> create(GraphicsServer& server, usize width, usize height);

  // Stores the answers of the previous test, once they arrived, in the cell of the position it
  // was made from; a camera inside an object's box always sees it.
  std::expected<void, FrameworkError> try_apply_read_back(const Graph& graph);
  // Starts a test of `objects` against the depth of `gbuffer_frame_buffer`, unless one is still
  // being read back (zero statistics then, and nothing changes).
  std::expected<RenderPassStatistics, FrameworkError> try_run_visibility_test(
      GraphicsServer& server, const Graph& graph, std::span<const Handle<Node>> objects,
      GpuFrameBufferTrait& gbuffer_frame_buffer, glm::vec3 observer_position, const glm::mat4& view_projection,
      UniformBufferCache& uniform_buffer_cache, const RendererResources& resources, const OcclusionShaders& shaders);
  // True when the cell of `camera_position` records the node as hidden.
  bool is_hidden(glm::vec3 camera_position, Handle<Node> node) const;

  const GridCache& grid_cache() const { return grid_cache_; }
  const std::vector<Handle<Node>>& objects() const { return objects_; }
  const TileBuffer& tiles() const { return tiles_; }
  const MatrixStorage& matrix_storage() const { return matrix_storage_; }
  const GpuTexture& tile_texture() const { return tile_texture_; }
  const GpuTexture& visibility_mask() const { return visibility_mask_; }
  const VisibilityBufferOptimizer& optimizer() const { return optimizer_; }
  glm::vec3 observer_position() const { return observer_position_; }
  usize tiles_x() const { return tiles_x_; }
  usize tiles_y() const { return tiles_y_; }

 private:
  OcclusionTester() : tiles_(0, 0) {}

  GpuFrameBuffer frame_buffer_;
  GpuTexture visibility_mask_;
  GpuTexture tile_texture_;
  VisibilityBufferOptimizer optimizer_;
  MatrixStorage matrix_storage_;
  std::vector<Handle<Node>> objects_;
  std::vector<bool> forced_visible_;  // by object index, from the binning of the last test
  GridCache grid_cache_;
  TileBuffer tiles_;
  glm::mat4 view_projection_{0.0f};
  glm::vec3 observer_position_{0.0f};
  usize width_ = 0;
  usize height_ = 0;
  usize tiles_x_ = 0;
  usize tiles_y_ = 0;
};

// The text of the "Visibility" shader.
std::string_view visibility_shader_text();

}  // namespace torvu
