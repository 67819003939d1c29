#pragma once

// How tile maps, brushes and tile sets name tiles: a `TileDefinitionHandle` (page position and
// tile position in a tile set), the sparse grid `TileGridMap<V>` keyed by integer grid positions,
// and `Tiles`, a grid of handles.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::tilemap {

// Grid positions hash by the engine's own hasher, which the map reflection names.
using GridHash = EngineHash<glm::ivec2>;

template <class V>
using GridMap = std::unordered_map<glm::ivec2, V, GridHash>;

// The keys of a grid map in row order (y, then x): files list entries in this order, so that
// saving the same content gives the same file whatever order the entries were made in.
template <class V>
std::vector<glm::ivec2> sorted_keys(const GridMap<V>& map) {
  std::vector<glm::ivec2> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end(),
            [](glm::ivec2 a, glm::ivec2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return keys;
}

// A grid map in the map form ("Count", "Item{i}" with "Key" and "Value"), written in key order.
template <class V>
VisitResult visit_grid_map(std::string_view name, GridMap<V>& map, Visitor& visitor) {
  if (visitor.is_reading()) return visitor_detail::visit_map(name, map, visitor);
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visitor_detail::check_count(map.size(), name, visitor));
  u32 count = static_cast<u32>(map.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  usize i = 0;
  for (glm::ivec2 key : sorted_keys(map)) {
    auto item = visitor.enter_region(visitor_detail::item_name(i++));
    if (!item) return std::unexpected(std::move(item).error());
    TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
    TORVU_VISIT_TRY(torvu::visit("Value", map.at(key), visitor));
  }
  return {};
}

// Whether an i32 (or wider) value fits into an i16.
constexpr bool fits_i16(i64 value) { return value >= -32768 && value <= 32767; }

struct TileDefinitionHandle {
  static constexpr i16 kNone = -32768;

  glm::i16vec2 page{0, 0};
  glm::i16vec2 tile{0, 0};

  constexpr TileDefinitionHandle() = default;
  constexpr TileDefinitionHandle(glm::i16vec2 page_position, glm::i16vec2 tile_position)
      : page(page_position), tile(tile_position) {}
  constexpr TileDefinitionHandle(i16 page_x, i16 page_y, i16 tile_x, i16 tile_y)
      : page(page_x, page_y), tile(tile_x, tile_y) {}
  // The handle (page, tile) when all four numbers fit into i16.
  static std::optional<TileDefinitionHandle> try_new(glm::ivec2 page, glm::ivec2 tile);

  // All four numbers at -32768: a chunk slot without a tile.
  static constexpr TileDefinitionHandle empty() { return {kNone, kNone, kNone, kNone}; }
  constexpr bool is_empty() const { return *this == empty(); }

  friend constexpr bool operator==(const TileDefinitionHandle&, const TileDefinitionHandle&) = default;

  // "TileDefinitionHandle(0,0;3,-1)".
  std::string debug(bool alternate = false) const;
  // A region holding "Page" and "Tile".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TileDefinitionHandle, "torvu_impl::scene::tilemap::tileset::TileDefinitionHandle",
                "torvu-impl", reflect_doc(" Position of a tile definition within some tile set"),
                TORVU_FIELD(page).doc(" Position of the tile's page"),
                TORVU_FIELD(tile).doc(" Position of the tile definition within the page"))
};

struct TileDefinitionHandleHash {
  usize operator()(const TileDefinitionHandle& h) const noexcept {
    const u64 bits = (static_cast<u64>(static_cast<u16>(h.page.x)) << 48) |
                     (static_cast<u64>(static_cast<u16>(h.page.y)) << 32) |
                     (static_cast<u64>(static_cast<u16>(h.tile.x)) << 16) | static_cast<u16>(h.tile.y);
    return static_cast<usize>((bits ^ (bits >> 31)) * 0x94d049bb133111ebull);
  }
};

inline constexpr std::string_view kTileGridMapTypeName = "torvu_impl::scene::tilemap::TileGridMap";

// Values keyed by grid position. Saved as a map: "Count", then "Item{i}" with "Key" and "Value".
template <class V>
struct TileGridMap {
  GridMap<V> map;

  const V* get(glm::ivec2 position) const {
    const auto it = map.find(position);
    return it == map.end() ? nullptr : &it->second;
  }
  V* get_mut(glm::ivec2 position) {
    const auto it = map.find(position);
    return it == map.end() ? nullptr : &it->second;
  }
  bool contains(glm::ivec2 position) const { return map.contains(position); }
  void insert(glm::ivec2 position, V value) { map.insert_or_assign(position, std::move(value)); }
  std::optional<V> remove(glm::ivec2 position) {
    const auto it = map.find(position);
    if (it == map.end()) return std::nullopt;
    V value = std::move(it->second);
    map.erase(it);
    return value;
  }
  usize size() const { return map.size(); }
  bool empty() const { return map.empty(); }
  auto begin() const { return map.begin(); }
  auto end() const { return map.end(); }
  auto begin() { return map.begin(); }
  auto end() { return map.end(); }

  friend bool operator==(const TileGridMap&, const TileGridMap&) = default;

  // Prints as "TileGridMap({...})". Defined for the four value types in one file.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TileGridMap, (generic_type_name_v<"torvu_impl::scene::tilemap::TileGridMap", V>),
                "torvu-impl", reflect_doc(" A 2D grid that contains tile data."), TORVU_FIELD_NAMED("0", map))
};

// The handles of a sparse grid of tiles, by the position at which each stands.
struct Tiles {
  TileGridMap<TileDefinitionHandle> grid;

  std::optional<TileDefinitionHandle> get(glm::ivec2 position) const {
    const TileDefinitionHandle* h = grid.get(position);
    return h != nullptr ? std::optional(*h) : std::nullopt;
  }
  bool contains(glm::ivec2 position) const { return grid.contains(position); }
  void insert(glm::ivec2 position, TileDefinitionHandle handle) { grid.insert(position, handle); }
  std::optional<TileDefinitionHandle> remove(glm::ivec2 position) { return grid.remove(position); }
  usize size() const { return grid.size(); }
  bool empty() const { return grid.empty(); }
  auto begin() const { return grid.begin(); }
  auto end() const { return grid.end(); }

  friend bool operator==(const Tiles&, const Tiles&) = default;

  // Prints as "Tiles(TileGridMap({...}))".
  VisitResult visit(std::string_view name, Visitor& visitor) { return grid.visit(name, visitor); }

  TORVU_REFLECT(Tiles, "torvu_impl::scene::tilemap::tileset::Tiles", "torvu-impl",
                reflect_doc(" A grid of tile handles."), TORVU_FIELD_NAMED("0", grid))
};

}  // namespace torvu::tilemap

template <>
struct std::hash<torvu::tilemap::TileDefinitionHandle> : torvu::tilemap::TileDefinitionHandleHash {};

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileDefinitionHandle)

}  // namespace torvu
