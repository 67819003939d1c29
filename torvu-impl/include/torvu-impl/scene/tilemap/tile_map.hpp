#pragma once

// The tile-map node: a 2D grid of tiles in the node's z = 0 plane, its content in a
// `TileMapData` resource and its look in a `TileSet`. Grid x runs along the node's negative
// local X axis, grid y along positive Y; each tile is one unit square. Tiles that cannot be
// resolved are drawn as hot-pink quads.
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/collision_source.hpp"
#include "torvu-impl/scene/tilemap/data.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"

namespace torvu {
class Graph;
}

namespace torvu::tilemap {

class TileMapRenderContext;

// Extra drawing around a tile map's own tiles: an effect may draw tiles or hide positions.
class TileMapEffect {
 public:
  virtual ~TileMapEffect() = default;
  virtual std::string debug() const = 0;
  virtual void render_effect(TileMapRenderContext& context) = 0;
};

// An effect shared between tile maps, locked (10 s, "lock timeout") while it runs.
struct TileMapEffectCell {
  explicit TileMapEffectCell(std::unique_ptr<TileMapEffect> e) : effect(std::move(e)) {}
  std::timed_mutex mutex;
  std::unique_ptr<TileMapEffect> effect;
};
using SharedTileMapEffect = std::shared_ptr<TileMapEffectCell>;

using GridSet = std::unordered_set<glm::ivec2, GridHash>;

// Positions rendering skips, refilled by the effects of every pass. A copy starts empty.
struct HiddenTiles {
  mutable std::timed_mutex mutex;
  GridSet positions;

  HiddenTiles() = default;
  HiddenTiles(const HiddenTiles&) {}
  HiddenTiles& operator=(const HiddenTiles&) { return *this; }
};

// 24 bytes: position, texture coordinate (texels for material tiles), colour.
struct TileVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  std::array<u8, 4> color{};

  static std::span<const VertexAttributeDescriptor> layout();
};
static_assert(sizeof(TileVertex) == 24);

inline constexpr Color kMissingTileColor{255, 105, 180, 255};

class TileMap final : public NodeOf<TileMap>, public dim2::TileMapCollisionSource {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("aa9a3385-a4af-4faf-a69a-8d3af1a3aa67");

  Base base;
  InheritableVariable<std::optional<TileSetResource>> tile_set{std::nullopt};
  InheritableVariable<std::optional<TileMapDataResource>> tiles{std::nullopt};
  // The size of one tile for the 2D collider shape; drawing uses unit tiles.
  InheritableVariable<glm::vec2> tile_scale{glm::vec2(1.0f, 1.0f)};
  InheritableVariable<std::optional<TileMapBrushResource>> active_brush{std::nullopt};
  HiddenTiles hidden_tiles;
  std::vector<SharedTileMapEffect> before_effects;
  std::vector<SharedTileMapEffect> after_effects;

  // "Tile Map", a new embedded empty tile data resource, no tile set, no brush, unit tiles.
  TileMap();

  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  glm::vec2 collider_tile_scale() const override { return tile_scale.get(); }
  bool append_layer_triangles(std::string_view layer_name, const glm::mat4& grid_to_shape,
                              std::vector<glm::vec2>& vertices,
                              std::vector<std::array<u32, 3>>& triangles) const override;

  // Group "2D", the variant "Tile Map".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Version" (0), "Base", "TileSet", "TileScale", "ActiveBrush", "Tiles".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  std::string debug(bool alternate = false) const;

 private:
  // The frustum test of the node's world box, deciding from tiles in `visible` (the grid
  // rectangle the frustum sees) where it can.
  bool is_seen_by(const Frustum& frustum, const std::optional<TileRect>& visible) const;

 public:
  TORVU_REFLECT(
      TileMap, "torvu_impl::scene::tilemap::TileMap", "torvu-impl",
      reflect_doc(" Tile map is a 2D \"image\", made out of a small blocks called tiles. Tile maps used in "
                  "2D games to build game worlds quickly and easily. Each tile is a "
                  "[`TileDefinitionHandle`] naming a page of the tile set and a tile within that page, "
                  "rendered from the tile set, and the drawing can be changed by [`TileMapEffect`] "
                  "objects."),
      reflect_derived<Node>(), TORVU_FIELD(base),
      TORVU_FIELD(tile_set).doc(" The source of rendering data for tiles in this tile map."),
      TORVU_FIELD(tile_scale), TORVU_FIELD(active_brush))
};

// What one tile map's drawing for one observer and pass works with; effects draw through it.
// The last answers of a lookup for a few tile handles: eight sets of two, the newer first.
template <class V>
class TileHandleMemo {
 public:
  template <class Make>
  const V& get(TileDefinitionHandle handle, Make&& make) {
    // The hash's top bits: its low bits follow the low bits of the tile's y alone.
    Entry* set = &entries_[(static_cast<u64>(TileDefinitionHandleHash{}(handle)) >> 61) * 2];
    if (set[0].filled && set[0].handle == handle) return set[0].value;
    if (set[1].filled && set[1].handle == handle) return set[1].value;
    set[1] = std::move(set[0]);
    set[0] = Entry{handle, true, make()};
    return set[0].value;
  }

 private:
  struct Entry {
    TileDefinitionHandle handle = TileDefinitionHandle::empty();
    bool filled = false;
    V value{};
  };
  std::array<Entry, 16> entries_{};
};

class TileMapRenderContext {
 public:
  TileMapRenderContext(RenderCollectContext& context, GridSet& hidden, Handle<Node> node,
                       const TileSet* tile_set, const glm::mat4& transform,
                       std::optional<TileRect> visible_bounds, u64 sort_index)
      : context_(&context),
        hidden_(&hidden),
        node_(node),
        tile_set_(tile_set),
        transform_(transform),
        visible_bounds_(visible_bounds),
        sort_index_(sort_index),
        affine_(transform[0][3] == 0.0f && transform[1][3] == 0.0f && transform[2][3] == 0.0f &&
                transform[3][3] == 1.0f),
        origin_(transform[2] * 0.0f + transform[3]) {}
  // The quad's fill keeps `this`.
  TileMapRenderContext(const TileMapRenderContext&) = delete;
  TileMapRenderContext& operator=(const TileMapRenderContext&) = delete;

  RenderCollectContext& render_context() const { return *context_; }
  // Positions not to draw; effects may add to them before the tiles are drawn.
  GridSet& hidden_tiles() const { return *hidden_; }
  // None when the node's tile set is absent, not loaded or not a tile set.
  const TileSet* tile_set() const { return tile_set_; }
  // The node's global transform with its local X axis reversed: grid space to world.
  const glm::mat4& transform() const { return transform_; }
  const std::optional<TileRect>& visible_bounds() const { return visible_bounds_; }
  Handle<Node> node_handle() const { return node_; }

  // Draws one tile at a grid position (see the node's notes on missing tiles).
  void draw_tile(glm::ivec2 position, TileDefinitionHandle handle);
  // One quad of `material` showing the texel rectangle `bounds`, tinted by `color`.
  void push_material_tile(glm::ivec2 position, const UntypedResource& material, const TileBounds& bounds,
                          Color color);
  // One quad of the standard 2D material in `color`.
  void push_color_tile(glm::ivec2 position, Color color);

 private:
  // What a handle draws. Within one pass it depends on the handle alone, and maps repeat few
  // tiles, so the last answers are kept by handle.
  friend class TileMap;
  struct ResolvedTile {
    enum class Kind : u8 { Nothing, Missing, Material };
    Kind kind = Kind::Nothing;
    const UntypedResource* material = nullptr;
    // A material quad's texture coordinates, corner by corner as `push_material_tile` lays
    // them out, and its colour.
    std::array<glm::vec2, 4> texels{};
    std::array<u8, 4> color{};
  };
  ResolvedTile resolve(TileDefinitionHandle handle) const;
  // What the node's own tile of stored handle `stored` draws: its frame at this pass's time
  // (from `tile_set`, when there is one), resolved.
  ResolvedTile resolve_shown(TileDefinitionHandle stored, const TileSet* tile_set, f32 time) const;
  void draw_resolved(glm::ivec2 position, const ResolvedTile& tile);
  // Fills `quad_` from the tile's corners, corner k of the quad at corners[order[k]], and sends
  // it to the storage.
  void push_quad(glm::ivec2 position, const UntypedResource& material, const std::array<glm::vec2, 4>& texels,
                 std::array<u8, 4> color, std::array<u8, 4> order);
  glm::vec3 corner(i64 x, i64 y) const;
  // The positions of `quad_` for the tile at (x, y): of the corners (x + 1, y + 1), (x, y + 1),
  // (x, y) and (x + 1, y), vertex k takes corner order[k].
  void place_quad(i64 x, i64 y, std::array<u8, 4> order);

  RenderCollectContext* context_;
  GridSet* hidden_;
  Handle<Node> node_;
  const TileSet* tile_set_;
  glm::mat4 transform_;
  std::optional<TileRect> visible_bounds_;
  u64 sort_index_;
  // A transform whose last row is (0, 0, 0, 1) needs neither the z column nor the division.
  bool affine_;
  glm::vec4 origin_;
  TileHandleMemo<ResolvedTile> resolved_;
  // The quad being pushed, and the storage's fill of it: made once, not once a tile.
  std::array<TileVertex, 4> quad_{};
  std::function<void(VertexBuffer&, TriangleBuffer&)> fill_quad_;
};

// The grid rectangle a frustum sees of a map plane (through `plane_point` with `plane_normal`),
// in the grid space of `grid_to_world`; none when an edge from a near to a far corner of the
// frustum does not cross the plane.
std::optional<TileRect> visible_tile_bounds(const Frustum& frustum, const glm::vec3& plane_point,
                                            const glm::vec3& plane_normal, const glm::mat4& grid_to_world);

}  // namespace torvu::tilemap

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileMap)

}  // namespace torvu
