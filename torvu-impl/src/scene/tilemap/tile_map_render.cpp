#include <cmath>
#include <limits>

#include "scene/tilemap/floor_i32.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_material.hpp"

namespace torvu::tilemap {

namespace tile_map_render_cpp {

constexpr VertexAttributeDescriptor kTileLayout[] = {
    {VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0, 0, false},
    {VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 0, 1, false},
    {VertexAttributeUsage::Color, VertexAttributeDataType::U8, 4, 0, 2, true},
};

constexpr u64 kU32Max = std::numeric_limits<u32>::max();

// The texel rectangle of an atlas tile: row 0 of the atlas is grid row -1, counting down.
// None for positions outside the atlas quadrant and for rectangles past u32.
std::optional<TileBounds> atlas_bounds(glm::uvec2 tile_size, glm::i16vec2 tile) {
  if (tile.x < 0 || tile.y >= 0) return std::nullopt;
  const u64 w = tile_size.x, h = tile_size.y;
  const u64 left = static_cast<u64>(tile.x) * w;
  const u64 top = static_cast<u64>(-1 - static_cast<i64>(tile.y)) * h;
  const u64 right = left + w, bottom = top + h;
  if (right > kU32Max || bottom > kU32Max) return std::nullopt;
  const auto l = static_cast<u32>(left), t = static_cast<u32>(top), r = static_cast<u32>(right),
             b = static_cast<u32>(bottom);
  return TileBounds{{l, t}, {r, t}, {r, b}, {l, b}};
}

std::array<u8, 4> rgba(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace tile_map_render_cpp

std::span<const VertexAttributeDescriptor> TileVertex::layout() { return tile_map_render_cpp::kTileLayout; }

std::optional<TileRect> visible_tile_bounds(const Frustum& frustum, const glm::vec3& plane_point,
                                            const glm::vec3& plane_normal, const glm::mat4& grid_to_world) {
  const std::array<glm::vec3, 8>& corners = frustum.corners();
  const f32 offset = glm::dot(plane_normal, plane_point);
  const glm::mat4 world_to_grid = glm::inverse(grid_to_world);
  std::array<glm::ivec2, 4> points{};
  for (usize k = 0; k < 4; ++k) {
    // Both ends and t from the same end, whichever order the frustum keeps its corners in.
    const glm::vec3 a = corners[k], b = corners[k + 4];
    const f32 d0 = glm::dot(plane_normal, a) - offset;
    const f32 d1 = glm::dot(plane_normal, b) - offset;
    const f32 t = -d0 / (d1 - d0);
    if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    const glm::vec3 crossing = a + (b - a) * t;
    glm::vec4 g = world_to_grid * glm::vec4(crossing, 1.0f);
    if (g.w != 0.0f) g /= g.w;
    points[k] = {floor_to_i32(g.x), floor_to_i32(g.y)};
  }
  return TileRect::bounding(points);
}

glm::vec3 TileMapRenderContext::corner(i64 x, i64 y) const {
  const f32 fx = static_cast<f32>(x), fy = static_cast<f32>(y);
  if (affine_) {
    // The same sums in the same order as the full product, whose w is then exactly 1.
    return glm::vec3((transform_[0] * fx + transform_[1] * fy) + origin_);
  }
  const glm::vec4 h = transform_ * glm::vec4(fx, fy, 0.0f, 1.0f);
  return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
}

void TileMapRenderContext::push_quad(const UntypedResource& material, const std::array<TileVertex, 4>& quad) {
  if (context_->storage == nullptr || context_->dynamic_surface_cache == nullptr) return;
  context_->storage->push_triangles(*context_->dynamic_surface_cache, TileVertex::layout(), material,
                                    RenderPath::Forward, sort_index_, node_,
                                    [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
                                      const u32 first = vertices.vertex_count;
                                      if (vertices.vertex_size == sizeof(TileVertex)) {
                                        // The bundle has the tile layout: the quad's bytes at once.
                                        const auto* bytes = reinterpret_cast<const u8*>(quad.data());
                                        vertices.data.insert(vertices.data.end(), bytes, bytes + sizeof quad);
                                        vertices.vertex_count += 4;
                                      } else {
                                        for (const TileVertex& v : quad) {
                                          if (auto pushed = vertices.push_vertex(v); !pushed)
                                            panic(pushed.error().debug());
                                        }
                                      }
                                      ++vertices.modifications_counter;
                                      const TriangleDefinition pair[] = {{{0, 1, 2}}, {{2, 3, 0}}};
                                      triangles.push_triangles_with_offset(first, pair);
                                      ++triangles.modifications_counter;
                                    });
}

void TileMapRenderContext::push_material_tile(glm::ivec2 p, const UntypedResource& material,
                                              const TileBounds& bounds, Color color) {
  const std::array<u8, 4> c = tile_map_render_cpp::rgba(color);
  const auto texel = [](glm::uvec2 v) { return glm::vec2(static_cast<f32>(v.x), static_cast<f32>(v.y)); };
  const i64 x = p.x, y = p.y;
  push_quad(material, {{{corner(x + 1, y + 1), texel(bounds.right_top_corner), c},
                        {corner(x, y + 1), texel(bounds.left_top_corner), c},
                        {corner(x, y), texel(bounds.left_bottom_corner), c},
                        {corner(x + 1, y), texel(bounds.right_bottom_corner), c}}});
}

void TileMapRenderContext::push_color_tile(glm::ivec2 p, Color color) {
  const std::array<u8, 4> c = tile_map_render_cpp::rgba(color);
  const i64 x = p.x, y = p.y;
  const glm::vec2 zero(0.0f);
  push_quad(standard_2d_material().resource.untyped, {{{corner(x, y + 1), zero, c},
                                                       {corner(x + 1, y + 1), zero, c},
                                                       {corner(x + 1, y), zero, c},
                                                       {corner(x, y), zero, c}}});
}

TileMapRenderContext::ResolvedTile TileMapRenderContext::resolve(TileDefinitionHandle handle) const {
  using Kind = ResolvedTile::Kind;
  const auto material_tile = [](const UntypedResource& material, const TileBounds& bounds, Color color) {
    return ResolvedTile{Kind::Material, &material, bounds, color};
  };
  const ResolvedTile nothing{}, missing{Kind::Missing};
  const TileSetLocation location = TileSetLocation::of(handle);
  if (const TileSetPage* own = tile_set_->page(glm::ivec2(handle.page))) {
    // Atlas and freeform tiles name themselves: their redirection and data are the entry found
    // here, so the common case costs two probes.
    if (const auto* atlas = own->source.as<TileSetPageSource::Atlas>()) {
      const TileData* data = atlas->value.tiles.get(glm::ivec2(handle.tile));
      if (data == nullptr) return nothing;
      const auto bounds = tile_map_render_cpp::atlas_bounds(atlas->value.tile_size, handle.tile);
      if (!bounds) return missing;
      return material_tile(atlas->value.material.untyped, *bounds, data->color);
    }
    if (const auto* freeform = own->source.as<TileSetPageSource::Freeform>()) {
      const TileDefinition* definition = freeform->value.get(glm::ivec2(handle.tile));
      if (definition == nullptr) return nothing;
      return material_tile(definition->material_bounds.material.untyped, definition->material_bounds.bounds,
                           definition->data.color);
    }
    if (!own->source.contains_tile(glm::ivec2(handle.tile))) return nothing;
  }
  const std::optional<TileDefinitionHandle> redirected = tile_set_->redirect_handle(location);
  if (!redirected) return missing;
  if (redirected->is_empty()) return nothing;
  const UntypedResource* material = nullptr;
  std::optional<TileBounds> bounds;
  if (const TileSetPage* p = tile_set_->page(glm::ivec2(redirected->page))) {
    if (const auto* freeform = p->source.as<TileSetPageSource::Freeform>()) {
      if (const TileDefinition* definition = freeform->value.get(glm::ivec2(redirected->tile))) {
        material = &definition->material_bounds.material.untyped;
        bounds = definition->material_bounds.bounds;
      }
    } else if (const auto* atlas = p->source.as<TileSetPageSource::Atlas>()) {
      if (atlas->value.tiles.contains(glm::ivec2(redirected->tile))) {
        material = &atlas->value.material.untyped;
        bounds = tile_map_render_cpp::atlas_bounds(atlas->value.tile_size, redirected->tile);
      }
    }
  }
  if (material == nullptr || !bounds) return missing;
  const TileData* data = tile_set_->get_tile_data(location);
  if (data == nullptr) return missing;
  return material_tile(*material, *bounds, data->color);
}

void TileMapRenderContext::draw_tile(glm::ivec2 position, TileDefinitionHandle handle) {
  if (handle.is_empty()) return;
  if (tile_set_ == nullptr) return push_color_tile(position, kMissingTileColor);
  const ResolvedTile& tile = resolved_.get(handle, [&] { return resolve(handle); });
  switch (tile.kind) {
    case ResolvedTile::Kind::Nothing:
      return;
    case ResolvedTile::Kind::Missing:
      return push_color_tile(position, kMissingTileColor);
    case ResolvedTile::Kind::Material:
      return push_material_tile(position, *tile.material, tile.bounds, tile.color);
  }
}

RenderCollectFlow TileMap::collect_render_data(RenderCollectContext& context) {
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name)) return RenderCollectFlow::Continue;

  // Locks in this order: tile set, hidden tiles, each before-effect, tile data, each after-effect.
  std::optional<UntypedResource::Guard> tile_set_guard;
  const TileSet* set = nullptr;
  if (tile_set.get()) {
    tile_set_guard.emplace(tile_set.get()->untyped.lock());
    if (const ResourceState::Ok* ok = (*tile_set_guard)->state.as_ok();
        ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<TileSet>()) {
      set = &static_cast<const TileSet&>(ok->data.get());
    }
  }
  const auto hidden_lock = safe_lock(hidden_tiles.mutex);
  hidden_tiles.positions.clear();

  const glm::mat4& global = base.global_transform();
  glm::mat4 grid_to_world = global;
  grid_to_world[0] = -grid_to_world[0];
  std::optional<TileRect> bounds;
  if (context.frustum) {
    glm::vec3 normal = glm::vec3(global[2]);
    glm::vec3 point = base.global_position();
    const f32 length = glm::length(normal);
    if (length <= 1.1920929e-7f) {
      normal = glm::vec3(0.0f, 1.0f, 0.0f);
      point = glm::vec3(0.0f);
    } else {
      normal /= length;
    }
    bounds = visible_tile_bounds(*context.frustum, point, normal, grid_to_world);
  }
  const glm::mat4 view_projection =
      context.observer != nullptr ? context.observer->view_projection_matrix : glm::mat4(1.0f);
  TileMapRenderContext tile_context(context, hidden_tiles.positions, base.self_handle(), set, grid_to_world,
                                    bounds, render_sort_key(view_projection, base.global_position()));

  for (const SharedTileMapEffect& effect : before_effects) {
    const auto lock = safe_lock(effect->mutex);
    effect->effect->render_effect(tile_context);
  }
  if (!tiles.get()) return RenderCollectFlow::Continue;
  auto data_guard = tiles.get()->untyped.lock();
  const ResourceState::Ok* ok = data_guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<TileMapData>()) {
    return RenderCollectFlow::Continue;
  }
  const auto& data = static_cast<const TileMapData&>(ok->data.get());
  TileMapData::Iter it = bounds ? data.bounded_iter(bounds) : data.iter();
  const GridSet& hidden = hidden_tiles.positions;
  // The frame a handle shows depends on the handle alone at this pass's time.
  TileHandleMemo<TileDefinitionHandle> shown;
  while (const std::optional<TileMapDataEntry> entry = it.next()) {
    if (bounds && !bounds->contains(entry->position)) continue;
    if (!hidden.empty() && hidden.contains(entry->position)) continue;
    TileDefinitionHandle handle = entry->handle;
    if (set != nullptr) {
      handle = shown.get(
          handle, [&] { return set->get_animated_version(handle, context.elapsed_time).value_or(handle); });
    }
    tile_context.draw_tile(entry->position, handle);
  }
  for (const SharedTileMapEffect& effect : after_effects) {
    const auto lock = safe_lock(effect->mutex);
    effect->effect->render_effect(tile_context);
  }
  return RenderCollectFlow::Continue;
}

}  // namespace torvu::tilemap
