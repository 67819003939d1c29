// What a terrain hands to the renderer: its boxes, the selected nodes of every chunk per layer,
// and its debug lines.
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

glm::mat4 chunk_transform(const glm::mat4& global, const Chunk& chunk) {
  return glm::translate(global,
                        glm::vec3(static_cast<f32>(chunk.grid_position.x) * chunk.physical_size.x, 0.0f,
                                  static_cast<f32>(chunk.grid_position.y) * chunk.physical_size.y));
}

}  // namespace terrain_render_cpp

void lod_levels(u32 max_level, f32 z_far, std::vector<f32>& levels) {
  levels.clear();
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

AxisAlignedBoundingBox Terrain::local_bounding_box() const {
  if (!bounding_box_dirty) return bounding_box;
  f32 lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (const Chunk& chunk : chunks.get()) {
    if (!chunk.heightmap) continue;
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

AxisAlignedBoundingBox Terrain::world_bounding_box() const {
  const AxisAlignedBoundingBox local = local_bounding_box();
  return transform_box_bounds(local.min, local.max, base.global_transform());
}

RenderCollectFlow Terrain::collect_render_data(RenderCollectContext& context) {
  using namespace terrain_render_cpp;
  if (context.storage == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name) && !base.cast_shadows()) return RenderCollectFlow::Continue;

  for (Chunk& chunk : chunks.get_value_mut_silent()) chunk.refresh_quad_tree();

  const ObserverView fallback;
  const ObserverView& observer = context.observer != nullptr ? *context.observer : fallback;
  const glm::uvec2 hm = height_map_size.get();
  const glm::vec2 cs = chunk_size.get();
  const glm::vec2 steps(1.0f / static_cast<f32>(hm.x - 3), 1.0f / static_cast<f32>(hm.y - 3));
  std::vector<f32> levels;
  std::vector<SelectedNode> selected;
  const std::vector<Layer>& layer_list = layers.get();
  for (usize li = 0; li < layer_list.size(); ++li) {
    const Layer& layer = layer_list[li];
    // A copy of the layer's material data; none while it loads, and a failed one is reported once.
    std::optional<Material> layer_material;
    {
      auto guard = layer.material.lock();
      if (const ResourceState::Ok* ok = guard->state.as_ok();
          ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<Material>()) {
        layer_material = static_cast<const Material&>(ok->data.get());
      } else if (guard->state.is_load_error() || ok != nullptr) {
        if (reported_failed_materials_.insert(layer.material.identity()).second) {
          Log::err(fmt::format("Terrain layer {} has no usable material ({}): the layer is not drawn", li,
                               guard->state.to_string()));
        }
      }
    }
    if (!layer_material) continue;
    for (Chunk& chunk : chunks.get_value_mut_silent()) {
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
      auto tree = chunk.quad_tree().lock();
      lod_levels(tree->max_level, observer.z_far, levels);
      const glm::mat4 transform = chunk_transform(base.global_transform(), chunk);
      selected.clear();
      tree->root.select(transform, hm, cs, context.frustum, observer.translation, levels, selected);
      if (selected.empty()) continue;

      Material working = *layer_material;
      working.bind(layer.mask_property_name, chunk.layer_masks[li]);
      working.bind(layer.height_map_property_name, chunk.heightmap);
      working.bind(layer.hole_mask_property_name, chunk.hole_mask);
      for (const SelectedNode& node : selected) {
        const glm::vec4 offsets((static_cast<f32>(node.position.x) - 1.0f) * steps.x,
                                (static_cast<f32>(node.position.y) - 1.0f) * steps.y,
                                (static_cast<f32>(node.size.x) - 1.0f) * steps.x,
                                (static_cast<f32>(node.size.y) - 1.0f) * steps.y);
        working.try_get_or_insert_property_group(kMaterialPropertiesGroup)
            .set_property(layer.node_uv_offsets_property_name, offsets);
        const UntypedResource material = UntypedResource::new_embedded(std::make_unique<Material>(working));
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
    chunk.quad_tree().lock()->root.debug_draw(transform, chunk.height_map_size, chunk.physical_size, context);
  }
}

}  // namespace torvu
