#pragma once

// A tile-map brush: ready-made arrangements of tiles (pages of handles on a grid) over one tile
// set, and the settings of brush macros, stored in ".tile_map_brush" files.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"

namespace torvu::tilemap {

struct TileMapBrushPage {
  // The tile that stands for the page.
  TileDefinitionHandle icon{0, 0, 0, 0};
  Tiles tiles;

  friend bool operator==(const TileMapBrushPage&, const TileMapBrushPage&) = default;
  // "Icon" and "Tiles".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TileMapBrushPage, "torvu_impl::scene::tilemap::brush::TileMapBrushPage", "torvu-impl")
};

// One instance of a macro, with its own configuration.
struct BrushMacroData {
  Uuid macro_id;
  std::string name;
  std::optional<UntypedResource> settings;

  friend bool operator==(const BrushMacroData&, const BrushMacroData&) = default;
  // "MacroId", "Name" and the optional "Settings".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(
      BrushMacroData, "torvu_impl::scene::tilemap::brush::BrushMacroData", "torvu-impl",
      reflect_doc(" A brush can have zero or more instances of a macro, and each instance has its own "
                  "configuration data."),
      TORVU_FIELD(macro_id).doc(" The UUID of the macro that owns this instance data. This is used to "
                                "identify the macro that knows the type of this data. This same UUID will "
                                "be shared by every data that is an instance of the same macro."),
      TORVU_FIELD(name).doc(" The human-readable name of the instance."),
      TORVU_FIELD(settings).doc(" The configuration of the macro, allowing its behaviour to be "
                                "controlled. The macro is responsible for determining the type of this "
                                "resource and its content. The macro may also choose to have no "
                                "configuration settings."))
};

struct BrushMacroInstanceList {
  std::vector<BrushMacroData> list;

  friend bool operator==(const BrushMacroInstanceList&, const BrushMacroInstanceList&) = default;
  // Region holding "Count" and the entries "0", "1", ...; see TileMapBrush::visit.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      BrushMacroInstanceList, "torvu_impl::scene::tilemap::brush::BrushMacroInstanceList", "torvu-impl",
      reflect_doc(" Collection of additional data that can be stored in a brush for the purposes of tile "
                  "map macros. The meaning of the data is determined by matching the UUID with the UUID "
                  "of some macro or other user, and it is up to the user to determine the type of the "
                  "resource."),
      TORVU_FIELD_NAMED("0", list))
};

class TileMapBrush final : public ResourceDataOf<TileMapBrush> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("23ed39da-cb01-4181-a058-94dc77ecb4b2");
  static constexpr std::string_view kRootName = "TileMapBrush";
  static constexpr std::array<std::string_view, 1> kExtensions{"tile_map_brush"};

  // Must be the tile set of every map the brush edits.
  std::optional<TileSetResource> tile_set;
  TileGridMap<TileMapBrushPage> pages;
  BrushMacroInstanceList macros;
  ChangeFlag change_flag;

  friend bool operator==(const TileMapBrush& a, const TileMapBrush& b) {
    return a.tile_set == b.tile_set && a.pages == b.pages && a.macros == b.macros &&
           a.change_flag == b.change_flag;
  }

  // "TileSet", "Pages" (both required), then "Macros", which never fails reading: broken entries
  // are logged and skipped, a missing or broken list reads as empty. Writing writes every macro
  // instance; one that fails is logged and its error is the visit's result.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(
      TileMapBrush, "torvu_impl::scene::tilemap::brush::TileMapBrush", "torvu-impl",
      reflect_doc(" Tile map brush is a set of tiles arranged in arbitrary shape, that can be used to draw "
                  "on a tile map."),
      TORVU_FIELD(tile_set).doc(" The tile set used by this brush. This must match the tile set of any "
                                "tile map that this brush is used to edit."),
      TORVU_FIELD(macros).doc(" Untyped data stored in this brush for use by some macro."))
};

using TileMapBrushResource = Resource<TileMapBrush>;

}  // namespace torvu::tilemap

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileMapBrush)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::BrushMacroData)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::BrushMacroInstanceList)

}  // namespace torvu
