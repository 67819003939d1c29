/*
 * Collects a tile map's quads for one render pass. The node works out which grid rectangle the
 * frustum can see, locks the tile set, the hidden positions and the tile data, and walks the
 * chunks. Each stored handle is turned into its current animation frame, then into a material with
 * texel corners or a plain color, and drawn as a quad of four vertices. Effects run before and
 * after the tiles on the same context, which also gives them access to the hidden positions.
 * Results are remembered per handle, and hold pointers into the locked tile set.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "scene/tilemap/floor_i32.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_material.hpp"

namespace torvu::tilemap {

namespace tile_map_render_cpp {

// Must match TileVertex member for member: 12 bytes of position, 8 of texture coordinates and 4 of
// color, 24 in all. push_quad copies vertices as raw bytes on the strength of it.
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
  // With tiles of 16 by 32 texels, tile (2, -3) has left = 32 and top = (-1 + 3) * 32 = 64, so it
  // ends at 48 and 96. The products are u64, so the u32 test below sees the true values.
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

// Cuts the four frustum edges that join corner k to corner k + 4 with the map's plane and returns
// the rectangle around the four tiles hit. If one edge misses the plane there is no rectangle, and
// the caller then walks the whole map.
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
    // The distances from the plane change linearly along the edge: d0 = 2 and d1 = -6 give t = -2
    // / -8 = 0.25.
    const f32 t = -d0 / (d1 - d0);
    // Written as a negation so that NaN is refused as well; an edge lying in the plane gives 0 /
    // 0.
    if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    const glm::vec3 crossing = a + (b - a) * t;
    glm::vec4 g = world_to_grid * glm::vec4(crossing, 1.0f);
    if (g.w != 0.0f) g /= g.w;
    // Floors, as a cast would put -0.5 into tile 0 instead of tile -1.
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

// Corners are numbered 0 at (x + 1, y + 1), 1 at (x, y + 1), 2 at (x, y) and 3 at (x + 1, y), and
// vertex k takes corner order[k]. The i64 coordinates let x + 1 go past the largest i32.
void TileMapRenderContext::place_quad(i64 x, i64 y, std::array<u8, 4> order) {
  if (!affine_) {
    const glm::vec3 at[4] = {corner(x + 1, y + 1), corner(x, y + 1), corner(x, y), corner(x + 1, y)};
    for (usize k = 0; k < 4; ++k) quad_[k].position = at[order[k]];
    return;
  }
  // As `corner`, lane by lane, each product formed once for the two corners that share it.
  const f32 fx0 = static_cast<f32>(x), fx1 = static_cast<f32>(x + 1);
  const f32 fy0 = static_cast<f32>(y), fy1 = static_cast<f32>(y + 1);
#if defined(__SSE2__)
  const __m128 t0 = _mm_loadu_ps(&transform_[0][0]), t1 = _mm_loadu_ps(&transform_[1][0]);
  const __m128 o = _mm_loadu_ps(&origin_[0]);
  const __m128 x0 = _mm_mul_ps(t0, _mm_set1_ps(fx0)), x1 = _mm_mul_ps(t0, _mm_set1_ps(fx1));
  const __m128 y0 = _mm_mul_ps(t1, _mm_set1_ps(fy0)), y1 = _mm_mul_ps(t1, _mm_set1_ps(fy1));
  const __m128 at[4] = {_mm_add_ps(_mm_add_ps(x1, y1), o), _mm_add_ps(_mm_add_ps(x0, y1), o),
                        _mm_add_ps(_mm_add_ps(x0, y0), o), _mm_add_ps(_mm_add_ps(x1, y0), o)};
  // Four lanes over the position and the first texture coordinate, which is written after.
  static_assert(offsetof(TileVertex, tex_coord) == sizeof(glm::vec3));
  for (usize k = 0; k < 4; ++k) _mm_storeu_ps(&quad_[k].position.x, at[order[k]]);
#else
  const glm::vec3 t0(transform_[0]), t1(transform_[1]), o(origin_);
  const glm::vec3 x0 = t0 * fx0, x1 = t0 * fx1, y0 = t1 * fy0, y1 = t1 * fy1;
  const glm::vec3 at[4] = {(x1 + y1) + o, (x0 + y1) + o, (x0 + y0) + o, (x1 + y0) + o};
  for (usize k = 0; k < 4; ++k) quad_[k].position = at[order[k]];
#endif
}

namespace tile_map_render_cpp {

// Appends a quad's two triangles as `push_triangles_with_offset` does, without its general loops.
void push_quad_triangles(TriangleBuffer& triangles, u32 first) {
  // Beyond this first + 3 would wrap, and the triangles would point at the start of the buffer.
  if (first > std::numeric_limits<u32>::max() - 3) return;
  std::vector<TriangleDefinition>& list = triangles.triangles;
  // Grows by doubling, from 8 to 16 for example. Reserving just two more could reallocate at every
  // quad.
  if (list.size() + 2 > list.capacity()) list.reserve(std::max(list.size() + 2, 2 * list.capacity()));
  list.push_back(TriangleDefinition{{first, first + 1, first + 2}});
  list.push_back(TriangleDefinition{{first + 2, first + 3, first}});
}

glm::vec2 texel(glm::uvec2 v) { return glm::vec2(static_cast<f32>(v.x), static_cast<f32>(v.y)); }

// Quad corner k at corner order[k] of `corners`.
constexpr std::array<u8, 4> kMaterialOrder = {0, 1, 2, 3};
// Puts the vertices at corners 1, 0, 3, 2: the same square as the material order, but traversed in
// the opposite direction.
constexpr std::array<u8, 4> kColorOrder = {1, 0, 3, 2};

}  // namespace tile_map_render_cpp

void TileMapRenderContext::push_quad(glm::ivec2 p, const UntypedResource& material,
                                     const std::array<glm::vec2, 4>& texels, std::array<u8, 4> color,
                                     std::array<u8, 4> order) {
  // Without a storage or a surface cache there is nowhere to put the quad, and the tile is
  // skipped.
  if (context_->storage == nullptr || context_->dynamic_surface_cache == nullptr) return;
  // Has to come before the texture coordinates are set, because the SSE store in place_quad spills
  // into the first of them.
  place_quad(p.x, p.y, order);
  for (usize k = 0; k < 4; ++k) {
    quad_[k].tex_coord = texels[k];
    quad_[k].color = color;
  }
  if (!fill_quad_) {
    // Built at the first quad and then reused: it captures `this` and reads quad_ when called, so
    // later tiles just change quad_. The context must therefore stay at its address once a quad
    // has been pushed.
    fill_quad_ = [this](VertexBuffer& vertices, TriangleBuffer& triangles) {
      // Taken before the vertices are added. With 8 present, the new triangles are 8, 9, 10 and
      // 10, 11, 8.
      const u32 first = vertices.vertex_count;
      if (vertices.vertex_size == sizeof(TileVertex)) {
        // The bundle has the tile layout: the quad's bytes at once.
        const auto* bytes = reinterpret_cast<const u8*>(quad_.data());
        vertices.data.insert(vertices.data.end(), bytes, bytes + sizeof quad_);
        vertices.vertex_count += 4;
      } else {
        for (const TileVertex& v : quad_) {
          if (auto pushed = vertices.push_vertex(v); !pushed) panic(pushed.error().debug());
        }
      }
      // Raised here because the code above and push_quad_triangles write into the buffers
      // directly.
      ++vertices.modifications_counter;
      tile_map_render_cpp::push_quad_triangles(triangles, first);
      ++triangles.modifications_counter;
    };
  }
  context_->storage->push_triangles(*context_->dynamic_surface_cache, TileVertex::layout(), material,
                                    RenderPath::Forward, sort_index_, node_, fill_quad_);
}

void TileMapRenderContext::push_material_tile(glm::ivec2 p, const UntypedResource& material,
                                              const TileBounds& bounds, Color color) {
  using tile_map_render_cpp::texel;
  // Texel corners follow the corner numbering of place_quad, so the right top texel lands at (x +
  // 1, y + 1).
  push_quad(p, material,
            {texel(bounds.right_top_corner), texel(bounds.left_top_corner), texel(bounds.left_bottom_corner),
             texel(bounds.right_bottom_corner)},
            tile_map_render_cpp::rgba(color), tile_map_render_cpp::kMaterialOrder);
}

void TileMapRenderContext::push_color_tile(glm::ivec2 p, Color color) {
  push_quad(p, standard_2d_material().resource.untyped, {}, tile_map_render_cpp::rgba(color),
            tile_map_render_cpp::kColorOrder);
}

// Needs a tile set. Nothing means the set has no such tile or redirects it to an empty handle, so
// the cell stays blank. Missing means the tile should show but its redirection, material,
// rectangle or data cannot be found, and it is drawn in the missing-tile color.
TileMapRenderContext::ResolvedTile TileMapRenderContext::resolve(TileDefinitionHandle handle) const {
  using Kind = ResolvedTile::Kind;
  const auto material_tile = [](const UntypedResource& material, const TileBounds& bounds, Color color) {
    using tile_map_render_cpp::texel;
    // Keeps the address of a material inside the tile set, so the result must not outlive the lock
    // on the set.
    return ResolvedTile{Kind::Material, &material,
                        {texel(bounds.right_top_corner), texel(bounds.left_top_corner),
                         texel(bounds.left_bottom_corner), texel(bounds.right_bottom_corner)},
                        tile_map_render_cpp::rgba(color)};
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
      // The tile exists here but its position has no texel rectangle, hence the missing color and
      // not a blank.
      if (!bounds) return missing;
      return material_tile(atlas->value.material.untyped, *bounds, data->color);
    }
    if (const auto* freeform = own->source.as<TileSetPageSource::Freeform>()) {
      const TileDefinition* definition = freeform->value.get(glm::ivec2(handle.tile));
      if (definition == nullptr) return nothing;
      return material_tile(definition->material_bounds.material.untyped, definition->material_bounds.bounds,
                           definition->data.color);
    }
    // Other kinds of page must contain the tile before its redirection is followed.
    if (!own->source.contains_tile(glm::ivec2(handle.tile))) return nothing;
  }
  const std::optional<TileDefinitionHandle> redirected = tile_set_->redirect_handle(location);
  if (!redirected) return missing;
  if (redirected->is_empty()) return nothing;
  const UntypedResource* material = nullptr;
  std::optional<TileBounds> bounds;
  // A single step: if the target's page is neither freeform nor atlas, or lacks the tile, the
  // material stays null and the tile counts as missing.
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
  // Asked for the original location, not the redirected one: the target supplies material and
  // rectangle, while the color comes from this tile's data.
  const TileData* data = tile_set_->get_tile_data(location);
  if (data == nullptr) return missing;
  return material_tile(*material, *bounds, data->color);
}

void TileMapRenderContext::draw_resolved(glm::ivec2 position, const ResolvedTile& tile) {
  switch (tile.kind) {
    case ResolvedTile::Kind::Nothing:
      return;
    case ResolvedTile::Kind::Missing:
      return push_color_tile(position, kMissingTileColor);
    case ResolvedTile::Kind::Material:
      return push_quad(position, *tile.material, tile.texels, tile.color, tile_map_render_cpp::kMaterialOrder);
  }
}

// Draws the handle as given, without choosing an animation frame; resolve_shown does that for the
// map's own tiles.
void TileMapRenderContext::draw_tile(glm::ivec2 position, TileDefinitionHandle handle) {
  if (handle.is_empty()) return;
  if (tile_set_ == nullptr) return push_color_tile(position, kMissingTileColor);
  draw_resolved(position, resolved_.get(handle, [&] { return resolve(handle); }));
}

TileMapRenderContext::ResolvedTile TileMapRenderContext::resolve_shown(TileDefinitionHandle stored,
                                                                     const TileSet* tile_set, f32 time) const {
  TileDefinitionHandle handle = stored;
  // A handle without an animated version stands for itself. The frame may be empty, which is why
  // emptiness is tested after this line.
  if (tile_set != nullptr) handle = tile_set->get_animated_version(handle, time).value_or(handle);
  if (handle.is_empty()) return {};
  if (tile_set_ == nullptr) return {ResolvedTile::Kind::Missing};
  return resolve(handle);
}

RenderCollectFlow TileMap::collect_render_data(RenderCollectContext& context) {
  if (is_shadow_pass(context.render_pass_name)) return RenderCollectFlow::Continue;
  if (!should_be_rendered(std::nullopt, context.render_mask)) return RenderCollectFlow::Continue;

  const glm::mat4& global = base.global_transform();
  glm::mat4 grid_to_world = global;
  // Mirrors x, since grid x runs along local -X: tile (2, 0) covers local x from -3 to -2.
  grid_to_world[0] = -grid_to_world[0];
  std::optional<TileRect> bounds;
  if (context.frustum) {
    glm::vec3 normal = glm::vec3(global[2]);
    glm::vec3 point = base.global_position();
    const f32 length = glm::length(normal);
    // A z axis scaled to almost nothing has no usable direction, and dividing by its length would
    // spoil the plane. The horizontal plane through the origin stands in.
    if (length <= 1.1920929e-7f) {
      normal = glm::vec3(0.0f, 1.0f, 0.0f);
      point = glm::vec3(0.0f);
    } else {
      normal /= length;
    }
    bounds = visible_tile_bounds(*context.frustum, point, normal, grid_to_world);
    // Placed before the locks below, because is_seen_by locks the tile data itself and lets go
    // again.
    if (base.frustum_culling() && !is_seen_by(*context.frustum, bounds)) return RenderCollectFlow::Continue;
  }

  // Locks in this order: tile set, hidden tiles, each before-effect, tile data, each after-effect.
  std::optional<UntypedResource::Guard> tile_set_guard;
  // Stays null if the set is absent, not loaded or of another type; non-empty tiles are then drawn
  // in the missing-tile color.
  const TileSet* set = nullptr;
  if (tile_set.get()) {
    tile_set_guard.emplace(tile_set.get()->untyped.lock());
    if (const ResourceState::Ok* ok = (*tile_set_guard)->state.as_ok();
        ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<TileSet>()) {
      set = &static_cast<const TileSet&>(ok->data.get());
    }
  }
  const auto hidden_lock = safe_lock(hidden_tiles.mutex);
  // Positions hidden in an earlier pass are forgotten. The before-effects receive this set through
  // the context, and what it holds after them is skipped by `draw`.
  hidden_tiles.positions.clear();

  const glm::mat4 view_projection =
      context.observer != nullptr ? context.observer->view_projection_matrix : glm::mat4(1.0f);
  TileMapRenderContext tile_context(context, hidden_tiles.positions, base.self_handle(), set, grid_to_world,
                                    bounds, render_sort_key(view_projection, base.global_position()));

  for (const SharedTileMapEffect& effect : before_effects) {
    const auto lock = safe_lock(effect->mutex);
    effect->effect->render_effect(tile_context);
  }
  // Leaving here or at the type test below means the before-effects have run and the after-effects
  // do not.
  if (!tiles.get()) return RenderCollectFlow::Continue;
  auto data_guard = tiles.get()->untyped.lock();
  const ResourceState::Ok* ok = data_guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<TileMapData>()) {
    return RenderCollectFlow::Continue;
  }
  const auto& data = static_cast<const TileMapData&>(ok->data.get());
  TileMapData::Iter it = bounds ? data.bounded_iter(bounds) : data.iter();
  const GridSet& hidden = hidden_tiles.positions;
  // What a stored handle draws (its frame at this pass's time, resolved) depends on the handle
  // alone within the pass.
  TileHandleMemo<TileMapRenderContext::ResolvedTile> shown;
  const auto draw = [&](glm::ivec2 position, TileDefinitionHandle handle) {
    // The test for an empty set spares a lookup per tile in the usual case of nothing hidden.
    if (!hidden.empty() && hidden.contains(position)) return;
    tile_context.draw_resolved(
        position, shown.get(handle, [&] { return tile_context.resolve_shown(handle, set, context.elapsed_time); }));
  };
  if (bounds) {
    // Chunk by chunk in the walk's order, each chunk's slots x first, then y, as the walk gives
    // them, looking only at the rows and columns of the chunk that the rectangle covers.
    const TileRect& rect = *bounds;
    glm::ivec2 key;
    while (const Chunk* chunk = it.next_chunk(key)) {
      i64 x0 = 0, x1 = kChunkSize, y0 = 0, y1 = kChunkSize;
      // Chunks with larger keys keep the full range of 16 by 16, as their positions may wrap and
      // cannot be clipped by subtraction.
      if (key.x <= kMaxChunkKey && key.y <= kMaxChunkKey) {
        // For a rectangle from x = 20 with width 5 and the chunk at 16, x0 is 4 and x1 is 9, which
        // are the tiles 20 to 24. A chunk beside the rectangle gets x0 >= x1, and the loop does
        // not run.
        x0 = std::max<i64>(0, rect.position.x - static_cast<i64>(key.x));
        x1 = std::min<i64>(kChunkSize, rect.position.x + rect.w - key.x);
        y0 = std::max<i64>(0, rect.position.y - static_cast<i64>(key.y));
        y1 = std::min<i64>(kChunkSize, rect.position.y + rect.h - key.y);
      }
      for (i64 y = y0; y < y1; ++y) {
        for (i64 x = x0; x < x1; ++x) {
          const TileDefinitionHandle& handle = chunk->slots[static_cast<usize>(x + kChunkSize * y)];
          if (handle.is_empty()) continue;
          // Formed as the walk forms it, wrapping past the i32 range.
          const glm::ivec2 position(static_cast<i32>(static_cast<u32>(key.x) + static_cast<u32>(x)),
                                    static_cast<i32>(static_cast<u32>(key.y) + static_cast<u32>(y)));
          // Needed for the chunks left at full range above, whose wrapped positions can fall
          // anywhere.
          if (!rect.contains(position)) continue;
          draw(position, handle);
        }
      }
    }
  } else {
    while (const std::optional<TileMapDataEntry> entry = it.next()) draw(entry->position, entry->handle);
  }
  // Run after the tiles, with the tile set, the hidden positions and the tile data still locked.
  // Each effect's own lock lasts for its call.
  for (const SharedTileMapEffect& effect : after_effects) {
    const auto lock = safe_lock(effect->mutex);
    effect->effect->render_effect(tile_context);
  }
  return RenderCollectFlow::Continue;
}

}  // namespace torvu::tilemap
