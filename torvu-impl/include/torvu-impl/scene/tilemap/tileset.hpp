#pragma once

// The tile-set resource: pages of tiles at integer positions (atlas, freeform, transform-set and
// animation pages), collider and property layers, and the lookups every user of a tile set goes
// through. Two lookups (the transform map and the animation cache) are derived from the pages
// when a file is loaded and are not updated by later edits.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-impl/scene/tilemap/property.hpp"
#include "torvu-impl/scene/tilemap/tile_collider.hpp"
#include "torvu-impl/scene/tilemap/tile_source.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu::tilemap {

// The process-wide material of the standard tile shader, without bindings, loaded and embedded
// under 36bf5b66-b4fa-4bca-80eb-33a271d8f825 ("Default Tile Material").
const BuiltInResource<Material>& default_tile_material();

// A single marker for editing tools; nothing here sets or reads it.
struct ChangeFlag {
  bool changed = false;
  friend bool operator==(const ChangeFlag&, const ChangeFlag&) = default;
};

struct TileData {
  // By collider layer UUID.
  EngineMap<Uuid, TileCollider> colliders;
  // The quad's vertex colour.
  Color color{255, 255, 255, 255};
  // By property layer UUID.
  EngineMap<Uuid, TileSetPropertyValue> properties;

  friend bool operator==(const TileData&, const TileData&) = default;

  // "Colliders", "Color" and "Properties", each read leniently.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TileData, "torvu_impl::scene::tilemap::tileset::TileData", "torvu-impl",
      reflect_doc(" Miscellaneous data that is stored with the tile definition."),
      TORVU_FIELD(colliders).doc(" Colliders of the tile."), TORVU_FIELD(color).doc(" Color of the tile."),
      TORVU_FIELD(properties)
          .doc(" A custom set of properties. Properties could be used to assign additional information "
               "for tiles, such surface type (for example, lava, ice, dirt, etc.), physics properties and "
               "so on."))
};

// Pixel corners of a tile in its material's texture; kept apart because a tile may be flipped
// or turned against its material.
struct TileBounds {
  glm::uvec2 left_top_corner{0, 0};
  glm::uvec2 right_top_corner{0, 0};
  glm::uvec2 right_bottom_corner{0, 0};
  glm::uvec2 left_bottom_corner{0, 0};

  friend bool operator==(const TileBounds&, const TileBounds&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TileBounds, "torvu_impl::scene::tilemap::tileset::TileBounds", "torvu-impl",
      reflect_doc(" Specify the pixel coordinates of each corner of a tile within some material. This is "
                  "used in place of a standard `Rect` because tiles can be flipped and rotated and "
                  "otherwise transformed with respect the their source material, so for example the "
                  "left-top corner of the tile may be to the right of the right-top corner in the "
                  "material."),
      TORVU_FIELD(left_top_corner)
          .doc(" The position of the tile's left-top corner within its source material."),
      TORVU_FIELD(right_top_corner)
          .doc(" The position of the tile's right-top corner within its source material."),
      TORVU_FIELD(right_bottom_corner)
          .doc(" The position of the tile's right-bottom corner within its source material."),
      TORVU_FIELD(left_bottom_corner)
          .doc(" The position of the tile's left-bottom corner within its source material."))
};

struct TileMaterialBounds {
  Resource<Material> material;
  TileBounds bounds;

  // A new embedded material of the standard tile shader under a fresh UUID.
  TileMaterialBounds();
  TileMaterialBounds(Resource<Material> m, TileBounds b) : material(std::move(m)), bounds(b) {}

  friend bool operator==(const TileMaterialBounds&, const TileMaterialBounds&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TileMaterialBounds, "torvu_impl::scene::tilemap::tileset::TileMaterialBounds", "torvu-impl",
      reflect_doc(" A tile's material resource and the rect within that material that should be rendered "
                  "as the tile."),
      TORVU_FIELD(material).doc(" Material of the tile."),
      TORVU_FIELD(bounds).doc(" A rectangle that defines pixel coordinates range for the tile within the "
                              "material"))
};

struct TileDefinition {
  TileMaterialBounds material_bounds;
  TileData data;

  friend bool operator==(const TileDefinition&, const TileDefinition&) = default;
  // "MaterialBounds" and "Data", each read leniently.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TileDefinition, "torvu_impl::scene::tilemap::tileset::TileDefinition", "torvu-impl",
      reflect_doc(" Definition of a tile."),
      TORVU_FIELD(material_bounds)
          .doc(" The tile's material resource and the rect within that material that should be rendered "
               "as the tile."),
      TORVU_FIELD(data).doc(" Miscellaneous data that is stored with the tile definition."))
};

// An atlas page: one material carved into tiles of equal size.
struct TileMaterial {
  Resource<Material> material;
  glm::uvec2 tile_size{16, 16};
  TileGridMap<TileData> tiles;

  // An independent copy of the default tile material, tiles of 16 by 16 pixels, no tiles.
  TileMaterial();
  TileMaterial(Resource<Material> m, glm::uvec2 size) : material(std::move(m)), tile_size(size) {}

  friend bool operator==(const TileMaterial&, const TileMaterial&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TileMaterial, "torvu_impl::scene::tilemap::tileset::TileMaterial", "torvu-impl",
      reflect_doc(" A material resource plus the size of each tile, so that the tile set can carve up the "
                  "material into tiles."),
      TORVU_FIELD(material).doc(" The source material."),
      TORVU_FIELD(tile_size).doc(" The size of each tile in pixels."),
      TORVU_FIELD(tiles).doc(" The tile data that goes along with each tile of the material."))
};

// Groups of 2 by 4 cells: the left 2 by 2 the four quarter turns of a tile, the right 2 by 2 the
// same turns flipped horizontally.
struct TransformSetTiles {
  Tiles tiles;

  friend bool operator==(const TransformSetTiles&, const TransformSetTiles&) = default;
  // The grid under "0", read leniently.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      TransformSetTiles, "torvu_impl::scene::tilemap::tileset::TransformSetTiles", "torvu-impl",
      reflect_doc(" The tile data for transform set pages of a [`TileSet`]. Each transform set page "
                  "contains a hash map of [`TileDefinitionHandle`] that are divided into groups of 8, and "
                  "each group is arranged into 2x4, with two rows and four columns. The left 2x2 "
                  "represent four 90-degree rotations of a tile, so any tile within that 2x2 can be "
                  "transformed into any other by rotation. The right 2x2 represents the same rotated "
                  "tile but flipped horizontally, which allows for any combination of 90-degree "
                  "rotations, horizontal flips, and vertical flips by moving around the 2x4 grid."))
};

// Animations are horizontal runs of filled cells, played left to right and repeated.
struct AnimationTiles {
  Tiles tiles;
  f32 frame_rate = 12.0f;

  friend bool operator==(const AnimationTiles&, const AnimationTiles&) = default;
  // "FrameRate" (required), then "Tiles" (read leniently).
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      AnimationTiles, "torvu_impl::scene::tilemap::tileset::AnimationTiles", "torvu-impl",
      reflect_doc(" A page that contains no tile data, but contains handles referencing tiles on other "
                  "pages and specifies how tiles animate over time. Animations proceed from left-to-right, "
                  "with increasing x-coordinate, along continuous rows of tiles, until an empty cell is "
                  "found, and then the animation returns to the start of the sequence and repeats."),
      TORVU_FIELD(frame_rate).doc(" The speed of the animation in frames per second."))
};

class TileSetPageSource {
 public:
#define TORVU_TILE_PAGE_CASE(Case, Type)                           \
  struct Case {                                                    \
    Type value;                                                    \
    Case() : value() {}                                            \
    Case(Type v) : value(std::move(v)) {} /* NOLINT */             \
    friend bool operator==(const Case&, const Case&) = default;    \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value)) \
  }
  TORVU_TILE_PAGE_CASE(Atlas, TileMaterial);
  TORVU_TILE_PAGE_CASE(Freeform, TileGridMap<TileDefinition>);
  TORVU_TILE_PAGE_CASE(Transform, TransformSetTiles);
  TORVU_TILE_PAGE_CASE(Animation, AnimationTiles);
#undef TORVU_TILE_PAGE_CASE
  // The case index is the saved "Id".
  using Value = std::variant<Atlas, Freeform, Transform, Animation>;

  Value value;

  TileSetPageSource() = default;
  template <class Case>
  requires std::is_constructible_v<Value, Case> TileSetPageSource(Case c)
      : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  template <class Case>
  Case* as_mut() {
    return std::get_if<Case>(&value);
  }
  // Whether the page has a tile (atlas data, freeform definition, transform or animation cell).
  bool contains_tile(glm::ivec2 position) const;

  friend bool operator==(const TileSetPageSource&, const TileSetPageSource&) = default;
  // Region holding "Id" and the content under "0"; an unknown id fails with
  // "Unknown ID for type `TileSetPageSource`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(TileSetPageSource, "torvu_impl::scene::tilemap::tileset::TileSetPageSource",
                        "torvu-impl", value,
                        reflect_doc(" This is where tile set pages store their tile data."))
};

struct TileSetPage {
  // Stands for the whole page in `redirect_handle`.
  TileDefinitionHandle icon{0, 0, 0, 0};
  TileSetPageSource source;

  friend bool operator==(const TileSetPage&, const TileSetPage&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TileSetPage, "torvu_impl::scene::tilemap::tileset::TileSetPage", "torvu-impl",
                reflect_doc(" A tile set can contain multiple pages of tiles, and each page may have its own "
                            "independent source of tile data."),
                TORVU_FIELD(icon).doc(" The tile that represents this page in the editor"),
                TORVU_FIELD(source).doc(" The source of the page's data."))
};

// A whole page (standing for its icon tile) or one cell of a page.
struct TileSetLocation {
  glm::ivec2 page{0, 0};
  std::optional<glm::ivec2> tile;

  static TileSetLocation of_page(glm::ivec2 page) { return {page, std::nullopt}; }
  static TileSetLocation of_tile(glm::ivec2 page, glm::ivec2 tile) { return {page, tile}; }
  static TileSetLocation of(TileDefinitionHandle h) { return {glm::ivec2(h.page), glm::ivec2(h.tile)}; }
};

namespace tileset {
// One run of an animation page: its first cell and its number of cells (at least 1).
struct Animation {
  TileDefinitionHandle start;
  i32 length = 1;
  friend bool operator==(const Animation&, const Animation&) = default;
};
// How a run plays: where its frames start in the cache, its page's rate and 1 / its length.
struct AnimationPlay {
  usize first_frame = 0;
  f32 frame_rate = 0.0f;
  f64 inverse_length = 1.0;
  friend bool operator==(const AnimationPlay&, const AnimationPlay&) = default;
};
// One slot of the look-up table over `handle_to_animation`: `run` is kNoRun when it is empty.
struct AnimationSlot {
  static constexpr u32 kNoRun = 0xFFFFFFFFu;
  TileDefinitionHandle handle;
  u32 run = kNoRun;
  i32 offset = 0;
  friend bool operator==(const AnimationSlot&, const AnimationSlot&) = default;
};
}  // namespace tileset

struct AnimationRef {
  usize index = 0;  // in `AnimationCache::animations`
  i32 offset = 0;   // the frame at which the tile stands in that run
  friend bool operator==(const AnimationRef&, const AnimationRef&) = default;
};

struct AnimationCache {
  std::unordered_map<TileDefinitionHandle, AnimationRef, TileDefinitionHandleHash> handle_to_animation;
  std::vector<tileset::Animation> animations;
  // What a frame look-up reads, copied from the pages so that it finds no page and no cell:
  // run a's frame k is `frames[plays[a].first_frame + k]`.
  std::vector<TileDefinitionHandle> frames;
  std::vector<tileset::AnimationPlay> plays;
  // `handle_to_animation` again, open-addressed over a power-of-two count of slots (probed
  // from the hash's top bits), so that a look-up divides by nothing.
  std::vector<tileset::AnimationSlot> slots;
  u32 slot_shift = 64;
  // The slots' layout follows the map's order of visit: equal maps make equal caches.
  friend bool operator==(const AnimationCache& a, const AnimationCache& b) {
    return a.handle_to_animation == b.handle_to_animation && a.animations == b.animations &&
           a.frames == b.frames && a.plays == b.plays;
  }
};

class TileSet final : public ResourceDataOf<TileSet> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("7b7e057b-a41e-4150-ab3b-0ae99f4024f0");
  static constexpr std::string_view kRootName = "TileSet";
  static constexpr std::array<std::string_view, 1> kExtensions{"tileset"};

  // Derived: the animation and frame of each handle named on an animation page.
  AnimationCache animation_map;
  // Derived: for each handle named on a transform-set page, the cell where it stands.
  std::unordered_map<TileDefinitionHandle, TileDefinitionHandle, TileDefinitionHandleHash> transform_map;
  GridMap<TileSetPage> pages;
  std::vector<TileSetColliderLayer> colliders;
  std::vector<TileSetPropertyLayer> properties;
  ChangeFlag change_flag;

  const TileSetPage* page(glm::ivec2 position) const {
    const auto it = pages.find(position);
    return it == pages.end() ? nullptr : &it->second;
  }
  // The tile definition the location finally shows: a page stands for its icon, a transform-set
  // or animation cell for the handle it holds (returned as stored).
  std::optional<TileDefinitionHandle> redirect_handle(const TileSetLocation& location) const;
  // The data of the tile `redirect_handle` finds.
  const TileData* get_tile_data(const TileSetLocation& location) const;
  // The frame to draw in place of `handle` at `time` seconds, when it is part of an animation.
  std::optional<TileDefinitionHandle> get_animated_version(TileDefinitionHandle handle, f32 time) const;
  // The collider layer of that name.
  const TileSetColliderLayer* find_collider_layer(std::string_view name) const;

  void rebuild_transform_map();
  void rebuild_animation_cache();
  // What the loader runs once the file is read.
  void after_load() {
    rebuild_transform_map();
    rebuild_animation_cache();
  }

  // Region "TileSet"-style: "Pages", "Colliders", "Properties".
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(
      TileSet, "torvu_impl::scene::tilemap::tileset::TileSet", "torvu-impl",
      reflect_doc(" A tile set holds the definitions of tiles, so that every tile of one kind in every "
                  "tile map changes at once when its definition changes.\n\n The tile data is divided "
                  "into pages at integer positions, each of its own kind: atlas pages carve one material "
                  "into tiles, freeform pages hold independent tile definitions, transform-set pages "
                  "group rotated and flipped versions of tiles and animation pages play tiles one after "
                  "another.\n\n Collider layers and property layers add data to every tile of the set.\n\n "
                  "A property layer gives each tile a value of one data type under one name; a collider "
                  "layer gives each tile a collider shape."),
      TORVU_FIELD(pages).doc(" The set of pages, organized by position."),
      TORVU_FIELD(colliders).doc(
          " Collider layers, in the order in which the layers should be presented in the editor."),
      TORVU_FIELD(properties)
          .doc(" Property types in the order in which the layers should be presented in the editor."))
};

using TileSetResource = Resource<TileSet>;

}  // namespace torvu::tilemap

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSet)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::AnimationTiles)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileBounds)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileData)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileDefinition)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileGridMap<tilemap::TileData>)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileGridMap<tilemap::TileDefinition>)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileMaterial)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileMaterialBounds)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetPage)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetPageSource)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TransformSetTiles)

}  // namespace torvu
