#pragma once

// The loaders of the tile-map resources stored in files of their own.
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

// "tileset" files (any letter case) under the root region "TileSet"; the tile set's derived
// lookups are rebuilt once it is read.
class TileSetLoader final : public ObjectTreeLoader<TileSet> {
 public:
  using ObjectTreeLoader::ObjectTreeLoader;
};

// "tile_map_brush" files (any letter case) under the root region "TileMapBrush".
class TileMapBrushLoader final : public ObjectTreeLoader<TileMapBrush> {
 public:
  using ObjectTreeLoader::ObjectTreeLoader;
};

}  // namespace torvu::tilemap
