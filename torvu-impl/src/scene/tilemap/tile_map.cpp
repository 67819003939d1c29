/*
 * Implements the tile map node apart from its drawing: bounds, visibility, collision triangles,
 * saving and debug text. Tiles and tile set are optional resources, and the bounds and collision
 * code reaches them through a helper that locks one and exposes its data if it is loaded and of
 * the right type. Boxes are computed afresh from the stored tiles, first in local space and then
 * through the node's global transform. Collision triangles come from looking up each stored handle
 * in one collider layer of the tile set.
 */
#include "torvu-impl/scene/tilemap/tile_map.hpp"

#include "scene/tilemap/grid_box.hpp"

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu::tilemap {

namespace tile_map_cpp {

// The loaded data of an optional resource of type T, with its header locked, or none.
template <class T>
struct Loaded {
  // Keeps the resource locked for as long as this object lives; `data` points into the locked
  // state and must not be used after that.
  std::optional<UntypedResource::Guard> guard;
  const T* data = nullptr;

  // Leaves `data` null for an absent resource, one that is not loaded and one of another type.
  // Callers need a single null test for the three.
  explicit Loaded(const std::optional<Resource<T>>& resource) {
    if (!resource) return;
    guard.emplace(resource->untyped.lock());
    const ResourceState::Ok* ok = (*guard)->state.as_ok();
    if (ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<T>()) {
      data = &static_cast<const T&>(ok->data.get());
    }
  }
};

}  // namespace tile_map_cpp

TileMap::TileMap()
    : base(BaseBuilder().with_name("Tile Map").build_base()),
      tiles(std::optional(TileMapDataResource::new_embedded(TileMapData{}))) {}

// One tile at (2, 3) gives x from -3 to -2 and y from 3 to 4, since grid x is mirrored in local
// space. Missing data and a map of empty slots both give a default box.
AxisAlignedBoundingBox TileMap::local_bounding_box() const {
  const tile_map_cpp::Loaded<TileMapData> loaded(tiles.get());
  if (loaded.data == nullptr) return AxisAlignedBoundingBox();
  // Starts inside out, so the first tile found sets all four limits.
  i32 min_x = std::numeric_limits<i32>::max(), min_y = min_x;
  i32 max_x = std::numeric_limits<i32>::min(), max_y = max_x;
  bool any = false;
  for (const auto& [key, chunk] : loaded.data->content) {
    // A chunk inside the box found so far cannot widen it: drawing asks for the box every frame.
    if (any && key.x >= min_x && key.y >= min_y && static_cast<i64>(key.x) + 15 <= max_x &&
        static_cast<i64>(key.y) + 15 <= max_y) {
      // With a box from 0 to 31 on both axes, the chunk at key (16, 16) covers 16 to 31 and is
      // skipped without a look at its slots.
      continue;
    }
    for (usize s = 0; s < chunk.slots.size(); ++s) {
      if (chunk.slots[s].is_empty()) continue;
      // Slots run along x first: slot 35 is column 3, row 2 of its chunk.
      const i32 x = key.x + static_cast<i32>(s % 16), y = key.y + static_cast<i32>(s / 16);
      any = true;
      min_x = std::min(min_x, x);
      min_y = std::min(min_y, y);
      max_x = std::max(max_x, x);
      max_y = std::max(max_y, y);
    }
  }
  if (!any) return AxisAlignedBoundingBox();
  return tiles_box(min_x, min_y, max_x, max_y);
}

bool TileMap::is_seen_by(const Frustum& frustum, const std::optional<TileRect>& visible) const {
  // A box inside the map's box that the frustum test passes means the map's box passes too (the
  // test and the box transform only grow with the box), so one tile in view decides without
  // walking every chunk for the map's box. A few tiles are tried, then the whole box.
  if (visible) {
    // Released at the end of this block, before the box test below locks the same data again
    // through local_bounding_box.
    const tile_map_cpp::Loaded<TileMapData> loaded(tiles.get());
    if (loaded.data != nullptr) {
      // Two limits: four tiles inside the rectangle get a frustum test, and at most 512 entries
      // are looked at to find them. Running out of either proves nothing, so the whole box then
      // decides.
      constexpr usize kTried = 4, kLooked = 512;
      const glm::mat4& global = base.global_transform();
      TileMapData::Iter it = loaded.data->bounded_iter(visible);
      usize tried = 0, looked = 0;
      while (tried < kTried && looked++ < kLooked) {
        const std::optional<TileMapDataEntry> entry = it.next();
        if (!entry) break;
        if (!visible->contains(entry->position)) continue;
        ++tried;
        const glm::ivec2 p = entry->position;
        if (frustum.is_intersects_aabb(transform_bounding_box(tiles_box(p.x, p.y, p.x, p.y), global))) return true;
      }
    }
  }
  return frustum.is_intersects_aabb(world_bounding_box());
}

AxisAlignedBoundingBox TileMap::world_bounding_box() const {
  return transform_bounding_box(local_bounding_box(), base.global_transform());
}

// Tests that a tile set is assigned, not that it has loaded.
std::expected<void, std::string> TileMap::validate(const Scene&) const {
  if (!tile_set.get())
    return std::unexpected("Tile set resource is not set. Tile map will not be rendered correctly!");
  return {};
}

// Returns false, with both lists untouched, if the tile set, the layer or the tile data is
// unavailable. True means the walk took place, even if no tile had a collider.
bool TileMap::append_layer_triangles(std::string_view layer_name, const glm::mat4& grid_to_shape,
                                     std::vector<glm::vec2>& vertices,
                                     std::vector<std::array<u32, 3>>& triangles) const {
  // Must stay locked to the end of the walk, because the memo below keeps pointers to colliders
  // inside the set.
  const tile_map_cpp::Loaded<TileSet> set(tile_set.get());
  if (set.data == nullptr) return false;
  const TileSetColliderLayer* layer = set.data->find_collider_layer(layer_name);
  if (layer == nullptr) return false;
  const tile_map_cpp::Loaded<TileMapData> data(tiles.get());
  if (data.data == nullptr) return false;
  TileMapData::Iter it = data.data->iter();
  // A tile's collider depends on its handle alone while the set is locked, and maps repeat few.
  TileHandleMemo<const TileCollider*> colliders;
  while (const auto entry = it.next()) {
    // The handle as stored: colliders follow neither redirection nor animation.
    const TileCollider* collider = colliders.get(entry->handle, [&]() -> const TileCollider* {
      // Null stands both for a handle without tile data and for a tile without a collider on this
      // layer.
      const TileData* tile = set.data->get_tile_data(TileSetLocation::of(entry->handle));
      if (tile == nullptr) return nullptr;
      const auto found = tile->colliders.find(layer->uuid);
      return found == tile->colliders.end() ? nullptr : &found->second;
    });
    if (collider == nullptr) continue;
    collider->build_collider_shape(
        grid_to_shape,
        glm::vec3(static_cast<f32>(entry->position.x), static_cast<f32>(entry->position.y), 0.0f), vertices,
        triangles);
  }
  return true;
}

GraphNodeConstructor<Node, Graph> TileMap::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<TileMap>().with_group("2D").with_variant(
      "Tile Map", [](Graph&) { return VariantResult<Node>::owned(Node(TileMap())); });
}

VisitResult TileMap::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 version = 0;
  TORVU_VISIT_TRY(torvu::visit("Version", version, visitor));
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("TileSet", tile_set, visitor));
  TORVU_VISIT_TRY(torvu::visit("TileScale", tile_scale, visitor));
  TORVU_VISIT_TRY(torvu::visit("ActiveBrush", active_brush, visitor));
  // Refused after the members above have been visited, so on an unknown version they may already
  // be replaced while the tiles keep their value.
  if (version != 0) return std::unexpected(VisitError::user("Unknown version"));
  return torvu::visit("Tiles", tiles, visitor);
}

std::string TileMap::debug(bool alternate) const {
  // Lists each effect by its own debug text, with "None" for an entry that holds no effect.
  const auto effects = [](const std::vector<SharedTileMapEffect>& list) {
    std::vector<std::string> items;
    for (const SharedTileMapEffect& e : list) items.push_back(e->effect ? e->effect->debug() : "None");
    return debug_text::list_text(items, false);
  };
  const debug_text::Field fields[] = {
      {"base", ReflectRef::of(base).debug(alternate)},
      {"tile_set", ReflectRef::of(tile_set).debug(alternate)},
      {"tiles", ReflectRef::of(tiles).debug(alternate)},
      {"tile_scale", ReflectRef::of(tile_scale).debug(alternate)},
      {"active_brush", ReflectRef::of(active_brush).debug(alternate)},
      {"hidden_tiles", std::to_string(hidden_tiles.positions.size()) + " positions"},
      {"before_effects", effects(before_effects)},
      {"after_effects", effects(after_effects)},
  };
  return debug_text::struct_text("TileMap", fields, alternate);
}

}  // namespace torvu::tilemap
