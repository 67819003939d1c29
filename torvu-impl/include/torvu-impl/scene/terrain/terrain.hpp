#pragma once

// A height-field landscape: a regular grid of chunks in the node's local XZ plane, each with a
// height map (R32F, one-pixel margin on every side, one pixel shared with each neighbour), an
// optional hole mask and one blending mask per layer; a layer is a material and the names of the
// material properties that receive the chunk's textures. Every chunk draws through its quad tree
// as scaled copies of one shared block mesh, the shader reading the heights from the texture.
//
// Grid and sizes change only through the setters (also reached by setting reflected fields by
// name), which keep the chunks, their textures and the trees in agreement.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/terrain/geometry.hpp"
#include "torvu-impl/scene/terrain/quadtree.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

using TextureHandle = Resource<Texture>;

namespace terrain_detail {
struct NodeMaterialCache;
}

// ---- Texture makers --------------------------------------------------------------------------

// R32F heights, clamp-to-edge; none when the count is not size.x * size.y.
std::optional<TextureHandle> make_height_map_texture_internal(std::vector<f32> heights, glm::uvec2 size);
// R8, clamp-to-edge, nearest filtering; a byte count other than size.x * size.y stops the program.
TextureHandle make_hole_texture(std::vector<u8> bytes, glm::uvec2 size);
// R8 filled with 255 (value non-zero) or 0, clamp-to-edge, default filters.
TextureHandle create_layer_mask(u32 width, u32 height, u8 value);
// A one-byte-per-pixel image resampled (three-lobe Lanczos, clamped to 0..255); zeros when the
// old size has a zero side, a copy when the sizes are equal. `bytes` holds at least old.x * old.y.
std::vector<u8> resize_u8(std::span<const u8> bytes, glm::uvec2 old_size, glm::uvec2 new_size);

// ---- Height data views -----------------------------------------------------------------------

// A chunk's heights by height pixel position relative to the chunk origin: (-1, -1) is the
// first margin pixel; valid positions are -1..w-2 and -1..h-2.
struct ChunkHeightData {
  std::span<const f32> heights;
  u32 width = 0;
  u32 height = 0;
  f32 at(i32 x, i32 y) const {
    return heights[static_cast<usize>(y + 1) * width + static_cast<usize>(x + 1)];
  }
};

struct ChunkHeightMutData {
  std::span<f32> heights;
  u32 width = 0;
  u32 height = 0;
  f32& at(i32 x, i32 y) const {
    return heights[static_cast<usize>(y + 1) * width + static_cast<usize>(x + 1)];
  }
};

// ---- Size rules --------------------------------------------------------------------------------

// "Height map size ({}, {}): {} is not 3 plus a power of 2. Consider: {}".
std::expected<void, std::string> validate_height_map_size(u32 component, glm::uvec2 size);
// "Block size ({}, {}): {} is not 1 plus a power of 2. Consider: {}".
std::expected<void, std::string> validate_block_size(u32 component, glm::uvec2 size);
// The block size the mesh, the chunks and the trees are built with: 2 <= b <= min(4097,
// max(2, height map - 2)) on each axis, whatever the field holds.
glm::uvec2 effective_block_size(glm::uvec2 block_size, glm::uvec2 height_map_size);

// ---- Records -----------------------------------------------------------------------------------

struct Layer {
  UntypedResource material;
  std::string mask_property_name = "maskTexture";
  std::string height_map_property_name = "heightMapTexture";
  std::string hole_mask_property_name = "holeMaskTexture";
  std::string node_uv_offsets_property_name = "nodeUvOffsets";

  // A new embedded material of the standard terrain shader.
  Layer();

  // Same material resource and names.
  friend bool operator==(const Layer&, const Layer&) = default;

  // "Material", "MaskPropertyName", then the three optional names, whose absence keeps the value.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      Layer, "torvu_impl::scene::terrain::Layer", "torvu-impl",
      reflect_doc(" Layer is a material for Terrain. Each layer costs some performance: every chunk is "
                  "drawn once more for it, so one to five layers should be enough for most cases."),
      TORVU_FIELD(material).display_name("Material").doc(" Material of the layer."),
      TORVU_FIELD(mask_property_name)
          .display_name("Mask Property Name")
          .doc(" Name of the mask sampler property in the material."),
      TORVU_FIELD(height_map_property_name)
          .display_name("Height Map Property Name")
          .doc(" Name of the height map sampler property in the material."),
      TORVU_FIELD(hole_mask_property_name)
          .display_name("Hole Mask Property Name")
          .doc(" Name of the hole mask sampler property in the material."),
      TORVU_FIELD(node_uv_offsets_property_name)
          .display_name("Node Uv Offsets Property Name")
          .doc(" Name of the node uv offsets property in the material."))
};

class Chunk {
 public:
  std::optional<TextureHandle> heightmap;
  std::optional<TextureHandle> hole_mask;
  glm::vec3 position{0.0f};
  glm::vec2 physical_size{0.0f};
  glm::uvec2 height_map_size{0};
  glm::uvec2 block_size{32, 32};
  glm::ivec2 grid_position{0};
  std::vector<TextureHandle> layer_masks;
  u64 height_map_modifications_count = 0;

  // What a chunk read from a file starts from: no textures, sizes 0, block (32, 32).
  Chunk();
  // A deep copy: new independent textures and a tree built over the copied heights.
  Chunk(const Chunk& other);
  Chunk& operator=(const Chunk& other);
  Chunk(Chunk&&) noexcept = default;
  Chunk& operator=(Chunk&&) noexcept = default;
  ~Chunk();

  // Same texture resources, sizes and places; the trees play no part.
  friend bool operator==(const Chunk& a, const Chunk& b);

  // The level-of-detail tree, behind its own mutex.
  Locked<QuadTree>& quad_tree() const { return *quad_tree_; }
  // Rebuilt trees so far (a new chunk starts at 0).
  u64 quad_tree_builds() const { return quad_tree_builds_; }
  // Builds a tree over the height map, then swaps it in under the tree's lock.
  void update_quad_tree();
  // Under the tree's lock: rebuilds when the height texture's counter has moved.
  void refresh_quad_tree();

  // Imports `texture` (any 2D texture of the chunk's size whose red channel converts) as the
  // height map and answers the previous one; refusals are warnings and keep the current map, which
  // is then the answer. None changes nothing.
  std::optional<TextureHandle> set_height_map(std::optional<TextureHandle> texture);

  // `edit` gets the heights to change; the texture's counter is raised once afterwards, which
  // makes the next drawing rebuild the tree. False without a loaded 4-byte height map.
  template <class F>
  bool modify_heights(F&& edit);

  // "Version", "Heightmap", "HoleMask", "PhysicalSize", "HeightMapSize", "LayerMasks",
  // "GridPosition", "BlockSize"; the tree is rebuilt either way.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      Chunk, "torvu_impl::scene::terrain::Chunk", "torvu-impl",
      reflect_doc(" Chunk is a smaller block of a terrain. Chunks are arranged in a grid and new ones can "
                  "be added on any side of the grid. A chunk can use its own set of layer materials, "
                  "which makes it a \"sub-terrain\": useful for biomes, each with its own look."),
      TORVU_FIELD(heightmap)
          .display_name("Heightmap")
          .doc(" Height map of the chunk. You can assign a custom height map image here. Keep in mind, "
               "that only Red channel will be used! The assigned texture will be automatically converted "
               "to internal format suitable for terrain needs.")
          .setter<&Chunk::set_height_map>())

 private:
  bool with_heights_mut(FunctionRef<void(ChunkHeightMutData)> edit);

  std::unique_ptr<Locked<QuadTree>> quad_tree_;
  u64 quad_tree_builds_ = 0;
};

template <class F>
bool Chunk::modify_heights(F&& edit) {
  return with_heights_mut([&](ChunkHeightMutData data) { edit(data); });
}

namespace terrain_docs {
inline constexpr std::string_view kTerrain =
    " Terrain is a height field where each point has fixed coordinates in XZ plane, but variable Y "
    "coordinate. "
    "It can be used to create landscapes. It supports multiple layers, where each layer has its own material "
    "and mask.\n\n"
    " # Chunking\n\n"
    " Terrain itself does not define any geometry or rendering data, instead it uses one or more chunks for "
    "that purpose. Each chunk could be considered as a \"sub-terrain\". You can \"stack\" any number of "
    "chunks "
    "from any side of the terrain. To do that, you define a range of chunks along each axis: "
    "[Terrain::width_chunks] "
    "holds the grid x coordinates of the chunks (start included, end excluded) and [Terrain::length_chunks] "
    "the "
    "grid y coordinates, along the local Z axis. Each chunk is [Terrain::chunk_size] metres large, and chunk "
    "(x, y) starts at (x, y) times that size. Changing a range creates the new chunks flat and removes the "
    "chunks "
    "outside it; chunks inside both the old and the new ranges keep their heights.\n\n"
    " # Layers\n\n"
    " Layer is a material with a blending mask. Layers are drawn one over the other, in list order; where "
    "the "
    "mask of a layer is white, the layer covers what was drawn before it, where it is black, the layer does "
    "not "
    "show. Each chunk holds one mask per layer, [Terrain::mask_size] pixels large. Every layer costs one "
    "more "
    "draw of every visible chunk node, so keep their number low: one to five is enough for most "
    "landscapes.\n\n"
    " # Level of detail (LOD)\n\n"
    " Terrain is drawn with one small grid mesh, the block, which has [Terrain::block_size] vertices along "
    "each "
    "side. Each chunk keeps a quad tree over its height map: the root covers the whole chunk, and every node "
    "larger than the block is split into four children. Every frame the tree is walked from the root; a node "
    "close enough to the camera is replaced by its children, the others are drawn as one scaled copy of the "
    "block. The distances come from the camera's far clipping plane: the deepest level is drawn only right "
    "around the camera. A node partly replaced by its children draws only the quadrants of the block that "
    "its "
    "children do not cover, so no geometry is drawn twice. The heights are read from the chunk's height map "
    "by "
    "the vertex shader; the processor never touches the vertices.\n\n"
    " # Painting\n\n"
    " Heights, holes and layer masks are textures: an editor paints them by changing the pixels of a chunk's "
    "textures. After changing heights, the texture's modifications counter must be raised; the chunk then "
    "rebuilds its quad tree before it is drawn again. Neighbouring chunks share their edge pixels and copy "
    "each other's second row into their one-pixel margins, so that the seams between chunks stay closed and "
    "the normals along them agree. A custom height map image can be assigned to a chunk: only its red "
    "channel "
    "is used, and it must have the size of the height map.\n\n"
    " # Ray casting\n\n"
    " The quad tree of every chunk records the height range of each node, which gives a tight box around "
    "every "
    "part of the terrain; a ray can be tested against those boxes first and against the height field only "
    "inside the boxes it enters.\n\n"
    " # Physics\n\n"
    " Terrain has no physical body of its own. To make it solid, create a heightfield collider that takes "
    "the "
    "terrain as its geometry source; the collider reads the heights of every chunk and follows the terrain's "
    "changes.\n\n"
    " # Coordinate Spaces\n\n"
    " Local: 3D coordinates of the terrain node in metres, turned into world space by the node's global "
    "transform. Local 2D: the local (x, z) pair; chunk sizes are given in it. Grid position: a chunk's "
    "integer "
    "(x, y) place in the grid of chunks; its local 2D origin is the grid position times the chunk size. "
    "Height "
    "pixel position: positions counted in height map pixels; height maps of neighbouring chunks overlap by "
    "one "
    "pixel on each shared edge and carry a one-pixel margin on every side, so the origins of two "
    "neighbouring "
    "chunks lie [Terrain::height_map_size] - 3 pixels apart. Mask pixel position: positions counted in mask "
    "pixels; (0, 0) is the centre of the first mask pixel of chunk (0, 0), half a pixel from the node's "
    "origin, "
    "and a pixel's size is the chunk size divided by [Terrain::mask_size].";
}  // namespace terrain_docs

class Terrain final : public NodeOf<Terrain> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("4b0a7927-bcd8-41a3-949a-dd10fba8e16a");

  // The fields are read freely; change them through the setters below.
  Base base;
  bool holes_enabled = false;
  InheritableVariable<std::vector<Layer>> layers;
  InheritableVariable<glm::vec2> chunk_size{glm::vec2(16.0f, 16.0f)};
  InheritableVariable<Range<i32>> width_chunks;
  InheritableVariable<Range<i32>> length_chunks;
  InheritableVariable<glm::uvec2> height_map_size{glm::uvec2(259, 259)};
  InheritableVariable<glm::uvec2> block_size{glm::uvec2(33, 33)};
  InheritableVariable<glm::uvec2> mask_size{glm::uvec2(256, 256)};
  InheritableVariable<std::vector<Chunk>> chunks;
  mutable bool bounding_box_dirty = true;
  mutable AxisAlignedBoundingBox bounding_box{glm::vec3(3.4028235e38f), glm::vec3(-3.4028235e38f)};
  TerrainGeometry geometry;

  // No chunks, no layers, empty ranges, a block mesh of 33 x 33.
  Terrain();

  // ---- Setters (each answers the previous value) ----

  std::vector<Layer> set_layers(std::vector<Layer> value);
  glm::vec2 set_chunk_size(glm::vec2 size);
  Range<i32> set_width_chunks(Range<i32> range);
  Range<i32> set_length_chunks(Range<i32> range);
  glm::uvec2 set_block_size(glm::uvec2 size);
  glm::uvec2 set_height_map_size(glm::uvec2 size);
  glm::uvec2 set_mask_size(glm::uvec2 size);
  bool set_holes_enabled(bool enabled);

  // Rebuilds the grid: chunks inside the new ranges are kept, new ones are made flat and
  // aligned with their neighbours, the others dropped.
  void resize(Range<i32> width, Range<i32> length);
  // Fills the chunk's margin from its neighbours / writes its edges into theirs.
  void align_chunk_margins(glm::ivec2 grid_position);
  void align_chunk_edges(glm::ivec2 grid_position);
  // The chunk at a grid position, or null.
  Chunk* find_chunk(glm::ivec2 grid_position);

  // ---- Node operations ----

  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  // One instance per selected node (or active quadrant) per layer per chunk, deferred, sorted by
  // layer.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;
  // The boxes of every chunk's tree nodes, in red.
  void debug_draw(SceneDrawingContext& context) override;
  // The size rules: the first failure, or success.
  std::expected<void, std::string> validate(const Scene& scene) const override;
  std::expected<void, std::string> validate_sizes() const;

  // A default terrain for files; the variant "Terrain" makes the starting terrain (2 x 2 flat
  // chunks of 16 m, one layer).
  static GraphNodeConstructor<Node, Graph> constructor();
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Terrain, "torvu_impl::scene::terrain::Terrain", "torvu-impl", reflect_doc(terrain_docs::kTerrain),
      reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
      TORVU_FIELD(holes_enabled).display_name("Holes Enabled").setter<&Terrain::set_holes_enabled>(),
      TORVU_FIELD(layers).display_name("Layers").setter<&Terrain::set_layers>(),
      TORVU_FIELD(chunk_size)
          .display_name("Chunk Size")
          .min(0.001)
          .doc(" Size of the chunk, in meters. This value becomes the [Chunk::physical_size] of newly "
               "created chunks.")
          .setter<&Terrain::set_chunk_size>(),
      TORVU_FIELD(width_chunks)
          .display_name("Width Chunks")
          .step(1.0)
          .doc(" Min and max 'coordinate' of chunks along X axis. Modifying this will create new chunks "
               "or destroy existing chunks.")
          .setter<&Terrain::set_width_chunks>(),
      TORVU_FIELD(length_chunks)
          .display_name("Length Chunks")
          .step(1.0)
          .doc(" Min and max 'coordinate' of chunks along Y axis. Modifying this will create new chunks "
               "or destroy existing chunks.")
          .setter<&Terrain::set_length_chunks>(),
      TORVU_FIELD(height_map_size)
          .display_name("Height Map Size")
          .min(2.0)
          .step(1.0)
          .doc(kHeightMapSizeDoc)
          .setter<&Terrain::set_height_map_size>(),
      TORVU_FIELD(block_size)
          .display_name("Block Size")
          .min(8.0)
          .step(1.0)
          .doc(kBlockSizeDoc)
          .setter<&Terrain::set_block_size>(),
      TORVU_FIELD(mask_size)
          .display_name("Mask Size")
          .min(1.0)
          .step(1.0)
          .doc(" Size of the blending mask per chunk, in pixels. Warning: any change to this value will "
               "result in resampling!")
          .setter<&Terrain::set_mask_size>(),
      TORVU_FIELD(chunks).display_name("Chunks").fixed_collection())

 private:
  static constexpr std::string_view kHeightMapSizeDoc =
      " Size of the height map per chunk, in pixels. Warning: any change to this value will result in "
      "resampling!\n\n Each dimension should be three greater than some power of 2, such as 7 = 4 + 3, 11 = "
      "8 + "
      "3, 19 = 16 + 3, and so on. This is important because when chunks are being split into quadrants for "
      "LOD, "
      "the splits must always happen along its vertices, and there should be an equal number of vertices on "
      "each "
      "side of each split. If there cannot be an equal number of vertices on each side of the split, then "
      "the "
      "split will be made so that the number of vertices is as close to equal as possible, but this may "
      "result "
      "in vertices not being properly aligned between adjacent blocks.";
  static constexpr std::string_view kBlockSizeDoc =
      " Size of the mesh block that will be scaled to various sizes to render the terrain at various levels "
      "of "
      "detail, as measured by counting vertices along each dimension.\n\n Each dimension should be one "
      "greater "
      "than some power of 2, such as 5 = 4 + 1, 9 = 8 + 1, 17 = 16 + 1, and so on. This helps the vertices "
      "of "
      "the block to align with the pixels of the height data texture. Excluding the one-pixel margin that is "
      "not "
      "rendered, height data should also be one greater than some power of 2.";

  // A flat chunk at a grid position, as the starting terrain makes them.
  Chunk make_chunk(glm::ivec2 grid_position, bool hole_mask_from_bytes) const;
  // After loading: every chunk has a height map of 4-byte pixels of its own size.
  void repair_loaded_chunks();
  glm::uvec2 mesh_block_size() const;

  // Warn-once state of drawing.
  bool warned_missing_masks_ = false;
  std::unordered_set<const void*> reported_failed_materials_;

  // The material each drawn node was given, kept while its layer's material, its chunk's
  // textures and the height-map size stay the same: a fresh material per node per frame cost a
  // dozen allocations each and made every material the renderer saw new. A copy of the terrain
  // starts without.
  struct NodeMaterials {
    std::shared_ptr<terrain_detail::NodeMaterialCache> cache;
    NodeMaterials() = default;
    NodeMaterials(const NodeMaterials&) {}
    NodeMaterials& operator=(const NodeMaterials&) {
      cache.reset();
      return *this;
    }
    NodeMaterials(NodeMaterials&&) noexcept = default;
    NodeMaterials& operator=(NodeMaterials&&) noexcept = default;
  };
  NodeMaterials node_materials_;

  friend class TerrainBuilder;
};

struct TerrainSettings {
  glm::vec2 chunk_size{16.0f, 16.0f};
  Range<i32> width_chunks{0, 2};
  Range<i32> length_chunks{0, 2};
  glm::uvec2 mask_size{256, 256};
  glm::uvec2 height_map_size{259, 259};
  glm::uvec2 block_size{33, 33};
  bool holes_enabled = false;
  // None: one layer of the standard terrain shader with a texture scale of (10, 10).
  std::optional<std::vector<Layer>> layers;
};

class TerrainBuilder {
 public:
  explicit TerrainBuilder(BaseBuilder base_builder, TerrainSettings settings = {})
      : base_builder_(std::move(base_builder)), settings_(std::move(settings)) {}
  Terrain build_terrain() &&;
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  TerrainSettings settings_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Terrain)
TORVU_REFLECT_TABLE_ELSEWHERE(Layer)
TORVU_REFLECT_TABLE_ELSEWHERE(Chunk)

}  // namespace torvu
