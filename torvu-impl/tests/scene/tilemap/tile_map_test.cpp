/*
 * Tests tile-map nodes as scene objects (bounds, defaults, cloning, saving) and as sources of
 * render data. A drawing test moves a map into a graph through Placed, which runs one update, then
 * hands a Frame to draw and inspects the quads its recording storage kept. Those quads are matched
 * to cells by vertex position, since grid x grows toward negative local X. Most drawing tests
 * share the pages of drawing_tile_set, and a tile that cannot be resolved to a picture is
 * recognised by its pink colour.
 */
#include "torvu-impl/scene/tilemap/tile_map.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/built_in_material.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu::tilemap::tile_map_test {
namespace {

using testing::RecordingBundleStorage;

// The four numbers are page x, page y, tile x and tile y, so this names tile (2, -1) of page (0,
// 0), the tinted one.
const TileDefinitionHandle kAtlasTile{0, 0, 2, -1};
// Page (0, 0) exists but holds nothing at (7, -7), so this handle draws no quad at all. A page
// that does not exist, as in kMissingPage, gives a pink quad instead.
const TileDefinitionHandle kEmptyCell{0, 0, 7, -7};
const TileDefinitionHandle kMissingPage{5, 5, 0, 0};
const TileDefinitionHandle kAtlasOrigin{0, 0, 0, 0};
constexpr std::array<u8, 4> kPink{255, 105, 180, 255};

// An atlas page of 16 by 16 texel tiles at (0, 0) with tiles (2, -1), (0, -3) and (0, 0); tile
// (2, -1) is tinted; a freeform tile at page (1, 0); an animation page at (2, 0) playing
// (2, -1) then (0, -3).
TileSet drawing_tile_set() {
  TileSet set;
  TileMaterial atlas;
  TileData tinted;
  tinted.color = Color{10, 20, 30, 40};
  atlas.tiles.insert({2, -1}, tinted);
  atlas.tiles.insert({0, -3}, TileData{});
  atlas.tiles.insert({0, 0}, TileData{});
  set.pages[{0, 0}] = TileSetPage{kAtlasTile, TileSetPageSource::Atlas{std::move(atlas)}};
  TileGridMap<TileDefinition> freeform;
  TileDefinition definition;
  // Four different corners let a test see which stored corner reaches which vertex: vertex 0 is
  // expected to carry (0, 0) and vertex 1 (4, 0).
  definition.material_bounds.bounds = TileBounds{{4, 0}, {0, 0}, {0, 4}, {4, 4}};
  freeform.insert({0, 0}, definition);
  set.pages[{1, 0}] = TileSetPage{{1, 0, 0, 0}, TileSetPageSource::Freeform{std::move(freeform)}};
  AnimationTiles animation;
  animation.tiles.insert({0, 0}, kAtlasTile);
  animation.tiles.insert({1, 0}, TileDefinitionHandle{0, 0, 0, -3});
  // At one frame a second the two-cell run shows (2, -1) from time 0 and (0, -3) from time 1, so
  // tests can pass whole seconds.
  animation.frame_rate = 1.0f;
  set.pages[{2, 0}] = TileSetPage{{2, 0, 0, 0}, TileSetPageSource::Animation{std::move(animation)}};
  // Comes after the last page is stored, because the derived lookups are made from the pages
  // present at this moment.
  set.after_load();
  return set;
}

// The input of one collect call together with its output: the storage gathers quads, so a Frame
// used for two draws would return the quads of both.
struct Frame {
  RecordingBundleStorage storage;
  DynamicSurfaceCache cache;
  ObserverView observer;
  RenderCollectContext context;

  // Points into itself: never copied or moved.
  Frame(const Frame&) = delete;
  // The defaults give no frustum, the forward pass and time 0, which shows animations at their
  // first frame.
  explicit Frame(std::optional<Frustum> frustum = std::nullopt, std::string_view pass = "Forward",
                 f32 time = 0.0f) {
    context.frustum = frustum;
    // The context only borrows these members, so it must not outlive the Frame. Deleting the copy
    // constructor also keeps the compiler from making a move constructor, and so the addresses
    // stay right.
    context.storage = &storage;
    context.dynamic_surface_cache = &cache;
    context.observer = &observer;
    context.render_pass_name = pass;
    context.elapsed_time = time;
  }
};

// The map's own graph with the map in it, global transforms computed.
struct Placed {
  Graph graph;
  Handle<Node> handle;

  explicit Placed(TileMap map, const glm::mat4& local = glm::mat4(1.0f)) {
    (void)local;
    handle = graph.add_node(Node(std::move(map)));
    graph.update(glm::vec2(1.0f), 0.0f, GraphUpdateSwitches{});
  }
  // The constructor moved the map into the graph, so tests must change it through this reference.
  // The cast finds a TileMap because the handle names the node added from one.
  TileMap& map() { return *graph.node_mut(handle).cast<TileMap>(); }
};

// The grid x of a quad: its vertices lie between local X -(x + 1) and -x.
i32 grid_x(const RecordingBundleStorage::Quad& q) {
  // Starts at the lowest float so that the first vertex replaces it, whatever its sign.
  f32 right = -std::numeric_limits<f32>::max();
  for (const TileVertex& v : q.vertices) right = std::max(right, v.position.x);
  // The right edge lies at -x, so negating it gives the column: a quad from -4 to -3 has its right
  // edge at -3 and is grid x 3. The cast drops fractions, so this suits unscaled tiles, whose
  // edges are whole numbers.
  return static_cast<i32>(-right);
}

// The pointers lead into the given vector, which must outlive the map and stay unchanged. Two
// quads in one column would leave only the later one, so this is for maps with a single row of
// tiles.
std::map<i32, const RecordingBundleStorage::Quad*> by_grid_x(
    const std::vector<RecordingBundleStorage::Quad>& quads) {
  std::map<i32, const RecordingBundleStorage::Quad*> out;
  for (const auto& q : quads) out[grid_x(q)] = &q;
  return out;
}

// The quads are returned by copy, as the frame is often a temporary that ends with the calling
// expression. The rvalue reference moves nothing: a caller's std::move only lets a named Frame
// bind here.
std::vector<RecordingBundleStorage::Quad> draw(TileMap& map, Frame&& frame = Frame()) {
  (void)map.collect_render_data(frame.context);
  return frame.storage.quads;
}

TEST(TileMapNode, BoundingBoxesCoverTheTilesAlongNegativeX) {
  const TileSetResource set = TileSetResource::new_embedded(TileSet{});
  struct Case {
    std::vector<glm::ivec2> tiles;
    AxisAlignedBoundingBox expected;
  };
  // Tile (x, y) covers local X from -(x + 1) to -x and Y from y to y + 1. For (0, 0) and (2, -1)
  // the union runs from X -3 to 0 and from Y -1 to 1; without tiles the box is the default one.
  const Case cases[] = {
      {{}, AxisAlignedBoundingBox()},
      {{{0, 0}, {2, -1}}, AxisAlignedBoundingBox::from_min_max({-3, -1, 0}, {0, 1, 0})},
      {{{5, 5}}, AxisAlignedBoundingBox::from_min_max({-6, 5, 0}, {-5, 6, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::tile_map_with(set, c.tiles).local_bounding_box(), c.expected);
  }
  TileMap unloaded;
  // Bounds may be asked for while the tile data is still pending. That must give the same default
  // box as having no data resource, not a failure.
  unloaded.tiles.replace_and_mark(
      TileMapDataResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External)));
  EXPECT_EQ(unloaded.local_bounding_box(), AxisAlignedBoundingBox());
  unloaded.tiles.replace_and_mark(std::nullopt);
  EXPECT_EQ(unloaded.local_bounding_box(), AxisAlignedBoundingBox());
}

TEST(TileMapNode, ANewMapIsNamedHasEmptyDataAndAsksForATileSet) {
  const TileMap map;
  EXPECT_EQ(map.base.name_str(), "Tile Map");
  // An ASSERT, because the following lines dereference the optional.
  ASSERT_TRUE(map.tiles.get());
  EXPECT_TRUE(map.tiles.get()->is_ok());
  EXPECT_EQ(map.tiles.get()->kind(), ResourceKind::Embedded);
  EXPECT_FALSE(map.tile_set.get());
  EXPECT_EQ(map.tile_scale.get(), glm::vec2(1.0f, 1.0f));
  // Each of these variables starts out flagged as modified, including the tile set, which has no
  // value yet.
  for (const VariableFlags flags :
       {map.tile_set.flags(), map.tiles.flags(), map.tile_scale.flags(), map.active_brush.flags()}) {
    EXPECT_TRUE(flags.contains(VariableFlags::MODIFIED));
  }
  const Scene scene = Scene::make_new();
  // A missing tile set is a validation error for the user to read, yet such a map still draws,
  // with its tiles in pink.
  EXPECT_EQ(map.validate(scene).error(),
            "Tile set resource is not set. Tile map will not be rendered correctly!");
  EXPECT_EQ(map.id(), uuid_literal("aa9a3385-a4af-4faf-a69a-8d3af1a3aa67"));

  const auto constructor = TileMap::constructor();
  EXPECT_EQ(constructor.group, "2D");
  ASSERT_EQ(constructor.variants.size(), 1u);
  EXPECT_EQ(constructor.variants[0].name, "Tile Map");
}

TEST(TileMapNode, ClonesShareTheirResources) {
  TileMap map = testing::tile_map_with(TileSetResource::new_embedded(TileSet{}), {{1, 1}});
  // Gives the source a hidden position so that its absence from the clone means something: hidden
  // positions belong to one node and are not carried over.
  map.hidden_tiles.positions.insert({1, 1});
  const std::unique_ptr<NodeTrait> copy = map.clone_object();
  auto& cloned = static_cast<TileMap&>(*copy);
  EXPECT_EQ(cloned.tiles.get(), map.tiles.get());
  EXPECT_EQ(cloned.tile_set.get(), map.tile_set.get());
  EXPECT_TRUE(cloned.hidden_tiles.positions.empty());
  // Equal handles alone would not show sharing in use, so a tile is written through the original
  // and read through the clone.
  map.tiles.get()->data_ref()->set({4, 4}, kAtlasTile);
  EXPECT_EQ(cloned.tiles.get()->data_ref()->get({4, 4}), kAtlasTile);
  // Only the node's own type answers component queries.
  EXPECT_NE(ComponentProvider<Node>::query_component_ref<TileMap>(Node(std::move(map))), nullptr);
}

TEST(TileMapNode, VersionZeroIsWrittenAndOthersRefused) {
  TileMap map = testing::tile_map_with(TileSetResource::new_embedded(TileSet{}), {{3, 3}});
  // Differs from the default scale of (1, 1), so a reader that skipped the field would be noticed.
  map.tile_scale.replace_and_mark({2.0f, 3.0f});
  Visitor writer;
  ASSERT_TRUE(map.visit("Node", writer));
  const VisitorNode* region = test_util::find_node(writer, {"Node"});
  ASSERT_NE(region, nullptr);
  // The version is the only plain field directly in the node's region.
  EXPECT_EQ(test_util::field_layout(*region), "Version:U8");
  const ResourceManager manager = testing::tile_resource_manager();
  // The tile data and tile set are embedded in the saved node, and the manager on the blackboard
  // supplies the constructors that rebuild them.
  Visitor reader = testing::with_manager(test_util::reread(writer), manager);
  TileMap back;
  ASSERT_TRUE(back.visit("Node", reader)) << test_util::error_text(back.visit("Node", reader));
  EXPECT_EQ(back.tile_scale.get(), glm::vec2(2.0f, 3.0f));
  ASSERT_TRUE(back.tiles.get() && back.tiles.get()->is_ok());
  EXPECT_EQ(back.tiles.get()->data_ref()->get({3, 3}), testing::kWallTile);

  std::string text = writer.save_ascii_to_string();
  const usize at = text.find("Version<u8:0>");
  ASSERT_NE(at, std::string::npos) << text;
  // Both strings are 13 characters long, so only the digit changes. The search takes the first
  // version in the text, and everything else stays valid, which leaves the version as the sole
  // reason to refuse.
  text.replace(at, 13, "Version<u8:1>");
  Visitor newer = testing::with_manager(test_util::read_text(text), manager);
  TileMap refused;
  EXPECT_EQ(test_util::error_text(refused.visit("Node", newer)), "user defined error: Unknown version");
}

TEST(TileMapRendering, QuadsFollowTheTileSet) {
  const TileSetResource set = TileSetResource::new_embedded(drawing_tile_set());
  Placed placed(testing::tile_map_with(set, {}));
  TileMapData& data = placed.map().tiles.get()->data_ref().get_mut();
  data.set({0, 0}, kAtlasTile);
  data.set({1, 0}, kEmptyCell);
  data.set({2, 0}, kMissingPage);
  data.set({3, 0}, kAtlasOrigin);
  data.set({4, 0}, {1, 0, 0, 0});
  const std::vector<RecordingBundleStorage::Quad> quads = draw(placed.map());
  ASSERT_EQ(quads.size(), 4u) << "the empty cell of an existing page draws nothing";
  const auto by_x = by_grid_x(quads);

  // Tile x = 0 spans local X -1 to 0; its corners come from texels (32, 0)-(48, 16).
  const auto& atlas = *by_x.at(0);
  // One attribute each for position, texture coordinate and colour.
  EXPECT_EQ(atlas.layout_size, 3u);
  EXPECT_EQ(atlas.path, RenderPath::Forward);
  EXPECT_EQ(atlas.node, placed.handle);
  EXPECT_EQ(atlas.vertices[0].position, glm::vec3(-1, 1, 0));
  // With 16-texel tiles, tile x = 2 spans texels 32 to 48, and row -1 spans 0 to 16, rows counting
  // downward from -1. The vertex at the smaller local X gets the larger texel x, as local X runs
  // against grid x.
  EXPECT_EQ(atlas.vertices[0].tex_coord, glm::vec2(48, 0));
  EXPECT_EQ(atlas.vertices[1].tex_coord, glm::vec2(32, 0));
  EXPECT_EQ(atlas.vertices[2].tex_coord, glm::vec2(32, 16));
  EXPECT_EQ(atlas.vertices[3].tex_coord, glm::vec2(48, 16));
  EXPECT_EQ(atlas.vertices[0].color, (std::array<u8, 4>{10, 20, 30, 40}));
  // The two triangles share the diagonal from vertex 0 to vertex 2.
  EXPECT_EQ(atlas.triangles, (std::vector<TriangleDefinition>{{{0, 1, 2}}, {{2, 3, 0}}}));
  EXPECT_NE(atlas.material, standard_2d_material().resource.untyped);

  // A missing page and the atlas origin (outside the atlas quadrant) are hot pink.
  for (const i32 x : {2, 3}) {
    const auto& pink = *by_x.at(x);
    EXPECT_EQ(pink.material, standard_2d_material().resource.untyped);
    EXPECT_EQ(pink.vertices[0].color, kPink);
    EXPECT_EQ(pink.vertices[0].tex_coord, glm::vec2(0.0f));
  }
  // The freeform tile keeps its corners as stored.
  const auto& freeform = *by_x.at(4);
  EXPECT_EQ(freeform.vertices[0].tex_coord, glm::vec2(0, 0));
  EXPECT_EQ(freeform.vertices[1].tex_coord, glm::vec2(4, 0));
}

TEST(TileMapRendering, ManyDistinctHandlesInOnePassEachDrawTheirOwnTile) {
  // More handles than a pass keeps answers for, interleaved so that they keep displacing each
  // other: 40 tinted atlas tiles, a missing page and an animated cell.
  TileSet set = drawing_tile_set();
  TileMaterial wide;
  for (i16 x = 0; x < 40; ++x) {
    TileData data;
    // The red channel carries the tile's x, so a quad's colour tells which tile it was drawn from.
    data.color = Color{static_cast<u8>(x), 7, 9, 255};
    wide.tiles.insert({x, -1}, data);
  }
  set.pages[{4, 0}] = TileSetPage{{4, 0, 0, -1}, TileSetPageSource::Atlas{std::move(wide)}};
  set.after_load();
  Placed placed(testing::tile_map_with(TileSetResource::new_embedded(std::move(set)), {}));
  TileMapData& data = placed.map().tiles.get()->data_ref().get_mut();
  for (i32 x = 0; x < 126; ++x) {
    // Since 17 and 42 share no factor, 42 neighbouring cells visit each k once: 0, 17, 34, 9 and
    // so on. The 126 cells make three such rounds, so every handle returns after 41 others.
    const i32 k = (x * 17) % 42;
    data.set({x, 0}, k < 40 ? TileDefinitionHandle{4, 0, static_cast<i16>(k), -1}
                            : (k == 40 ? kMissingPage : TileDefinitionHandle{2, 0, 1, 0}));
  }
  const auto quads = draw(placed.map());
  ASSERT_EQ(quads.size(), 126u);
  for (const auto& [x, quad] : by_grid_x(quads)) {
    const i32 k = (x * 17) % 42;
    if (k < 40) {
      EXPECT_EQ(quad->vertices[0].color, (std::array<u8, 4>{static_cast<u8>(k), 7, 9, 255})) << x;
    } else if (k == 40) {
      EXPECT_EQ(quad->vertices[0].color, kPink) << x;
    } else {
      // Rows -1, -2 and -3 start at texel y 0, 16 and 32.
      EXPECT_EQ(quad->vertices[1].tex_coord, glm::vec2(0, 32)) << "the animation's frame (0, -3) at " << x;
    }
  }
}

TEST(TileMapRendering, WithoutATileSetEveryTileIsPinkAndShadowsGetNothing) {
  TileMap map = testing::tile_map_with(TileSetResource::new_embedded(TileSet{}), {{0, 0}, {1, 1}});
  // The helper needs a set to build the map, so it is taken away afterwards.
  map.tile_set.replace_and_mark(std::nullopt);
  Placed placed(std::move(map));
  const auto quads = draw(placed.map());
  ASSERT_EQ(quads.size(), 2u);
  for (const auto& q : quads) EXPECT_EQ(q.vertices[0].color, kPink);
  // A shadow pass gets no quads, not even the pink ones.
  EXPECT_TRUE(draw(placed.map(), Frame(std::nullopt, "DirectionalShadow")).empty());
  EXPECT_TRUE(draw(placed.map(), Frame(std::nullopt, "SpotShadow")).empty());
}

TEST(TileMapRendering, AnimatedTilesPickTheirFrameAndCounterfeitAtlasSizesArePink) {
  TileSet set = drawing_tile_set();
  // Fault: 0x10000000 × 32 wraps a u32 into a plausible rectangle.
  set.pages[{3, 0}] = TileSetPage{
      {3, 0, 0, -1},
      TileSetPageSource::Atlas{TileMaterial(default_tile_material().resource, {0x10000000u, 16u})}};
  // Here 2^28 × 32 is 2^33, which wraps to 0, and the right edge at 33 wraps to 2^28. Row -1 is a
  // valid atlas row, so only the size can make this tile pink.
  std::get<TileSetPageSource::Atlas>(set.pages[{3, 0}].source.value).value.tiles.insert({32, -1}, TileData{});
  Placed placed(testing::tile_map_with(TileSetResource::new_embedded(std::move(set)), {}));
  TileMapData& data = placed.map().tiles.get()->data_ref().get_mut();
  data.set({0, 0}, kAtlasTile);  // frame 0 of the animation
  data.set({1, 0}, {3, 0, 32, -1});
  // Time 1 at rate 1 is frame 1, and the cell's tile sits at offset 0 of the run, so it shows the
  // run's second tile.
  const auto at_one_second = draw(placed.map(), Frame(std::nullopt, "Forward", 1.0f));
  ASSERT_EQ(at_one_second.size(), 2u);
  const auto by_x = by_grid_x(at_one_second);
  // Frame 1 shows (0, -3): texels from (0, 32).
  EXPECT_EQ(by_x.at(0)->vertices[1].tex_coord, glm::vec2(0, 32));
  EXPECT_EQ(by_x.at(1)->vertices[0].color, kPink);
}

TEST(TileMapRendering, HiddenPositionsAndEffectsShapeTheDrawing) {
  struct Hider final : TileMapEffect {
    std::string debug() const override { return "Hider"; }
    void render_effect(TileMapRenderContext& context) override {
      // The map's own tile at (0, 0) is skipped because of this entry. The tile drawn next by the
      // effect names a missing page, so it still yields a quad.
      context.hidden_tiles().insert({0, 0});
      context.draw_tile({9, 9}, TileDefinitionHandle{5, 5, 5, 5});
    }
  };
  Placed placed(testing::tile_map_with(TileSetResource::new_embedded(drawing_tile_set()), {{0, 0}, {1, 0}},
                                       kAtlasTile));
  // Effects in this list run before the map's tiles are walked, so a position hidden here is
  // already missing from the same drawing.
  placed.map().before_effects.push_back(std::make_shared<TileMapEffectCell>(std::make_unique<Hider>()));
  const auto quads = draw(placed.map());
  ASSERT_EQ(quads.size(), 2u) << "(1, 0) and the effect's own tile";
  EXPECT_EQ(placed.map().hidden_tiles.positions, (GridSet{{0, 0}}));
  EXPECT_NE(placed.map().debug().find("before_effects: [Hider]"), std::string::npos) << placed.map().debug();
}

TEST(TileMapRendering, TheFrustumBoundsTheWalkUnlessItRunsAlongThePlane) {
  Placed placed(testing::tile_map_with(TileSetResource::new_embedded(drawing_tile_set()), {}));
  TileMapData& data = placed.map().tiles.get()->data_ref().get_mut();
  for (i32 x = -40; x < 40; ++x) data.set({x, 0}, kAtlasTile);
  data.set({3, 0}, kAtlasTile);

  // Looking straight at the map from +Z: only the tiles around the centre are drawn.
  const glm::mat4 view =
      glm::lookAt(glm::vec3(-3.5f, 0.5f, 5.0f), glm::vec3(-3.5f, 0.5f, 0.0f), glm::vec3(0, 1, 0));
  // Half of 30 degrees at distance 5 reaches 5 × tan 15°, about 1.34. The view thus covers local X
  // from about -4.84 to -2.16, which is grid x 2 to 4, and the limit of 10 below leaves room for
  // rounding outward.
  const glm::mat4 projection = glm::perspective(glm::radians(30.0f), 1.0f, 0.1f, 20.0f);
  Frame straight(Frustum::from_view_projection_matrix(projection * view));
  straight.observer.view_projection_matrix = projection * view;
  const auto near_quads = draw(placed.map(), std::move(straight));
  ASSERT_FALSE(near_quads.empty());
  EXPECT_LT(near_quads.size(), 10u);
  bool found_three = false;
  for (const auto& q : near_quads) {
    // Vertices 0 and 2 are opposite corners, so between them they give both vertical edges.
    const f32 lo = std::min(q.vertices[0].position.x, q.vertices[2].position.x);
    const f32 hi = std::max(q.vertices[0].position.x, q.vertices[2].position.x);
    if (lo == -4.0f && hi == -3.0f) found_three = true;
  }
  EXPECT_TRUE(found_three) << "grid x = 3 lies between local X -4 and -3";

  // Looking along the plane: the frustum's edges do not all cross it, every tile is drawn.
  const glm::mat4 along = glm::lookAt(glm::vec3(0, 0, 0.5f), glm::vec3(-1, 0, 0.5f), glm::vec3(0, 0, 1));
  Frame grazing(Frustum::from_view_projection_matrix(
      glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 200.0f) * along));
  // Keeps the node from being culled as a whole, so the count depends on the tile walk alone.
  placed.map().base.set_frustum_culling(false);
  // Cells -40 to 39 make 80; setting (3, 0) a second time replaced a tile and added none.
  EXPECT_EQ(draw(placed.map(), std::move(grazing)).size(), 80u);
}

TEST(TileMapRendering, GrazingViewsKeepTheirBoundsInRange) {
  // Fault: crossings far out saturate at the i32 limits; the extent must not overflow.
  const std::vector<glm::ivec2> corners{{std::numeric_limits<i32>::min(), std::numeric_limits<i32>::min()},
                                        {std::numeric_limits<i32>::max(), std::numeric_limits<i32>::max()}};
  const TileRect wide = TileRect::bounding(corners);
  // From -2^31 to 2^31 - 1 with both ends included is 2^32 columns, more than 32 bits can hold,
  // hence the i64 width.
  EXPECT_EQ(wide.w, i64{1} << 32);
  EXPECT_TRUE(wide.contains({std::numeric_limits<i32>::max(), 0}));
  EXPECT_TRUE(wide.meets_chunk({kMaxChunkKey, kMaxChunkKey}));
}

}  // namespace
}  // namespace torvu::tilemap::tile_map_test

namespace torvu::tilemap::tile_map_test {
namespace {

TEST(TileMapNode, AMapInASceneIsSavedAndLoadedWithItsTiles) {
  TileSet set = drawing_tile_set();
  set.colliders.push_back({testing::kWallsLayer, ImmutableString("Walls"), Color{}});
  Scene scene = Scene::make_new();
  const Handle<Node> handle = scene.graph.add_node(Node(
      testing::tile_map_with(TileSetResource::new_embedded(std::move(set)), {{0, 0}, {-3, 9}}, kAtlasTile)));
  Visitor writer;
  ASSERT_TRUE(scene.visit(writer));
  const ResourceManager manager = testing::tile_resource_manager();
  Visitor reader = testing::with_manager(test_util::reread(writer), manager);
  // Nodes are rebuilt from the types registered in this context, so it must be on the blackboard
  // before the scene is read.
  auto context = std::make_shared<SerializationContext>();
  context->node_constructors.add<Pivot>();
  context->node_constructors.add<TileMap>();
  reader.blackboard().register_object(context);
  Scene back;
  ASSERT_TRUE(back.visit(reader)) << test_util::error_text(back.visit(reader));
  // The handle from before saving is used on the loaded graph, so node places must survive the
  // round trip.
  const TileMap* map = back.graph.node(handle).cast<TileMap>();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->tiles.get() && map->tiles.get()->is_ok());
  EXPECT_EQ(map->tiles.get()->data_ref()->get({-3, 9}), kAtlasTile);
  ASSERT_TRUE(map->tile_set.get() && map->tile_set.get()->is_ok());
  const auto loaded_set = map->tile_set.get()->data_ref();
  EXPECT_EQ(loaded_set->colliders.size(), 1u);
  // The atlas, freeform and animation pages of drawing_tile_set; a page kind that failed to load
  // would show here.
  EXPECT_EQ(loaded_set->pages.size(), 3u);
}

}  // namespace
}  // namespace torvu::tilemap::tile_map_test
