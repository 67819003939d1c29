/*
 * Builds tile handles from 32-bit page and tile coordinates, prints and visits them, and hands the
 * visit of a tile grid on to visit_grid_map.
 */
#include "torvu-impl/scene/tilemap/tile_source.hpp"

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"

namespace torvu::tilemap {

// One coordinate outside the i16 range refuses the whole handle: a page x of 40000, above 32767,
// gives nullopt instead of a wrapped value.
std::optional<TileDefinitionHandle> TileDefinitionHandle::try_new(glm::ivec2 page, glm::ivec2 tile) {
  if (!fits_i16(page.x) || !fits_i16(page.y) || !fits_i16(tile.x) || !fits_i16(tile.y)) return std::nullopt;
  return TileDefinitionHandle(glm::i16vec2(page), glm::i16vec2(tile));
}

std::string TileDefinitionHandle::debug(bool) const {
  return fmt::format("TileDefinitionHandle({},{};{},{})", page.x, page.y, tile.x, tile.y);
}

VisitResult TileDefinitionHandle::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Page", page, visitor));
  return torvu::visit("Tile", tile, visitor);
}

template <class V>
VisitResult TileGridMap<V>::visit(std::string_view name, Visitor& visitor) {
  return visit_grid_map(name, map, visitor);
}

// The template body lives in this source file, so another value type needs its own line here to
// link.
template struct TileGridMap<TileDefinitionHandle>;
template struct TileGridMap<TileData>;
template struct TileGridMap<TileDefinition>;
template struct TileGridMap<TileMapBrushPage>;

}  // namespace torvu::tilemap
