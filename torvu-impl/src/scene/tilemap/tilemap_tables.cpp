// The reflection tables of the tile map resources, built here once (see scene/node_tables.cpp).
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/data.hpp"
#include "torvu-impl/scene/tilemap/tile_collider.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"

namespace torvu {

TORVU_REFLECT_TABLE_HOME(tilemap::CustomTileCollider)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMapData)
TORVU_REFLECT_TABLE_HOME(tilemap::TileMapBrush)
TORVU_REFLECT_TABLE_HOME(tilemap::TileSet)

}  // namespace torvu
