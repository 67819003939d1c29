#pragma once

// The loaders of the tile-map resources stored in files of their own.
#include <expected>

#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

// A file holding one `T` under its root region; file and visit errors are the load error.
template <class T>
struct RootRegionFile {
  using Data = T;
  static constexpr auto kExtensions = T::kExtensions;
  static T make() { return T(); }
  static VisitResult read(T& data, Visitor& visitor) { return data.visit(T::kRootName, visitor); }
  static LoadError io_error(io::FileError error) {
    return LoadError::from(VisitError::file_load(std::move(error)));
  }
  static LoadError visit_error(VisitError error) { return LoadError::from(std::move(error)); }
};

// "tileset" files (any letter case) under the root region "TileSet"; the tile set's derived
// lookups are rebuilt once it is read.
struct TileSetFile : RootRegionFile<TileSet> {
  static std::expected<void, LoadError> fix_up(TileSet& set) {
    set.after_load();
    return {};
  }
};
using TileSetLoader = ObjectTreeLoader<TileSetFile>;

// "tile_map_brush" files (any letter case) under the root region "TileMapBrush".
using TileMapBrushLoader = ObjectTreeLoader<RootRegionFile<TileMapBrush>>;

}  // namespace torvu::tilemap
