/*
 * Creates, copies, saves and loads a terrain made of chunks, each with its own height map, layer
 * masks, optional hole mask and quad tree. A terrain comes into being either through
 * TerrainBuilder, which fills the settings and then calls make_chunk per grid cell, or through
 * visit, which reads the fields and then repairs chunks whose height map cannot be used. Quad
 * trees, chunk positions and the block mesh are derived data: they are not stored but recomputed
 * once their inputs are set. The clamped block size is used for both the mesh and the trees, so
 * the two agree.
 */
#include "torvu-impl/scene/terrain/terrain.hpp"

#include <fmt/format.h>

#include "scene/terrain/texture_access.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu {

using terrain_detail::heights_of;
using terrain_detail::texture_of;

namespace terrain_cpp {

// Without a scale the shader's own default for texCoordScale stays in force; build_terrain passes
// one for its default layer.
UntypedResource new_layer_material(std::optional<glm::vec2> tex_coord_scale) {
  Material material = Material::from_shader(standard_terrain_shader().resource);
  if (tex_coord_scale) material.set_property("texCoordScale", *tex_coord_scale);
  return UntypedResource::new_embedded(std::make_unique<Material>(std::move(material)));
}

// A texture that is not loaded has no pixels to clone, so the copy shares the same handle.
std::optional<TextureHandle> deep_copy(const std::optional<TextureHandle>& texture) {
  if (!texture || !texture->is_ok()) return texture;
  return texture_resource::deep_clone(*texture);
}

// Only the grid cell and the chunk size decide the position: cell (2, -1) with 64x64 chunks lies
// at (128, 0, -64).
glm::vec3 chunk_position(glm::ivec2 grid, glm::vec2 physical) {
  return glm::vec3(static_cast<f32>(grid.x) * physical.x, 0.0f, static_cast<f32>(grid.y) * physical.y);
}

}  // namespace terrain_cpp

// ---- Layer ---------------------------------------------------------------------------------------

Layer::Layer() : material(terrain_cpp::new_layer_material(std::nullopt)) {}

VisitResult Layer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(material.visit_with_type_uuid("Material", Material::kTypeUuid, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaskPropertyName", mask_property_name, visitor));
  // Older files lack these: the names keep their defaults.
  (void)torvu::visit("HeightMapPropertyName", height_map_property_name, visitor);
  (void)torvu::visit("HoleMaskPropertyName", hole_mask_property_name, visitor);
  (void)torvu::visit("NodeUvOffsetsPropertyName", node_uv_offsets_property_name, visitor);
  return {};
}

// ---- Chunk ---------------------------------------------------------------------------------------

Chunk::Chunk() : quad_tree_(std::make_unique<Locked<QuadTree>>()) {}
Chunk::~Chunk() = default;

// Clones the textures so that painting on the copy leaves the original alone. The quad tree gets a
// new lock of its own and is rebuilt from the cloned height map instead of being copied.
Chunk::Chunk(const Chunk& other)
    : heightmap(terrain_cpp::deep_copy(other.heightmap)),
      hole_mask(terrain_cpp::deep_copy(other.hole_mask)),
      position(other.position),
      physical_size(other.physical_size),
      height_map_size(other.height_map_size),
      block_size(other.block_size),
      grid_position(other.grid_position),
      height_map_modifications_count(other.height_map_modifications_count),
      quad_tree_(std::make_unique<Locked<QuadTree>>()) {
  layer_masks.reserve(other.layer_masks.size());
  for (const TextureHandle& mask : other.layer_masks) {
    layer_masks.push_back(mask.is_ok() ? texture_resource::deep_clone(mask) : mask);
  }
  update_quad_tree();
  // The build above is part of copying and is not counted, so a copy starts from zero like a new
  // chunk.
  quad_tree_builds_ = 0;
}

Chunk& Chunk::operator=(const Chunk& other) {
  // Makes the full copy first and then moves it in, which reuses the copy constructor. The self
  // check saves cloning every texture for nothing.
  if (this != &other) *this = Chunk(other);
  return *this;
}

// Leaves out the quad tree and its build count, which are derived from the compared fields or
// merely record work done.
bool operator==(const Chunk& a, const Chunk& b) {
  return a.heightmap == b.heightmap && a.hole_mask == b.hole_mask && a.position == b.position &&
         a.physical_size == b.physical_size && a.height_map_size == b.height_map_size &&
         a.block_size == b.block_size && a.grid_position == b.grid_position &&
         a.layer_masks == b.layer_masks &&
         a.height_map_modifications_count == b.height_map_modifications_count;
}

// Rebuilds without asking whether the heights changed; use it after changing the texture, the
// block size or the map size. Without a height map the old tree stays. The tree's lock is taken
// only for the swap, after the slow build.
void Chunk::update_quad_tree() {
  if (!heightmap) return;
  QuadTree tree =
      make_quad_tree(heightmap, height_map_size, effective_block_size(block_size, height_map_size));
  *quad_tree_->lock() = std::move(tree);
  ++quad_tree_builds_;
}

// The cheap variant of update_quad_tree: rebuilds only if the texture's modification counter
// differs from the one stored in the tree. It sees edits of the pixels, but not a changed block
// size.
void Chunk::refresh_quad_tree() {
  if (!heightmap) return;
  u64 counter = 0;
  {
    // Scoped so that the texture lock is released before the tree is locked and make_quad_tree
    // locks the texture again.
    auto guard = heightmap->untyped.lock();
    const Texture* texture = texture_of(*guard);
    if (texture == nullptr) return;
    counter = texture->modifications_counter;
  }
  // Held across the comparison and the rebuild, so a second caller waits and then finds the
  // counter up to date.
  auto tree = quad_tree_->lock();
  if (tree->height_mod_count == counter) return;
  *tree = make_quad_tree(heightmap, height_map_size, effective_block_size(block_size, height_map_size));
  ++quad_tree_builds_;
}

VisitResult Chunk::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 version = 0;
  TORVU_VISIT_TRY(torvu::visit("Version", version, visitor));
  // Other versions read no fields at all, so the chunk keeps the values it had.
  if (version == 0) {
    TORVU_VISIT_TRY(torvu::visit("Heightmap", heightmap, visitor));
    TORVU_VISIT_TRY(torvu::visit("HoleMask", hole_mask, visitor));
    TORVU_VISIT_TRY(torvu::visit("PhysicalSize", physical_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("HeightMapSize", height_map_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("LayerMasks", layer_masks, visitor));
    TORVU_VISIT_TRY(torvu::visit("GridPosition", grid_position, visitor));
    // The position is not stored. It needs PhysicalSize and GridPosition, so it can be set only
    // after both were read.
    if (visitor.is_reading()) position = terrain_cpp::chunk_position(grid_position, physical_size);
    TORVU_VISIT_TRY(torvu::visit("BlockSize", block_size, visitor));
  }
  update_quad_tree();
  return {};
}

// ---- Terrain -------------------------------------------------------------------------------------

Terrain::Terrain() : geometry(TerrainGeometry::create(glm::uvec2(33, 33))) {}

// Uses the same clamp as the chunks' quad trees, so the mesh has the size at which the trees stop
// splitting.
glm::uvec2 Terrain::mesh_block_size() const {
  return effective_block_size(block_size.get(), height_map_size.get());
}

// Needs a height map size of at least 3 on both axes, since the hole mask size below would wrap
// round otherwise. Layers, sizes and holes_enabled must be set on the terrain first, because they
// are read here.
Chunk Terrain::make_chunk(glm::ivec2 grid, bool hole_mask_from_bytes) const {
  const glm::uvec2 hm = height_map_size.get();
  // One hole texel per cell: a 259 map has 257 inner vertices and so 256 cells a side.
  const glm::uvec2 holes = hm - glm::uvec2(3);
  Chunk chunk;
  if (holes_enabled) {
    // Both ways fill the mask with 255 and differ in sampling: make_hole_texture sets nearest
    // filtering, create_layer_mask leaves the filters at their defaults.
    chunk.hole_mask =
        hole_mask_from_bytes
            ? make_hole_texture(std::vector<u8>(static_cast<usize>(holes.x) * holes.y, 255), holes)
            : create_layer_mask(holes.x, holes.y, 255);
  }
  chunk.heightmap =
      make_height_map_texture_internal(std::vector<f32>(static_cast<usize>(hm.x) * hm.y, 0.0f), hm);
  const glm::uvec2 masks = mask_size.get();
  // One mask per layer in layer order. The first is full and the others empty, so a new chunk has
  // just the base layer painted.
  for (usize i = 0; i < layers.get().size(); ++i)
    chunk.layer_masks.push_back(create_layer_mask(masks.x, masks.y, i == 0 ? 255 : 0));
  chunk.physical_size = chunk_size.get();
  chunk.position = terrain_cpp::chunk_position(grid, chunk.physical_size);
  chunk.height_map_size = hm;
  chunk.block_size = block_size.get();
  chunk.grid_position = grid;
  // Comes last because the tree is built from the height map, its size and the block size set
  // above.
  chunk.update_quad_tree();
  return chunk;
}

// Gives each chunk an R32F height map of its stated size after loading: it keeps a fitting one,
// converts other pixel kinds, and falls back to flat ground with a warning. The trees are rebuilt
// at the end.
void Terrain::repair_loaded_chunks() {
  glm::uvec2& hm = height_map_size.get_value_mut_silent();
  hm = glm::max(hm, glm::uvec2(3));
  for (Chunk& chunk : chunks.get_value_mut_silent()) {
    // A size below 3 leaves no room for the margins, so the chunk takes the terrain's size, which
    // was raised just before.
    if (chunk.height_map_size.x < 3 || chunk.height_map_size.y < 3) chunk.height_map_size = hm;
    const glm::uvec2 size = chunk.height_map_size;
    const usize count = static_cast<usize>(size.x) * size.y;
    std::string problem;
    std::optional<std::vector<f32>> converted;
    if (!chunk.heightmap) {
      problem = "has no height map";
    } else {
      auto guard = chunk.heightmap->untyped.lock();
      const Texture* texture = texture_of(*guard);
      if (texture == nullptr) {
        problem = "has a height map that is not loaded";
      } else if (texture->rectangle_size() != std::pair<u32, u32>(size.x, size.y)) {
        problem = fmt::format("has a height map of {}x{}", texture->rectangle_size().first,
                              texture->rectangle_size().second);
      } else if (texture->pixel_kind == TexturePixelKind::R32F && texture->bytes.size() >= count * 4) {
        continue;
      } else {
        // Another kind of the right size: its red channel, as an imported image.
        Chunk probe;
        // set_height_map keeps the old map when it refuses a texture, so success could not be seen
        // on the chunk itself. The probe starts without a map: if it has one afterwards, the
        // conversion worked.
        probe.height_map_size = size;
        // set_height_map locks this same texture, so the guard has to be released first.
        guard.unlock();
        probe.set_height_map(chunk.heightmap);
        if (probe.heightmap) {
          chunk.heightmap = std::move(probe.heightmap);
          continue;
        }
        problem = "has a height map that cannot be converted";
      }
    }
    Log::warn(fmt::format("Terrain chunk ({}, {}) {}: it gets a flat height map of {}x{}",
                          chunk.grid_position.x, chunk.grid_position.y, problem, size.x, size.y));
    chunk.heightmap = make_height_map_texture_internal(std::vector<f32>(count, 0.0f), size);
  }
  // Chunk::visit built the trees from the maps as they were read, before any repair.
  for (Chunk& chunk : chunks.get_value_mut_silent()) chunk.update_quad_tree();
}

VisitResult Terrain::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 version = 0;
  TORVU_VISIT_TRY(torvu::visit("Version", version, visitor));
  if (version == 0) {
    TORVU_VISIT_TRY(base.visit("Base", visitor));
    TORVU_VISIT_TRY(torvu::visit("HolesEnabled", holes_enabled, visitor));
    TORVU_VISIT_TRY(torvu::visit("Layers", layers, visitor));
    TORVU_VISIT_TRY(torvu::visit("ChunkSize", chunk_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("WidthChunks", width_chunks, visitor));
    TORVU_VISIT_TRY(torvu::visit("LengthChunks", length_chunks, visitor));
    TORVU_VISIT_TRY(torvu::visit("HeightMapSize", height_map_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("BlockSize", block_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("MaskSize", mask_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("Chunks", chunks, visitor));
  }
  if (visitor.is_reading()) {
    // Runs before the mesh is built, since it may raise the height map size that mesh_block_size
    // depends on.
    if (version == 0) repair_loaded_chunks();
    geometry = TerrainGeometry::create(mesh_block_size());
    bounding_box_dirty = true;
  }
  return {};
}

GraphNodeConstructor<Node, Graph> Terrain::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Terrain>().with_variant("Terrain", [](Graph&) {
    return VariantResult<Node>::owned(TerrainBuilder(BaseBuilder().with_name("Terrain")).build_node());
  });
}

// Consumes the builder: the base and the layers are moved out of it.
Terrain TerrainBuilder::build_terrain() && {
  Terrain terrain;
  terrain.base = std::move(base_builder_).build_base();
  terrain.holes_enabled = settings_.holes_enabled;
  if (settings_.layers) {
    terrain.layers = InheritableVariable<std::vector<Layer>>(std::move(*settings_.layers));
  } else {
    Layer layer;
    layer.material = terrain_cpp::new_layer_material(glm::vec2(10.0f, 10.0f));
    terrain.layers = InheritableVariable<std::vector<Layer>>(std::vector<Layer>{std::move(layer)});
  }
  terrain.chunk_size = InheritableVariable<glm::vec2>(settings_.chunk_size);
  terrain.width_chunks = InheritableVariable<Range<i32>>(settings_.width_chunks);
  terrain.length_chunks = InheritableVariable<Range<i32>>(settings_.length_chunks);
  terrain.mask_size = InheritableVariable<glm::uvec2>(settings_.mask_size);
  // make_chunk subtracts 3 from this size, so smaller values are raised here.
  terrain.height_map_size =
      InheritableVariable<glm::uvec2>(glm::max(settings_.height_map_size, glm::uvec2(3)));
  terrain.block_size = InheritableVariable<glm::uvec2>(settings_.block_size);
  std::vector<Chunk> chunks;
  // Row by row with the end excluded; an empty or reversed range gives no chunks. No alignment
  // between neighbours is needed, because all of them start flat at height 0.
  for (i32 y = settings_.length_chunks.start; y < settings_.length_chunks.end; ++y) {
    for (i32 x = settings_.width_chunks.start; x < settings_.width_chunks.end; ++x) {
      chunks.push_back(terrain.make_chunk({x, y}, false));
    }
  }
  terrain.chunks = InheritableVariable<std::vector<Chunk>>(std::move(chunks));
  // Replaces the 33x33 mesh of the default constructor with one for the size chosen.
  terrain.geometry = TerrainGeometry::create(terrain.mesh_block_size());
  return terrain;
}

Node TerrainBuilder::build_node() && { return Node(std::move(*this).build_terrain()); }

Handle<Node> TerrainBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
