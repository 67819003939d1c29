// What a terrain hands to the renderer: its boxes, the selected nodes of every chunk per layer,
// and its debug lines.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "scene/terrain/texture_access.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

using terrain_detail::heights_of;
using terrain_detail::texture_of;

namespace terrain_render_cpp {

// Offsets along the terrain's own axes, since the translation is applied before the global
// transform; grid y becomes local Z. Grid position (2, 1) with a physical size of 64 by 64 moves
// the chunk by (128, 0, 64).
glm::mat4 chunk_transform(const glm::mat4& global, const Chunk& chunk) {
  return glm::translate(global,
                        glm::vec3(static_cast<f32>(chunk.grid_position.x) * chunk.physical_size.x, 0.0f,
                                  static_cast<f32>(chunk.grid_position.y) * chunk.physical_size.y));
}

// What a node's material is made from besides the layer's material: its chunk's textures, the
// height-map size (the node's texture offsets are in its steps) and the node itself.
struct ChunkLayerMaterials {
  // The three pointers are compared as identities and not dereferenced; null stands for a chunk
  // without that texture.
  const void* mask = nullptr;
  const void* heightmap = nullptr;
  const void* hole_mask = nullptr;
  glm::uvec2 height_map_size{0};
  // By (position, size), ascending.
  std::vector<std::pair<std::array<u32, 4>, UntypedResource>> nodes;
};

const void* identity_of(const std::optional<TextureHandle>& texture) {
  return texture ? texture->untyped.identity() : nullptr;
}

bool same_material(const Material& a, const Material& b) {
  return a.shader() == b.shader() && a.bindings() == b.bindings();
}

}  // namespace terrain_render_cpp

namespace terrain_detail {

// Lives on the terrain between collections, so a node that stays selected gets the same material
// resource again instead of a new one each time.
struct NodeMaterialCache {
  // Per layer: the layer's material the entries were made from.
  std::vector<std::optional<Material>> sources;
  // Per layer, per chunk.
  std::vector<std::vector<terrain_render_cpp::ChunkLayerMaterials>> chunks;
};

}  // namespace terrain_detail

// Fills max_level + 1 distances that fall from z_far to 0 along a cubic curve, which packs the
// finer steps near the observer. With max_level 2 and z_far 1000 the result is 1000, 125, 0.
void lod_levels(u32 max_level, f32 z_far, std::vector<f32>& levels) {
  levels.clear();
  // A single level has no steps to spread, and the division below would be 0 / 0.
  if (max_level == 0) {
    levels.push_back(z_far);
    return;
  }
  const f32 m = static_cast<f32>(max_level);
  for (u32 i = 0; i <= max_level; ++i) {
    const f32 t = (m - static_cast<f32>(i)) / m;
    levels.push_back(t * t * t * z_far);
  }
}

// Const, yet it refills the stored box when the dirty flag is set. X and Z come from the chunk
// ranges alone: width chunks 0 to 2 at a chunk size of 64 span x from 0 to 128. Only Y needs the
// height samples.
AxisAlignedBoundingBox Terrain::local_bounding_box() const {
  if (!bounding_box_dirty) return bounding_box;
  // Both start at the opposite extreme of f32, so the first sample replaces both.
  f32 lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (const Chunk& chunk : chunks.get()) {
    if (!chunk.heightmap) continue;
    // The guard has to outlive the scan, because the heights are read in place from the locked
    // texture.
    auto guard = chunk.heightmap->untyped.lock();
    Texture* texture = texture_of(*guard);
    if (texture == nullptr) continue;
    for (const f32 v : heights_of(*texture)) {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  const glm::vec2 cs = chunk_size.get();
  bounding_box = AxisAlignedBoundingBox{glm::vec3(static_cast<f32>(width_chunks.get().start) * cs.x, lo,
                                                  static_cast<f32>(length_chunks.get().start) * cs.y),
                                        glm::vec3(static_cast<f32>(width_chunks.get().end) * cs.x, hi,
                                                  static_cast<f32>(length_chunks.get().end) * cs.y)};
  bounding_box_dirty = false;
  return bounding_box;
}

// Recomputed from the local box on each call, so moving the terrain does not need the dirty flag.
AxisAlignedBoundingBox Terrain::world_bounding_box() const {
  const AxisAlignedBoundingBox local = local_bounding_box();
  return transform_box_bounds(local.min, local.max, base.global_transform());
}

// Works layer by layer, then chunk by chunk: select the quad tree nodes for this observer, find or
// make a material for each node, and push instances of the shared geometry.
RenderCollectFlow Terrain::collect_render_data(RenderCollectContext& context) {
  using namespace terrain_render_cpp;
  if (context.storage == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name) && !base.cast_shadows()) return RenderCollectFlow::Continue;

  // Done once up front, before the loops below lock and walk the trees for each layer.
  for (Chunk& chunk : chunks.get_value_mut_silent()) chunk.refresh_quad_tree();

  const ObserverView fallback;
  const ObserverView& observer = context.observer != nullptr ? *context.observer : fallback;
  const glm::uvec2 hm = height_map_size.get();
  const glm::vec2 cs = chunk_size.get();
  // Size of one height-map step as a fraction of the chunk; both sides of the map must exceed 3. A
  // side of 67 gives 1/64, so a node at position 1 with size 65 starts at 0 and covers the whole
  // chunk.
  const glm::vec2 steps(1.0f / static_cast<f32>(hm.x - 3), 1.0f / static_cast<f32>(hm.y - 3));
  std::vector<f32> levels;
  std::vector<SelectedNode> selected;
  const std::vector<Layer>& layer_list = layers.get();
  std::vector<Chunk>& chunk_list = chunks.get_value_mut_silent();
  if (!node_materials_.cache) node_materials_.cache = std::make_shared<terrain_detail::NodeMaterialCache>();
  terrain_detail::NodeMaterialCache& cache = *node_materials_.cache;
  // Entries are matched by layer index; a new layer starts with no source, which forces its first
  // copy.
  cache.sources.resize(layer_list.size());
  cache.chunks.resize(layer_list.size());
  for (usize li = 0; li < layer_list.size(); ++li) {
    const Layer& layer = layer_list[li];
    // The layer's material data, copied only when it changed; none while it loads, and a failed
    // one is reported once.
    std::optional<Material>& layer_material = cache.sources[li];
    {
      // The lock covers this block only; the drawing below works from the copy.
      auto guard = layer.material.lock();
      if (const ResourceState::Ok* ok = guard->state.as_ok();
          ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<Material>()) {
        const auto& current = static_cast<const Material&>(ok->data.get());
        if (!layer_material || !same_material(*layer_material, current)) {
          layer_material = current;
          // Node materials are copies of the old layer material, so they would go on drawing with
          // its bindings.
          cache.chunks[li].clear();
        }
      } else {
        // With the source gone, the next successful load counts as a change and drops the old node
        // materials.
        layer_material.reset();
        // The second condition catches a resource that loaded but holds something other than a
        // material; a pending one passes silently.
        if (guard->state.is_load_error() || ok != nullptr) {
          if (reported_failed_materials_.insert(layer.material.identity()).second) {
            Log::err(fmt::format("Terrain layer {} has no usable material ({}): the layer is not drawn", li,
                                 guard->state.to_string()));
          }
        }
      }
    }
    if (!layer_material) continue;
    cache.chunks[li].resize(chunk_list.size());
    for (usize ci = 0; ci < chunk_list.size(); ++ci) {
      Chunk& chunk = chunk_list[ci];
      if (li >= chunk.layer_masks.size()) {
        if (!warned_missing_masks_) {
          warned_missing_masks_ = true;
          Log::warn(fmt::format(
              "Terrain chunk ({}, {}) has {} layer masks for {} layers: the layers without a mask "
              "are not drawn there",
              chunk.grid_position.x, chunk.grid_position.y, chunk.layer_masks.size(), layer_list.size()));
        }
        continue;
      }
      // The levels depend on this tree's depth, so they are worked out per chunk.
      auto tree = chunk.quad_tree().lock();
      lod_levels(tree->max_level, observer.z_far, levels);
      const glm::mat4 transform = chunk_transform(base.global_transform(), chunk);
      selected.clear();
      tree->root.select(transform, hm, cs, context.frustum, observer.translation, levels, selected);
      if (selected.empty()) continue;

      ChunkLayerMaterials& made = cache.chunks[li][ci];
      // Chunks are matched by index, so this test also catches another chunk taking over the slot,
      // as well as a swapped texture or resized height map.
      if (made.mask != chunk.layer_masks[li].untyped.identity() ||
          made.heightmap != identity_of(chunk.heightmap) || made.hole_mask != identity_of(chunk.hole_mask) ||
          made.height_map_size != hm) {
        made = ChunkLayerMaterials{chunk.layer_masks[li].untyped.identity(),
                                   identity_of(chunk.heightmap),
                                   identity_of(chunk.hole_mask),
                                   hm,
                                   {}};
      }
      // Scratch material, built at the first cache miss of the chunk. Later misses only overwrite
      // the offsets, and each cache entry keeps its own copy.
      std::optional<Material> working;
      for (const SelectedNode& node : selected) {
        // Start in xy and extent in zw, as fractions of the chunk. With a map side of 67, position
        // (33, 1) and size (33, 33) give (0.5, 0, 0.5, 0.5).
        const glm::vec4 offsets((static_cast<f32>(node.position.x) - 1.0f) * steps.x,
                                (static_cast<f32>(node.position.y) - 1.0f) * steps.y,
                                (static_cast<f32>(node.size.x) - 1.0f) * steps.x,
                                (static_cast<f32>(node.size.y) - 1.0f) * steps.y);
        const std::array<u32, 4> key{node.position.x, node.position.y, node.size.x, node.size.y};
        // On a miss the result is also the insertion point that keeps the nodes sorted, which this
        // search relies on.
        auto entry = std::lower_bound(made.nodes.begin(), made.nodes.end(), key,
                                      [](const auto& e, const std::array<u32, 4>& k) { return e.first < k; });
        if (entry == made.nodes.end() || entry->first != key) {
          if (!working) {
            working = *layer_material;
            working->bind(layer.mask_property_name, chunk.layer_masks[li]);
            working->bind(layer.height_map_property_name, chunk.heightmap);
            working->bind(layer.hole_mask_property_name, chunk.hole_mask);
          }
          working->try_get_or_insert_property_group(kMaterialPropertiesGroup)
              .set_property(layer.node_uv_offsets_property_name, offsets);
          entry = made.nodes.emplace(entry, key,
                                     UntypedResource::new_embedded(std::make_unique<Material>(*working)));
        }
        // The reference stays valid for this node only, as a later insertion may move the entries.
        const UntypedResource& material = entry->second;
        // Fits the shared geometry to the node: offsets (0.5, 0, 0.5, 0.5) on a chunk size of 64
        // shift x by 32 and scale x and z by 32. Y keeps its scale.
        const glm::mat4 world =
            glm::scale(glm::translate(transform, glm::vec3(offsets.x * cs.x, 0.0f, offsets.y * cs.y)),
                       glm::vec3(offsets.z * cs.x, 1.0f, offsets.w * cs.y));
        const auto push = [&](ElementRange range) {
          SurfaceInstanceData instance;
          instance.world_transform = world;
          instance.element_range = range;
          instance.node_handle = base.self_handle();
          context.storage->push(geometry.data, material, RenderPath::Deferred, li, std::move(instance));
        };
        const auto& active = node.active_quadrants;
        // A fully active node costs one instance instead of four; otherwise each active quadrant
        // gets its own instance with the same transform and material.
        if (active[0] && active[1] && active[2] && active[3]) {
          push(ElementRange::full());
        } else {
          for (usize q = 0; q < 4; ++q) {
            if (active[q]) push(geometry.quadrants[q]);
          }
        }
      }
    }
  }
  return RenderCollectFlow::Continue;
}

void Terrain::debug_draw(SceneDrawingContext& context) {
  for (const Chunk& chunk : chunks.get()) {
    const glm::mat4 transform = terrain_render_cpp::chunk_transform(base.global_transform(), chunk);
    // The temporary lock lasts to the end of the statement, so the tree stays locked while it is
    // drawn.
    chunk.quad_tree().lock()->root.debug_draw(transform, chunk.height_map_size, chunk.physical_size, context);
  }
}

}  // namespace torvu
