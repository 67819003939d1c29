// The block mesh, the quad trees and their selection, what a terrain pushes to the renderer, and
// its boxes.
#include <gtest/gtest.h>

#include <functional>

#include "scene/scene_test_support.hpp"
#include "scene/terrain/terrain_test_support.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"

namespace torvu::terrain_lod_test {
namespace {

using namespace terrain_testing;
using scene_testing::logged_during;
using scene_testing::texts_at;

// What one push handed over, cut down to the parts the tests compare. The resources are held by
// handle, so their materials can still be read after the collecting call has returned.
struct Pushed {
  UntypedResource material;
  u64 sort_index;
  glm::mat4 world;
  ElementRange range;
  SurfaceResource data;
};

// Takes the place of the renderer's storage and notes each pushed surface in order. It also checks
// what holds for terrain pushes in general: they use the deferred path, carry no bones, and don't
// go through push_triangles.
struct Recording : RenderDataBundleStorageTrait {
  std::vector<Pushed> pushed;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>,
                      const MaterialResource&, RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>&) override {
    ADD_FAILURE() << "terrains push whole surfaces";
  }
  void push(const SurfaceResource& data, const MaterialResource& material, RenderPath path, u64 sort_index,
            SurfaceInstanceData instance) override {
    EXPECT_EQ(path, RenderPath::Deferred);
    EXPECT_TRUE(instance.bone_matrices.empty());
    pushed.push_back({material, sort_index, instance.world_transform, instance.element_range, data});
  }
};

// The context only points at the storage and the observer, which is enough because both outlive
// the call. The far distance matters beyond clipping, since the ranges of the detail levels are
// derived from it.
std::vector<Pushed> collect(Terrain& terrain, glm::vec3 camera, std::string_view pass = kGBufferPassName,
                            f32 z_far = 1000.0f) {
  Recording storage;
  ObserverView observer;
  observer.translation = camera;
  observer.z_far = z_far;
  RenderCollectContext context;
  context.storage = &storage;
  context.observer = &observer;
  context.render_pass_name = pass;
  terrain.collect_render_data(context);
  return storage.pushed;
}

// The first two components are the node's origin and the last two its extent, as fractions of the
// chunk. The property must be present, as its value is dereferenced without a check.
glm::vec4 offsets_of(const Pushed& p) {
  const Material& m = Resource<Material>(p.material).data_ref().get();
  return *m.property("nodeUvOffsets")->as<glm::vec4>();
}

bool is_full(const ElementRange& r) { return std::holds_alternative<ElementRange::Full>(r.value); }

TEST(TerrainGeometry, BlocksAndTheirQuadrants) {
  const TerrainGeometry g = TerrainGeometry::create({33, 33});
  const SurfaceData& data = g.data.data_ref().get();
  EXPECT_EQ(data.vertex_buffer.vertex_count, 1089u);
  EXPECT_EQ(data.geometry_buffer.triangles.size(), 2048u);
  for (usize q = 0; q < 4; ++q) {
    const auto* range = std::get_if<ElementRange::Specific>(&g.quadrants[q].value);
    ASSERT_NE(range, nullptr);
    // The triangles are stored one quadrant after the other, 2048 / 4 = 512 each, so a single
    // quadrant can be drawn as one contiguous range.
    EXPECT_EQ(range->offset, q * 512);
    EXPECT_EQ(range->count, 512u);
  }
  // Reads the raw bytes as StaticVertex, so this part also pins the layout of the buffer, not just
  // its values.
  const auto* vertices = reinterpret_cast<const StaticVertex*>(data.vertex_buffer.data.data());
  // The block is a flat unit square in x and z. Placement and size come from the node's world
  // transform, and height from the height map bound to its material.
  EXPECT_EQ(vertices[0].position, glm::vec3(0.0f));
  EXPECT_EQ(vertices[1088].position, glm::vec3(1.0f, 0.0f, 1.0f));
  EXPECT_EQ(vertices[1088].tex_coord, glm::vec2(1.0f));
  EXPECT_EQ(vertices[5].tangent, glm::vec4(1, 0, 0, -1));
  EXPECT_EQ(data.geometry_buffer.triangles[0], (TriangleDefinition{{0, 33, 34}}));
  EXPECT_EQ(data.geometry_buffer.triangles[1], (TriangleDefinition{{34, 1, 0}}));

  const TerrainGeometry two = TerrainGeometry::create({2, 2});
  // A block with a single cell cannot be split: both triangles land in quadrant 2 and the other
  // three ranges are empty. Code that uses the quadrants must cope with a count of 0.
  const u64 counts[] = {0, 0, 2, 0};
  for (usize q = 0; q < 4; ++q)
    EXPECT_EQ(std::get<ElementRange::Specific>(two.quadrants[q].value).count, counts[q]);
}

TEST(TerrainQuadTree, LevelsAndSelection) {
  std::vector<f32> heights(259 * 259, 0.0f);
  // The root starts at (1, 1) and is 257 wide, which leaves out the margin pixel on each side of
  // the 259-pixel map.
  const QuadTreeNode root = QuadTreeNode::create(heights, {259, 259}, {1, 1}, {257, 257}, {33, 33}, 0);
  // 256 steps halved three times give 32, the steps of one block, so the deepest level is 3.
  EXPECT_EQ(root.max_level(0), 3u);
  ASSERT_TRUE(root.is_branch());
  // Child 2 is the one diagonally opposite the root's origin: 1 + 128 = 129 on both axes. A child
  // is 129 pixels wide, not 128, because siblings share their border pixels.
  EXPECT_EQ((*root.children())[2].position, glm::uvec2(129, 129));
  EXPECT_EQ((*root.children())[2].size, glm::uvec2(129, 129));
  std::vector<f32> levels;
  lod_levels(3, 1000.0f, levels);
  ASSERT_EQ(levels.size(), 4u);
  // The ranges fall off with the cube of the level: 1000 * (2/3)^3 is about 296.3, 1000 * (1/3)^3
  // about 37.04, and the deepest level gets 0. A tree with a single level has no such fraction and
  // simply uses the full distance, as the 500 case below shows.
  EXPECT_FLOAT_EQ(levels[0], 1000.0f);
  EXPECT_NEAR(levels[1], 296.3f, 0.05f);
  EXPECT_NEAR(levels[2], 37.04f, 0.005f);
  EXPECT_EQ(levels[3], 0.0f);
  lod_levels(0, 500.0f, levels);
  EXPECT_EQ(levels, std::vector<f32>{500.0f});

  // A camera on the surface of the deepest node at the origin: that node is selected whole.
  std::vector<SelectedNode> out;
  // The levels are computed again because the check above left only a single entry in the vector.
  lod_levels(3, 1000.0f, levels);
  ASSERT_TRUE(root.select(glm::mat4(1.0f), {259, 259}, {16, 16}, std::nullopt, glm::vec3(0.5f, 0.0f, 0.5f),
                          levels, out));
  ASSERT_FALSE(out.empty());
  // Finer nodes come before the coarser ones around them, so the smallest node is at the front and
  // the root, when it is selected, at the back.
  EXPECT_EQ(out.front().position, glm::uvec2(1, 1));
  EXPECT_EQ(out.front().size, glm::uvec2(33, 33));
  EXPECT_EQ(out.front().active_quadrants, (std::array<bool, 4>{true, true, true, true}));
  // Above the surface, no deepest node: the finest are one level up, whole.
  out.clear();
  // The deepest range is 0, so a node of that level is chosen only when the camera touches its
  // box. Two units above the flat ground nothing qualifies.
  root.select(glm::mat4(1.0f), {259, 259}, {16, 16}, std::nullopt, glm::vec3(0.5f, 2.0f, 0.5f), levels, out);
  for (const SelectedNode& node : out) EXPECT_GT(node.size.x, 33u);
  EXPECT_EQ(out.front().size, glm::uvec2(65, 65));
  EXPECT_EQ(out.front().active_quadrants, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(out.back().size, glm::uvec2(257, 257));
}

TEST(TerrainQuadTree, BoxesLogDegenerateNodes) {
  QuadTreeNode empty;
  AxisAlignedBoundingBox box;
  const auto logged = logged_during([&] { box = empty.aabb(glm::mat4(1.0f), {259, 259}, {16, 16}); });
  EXPECT_EQ(texts_at(logged, LogLevel::Error),
            std::vector<std::string>{"Invalid Terrain quad tree node size"});
  // The box of a node without size keeps its starting corner at the largest f32, so merging it
  // into another box changes nothing.
  EXPECT_EQ(box.min, glm::vec3(3.4028235e38f));
}

TEST(TerrainRender, TwoLayersPushTheSameNodesInLayerOrder) {
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}});
  terrain.set_layers({Layer(), Layer()});
  // The starting chunk already has one mask, so a single extra one covers the second layer.
  terrain.chunks.get_mut()[0].layer_masks.push_back(create_layer_mask(256, 256, 0));
  const std::vector<Pushed> pushed = collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f));
  ASSERT_FALSE(pushed.empty());
  ASSERT_EQ(pushed.size() % 2, 0u);
  // All nodes of the first layer come first, then the same nodes in the same order for the second.
  // Each layer needs its own material per node because the masks differ, while the block geometry
  // is shared by all.
  const usize half = pushed.size() / 2;
  for (usize i = 0; i < half; ++i) {
    EXPECT_EQ(pushed[i].sort_index, 0u);
    EXPECT_EQ(pushed[half + i].sort_index, 1u);
    EXPECT_EQ(offsets_of(pushed[i]), offsets_of(pushed[half + i]));
    EXPECT_NE(pushed[i].material, pushed[half + i].material);
    EXPECT_EQ(pushed[i].data, terrain.geometry.data);
  }
  // The finest node at the camera: a 65-pixel node at the chunk's origin, drawn whole.
  EXPECT_EQ(offsets_of(pushed[0]), glm::vec4(0.0f, 0.0f, 0.25f, 0.25f));
  // 64 of the chunk's 256 steps give the 0.25 above, and a quarter of its 16 units gives the world
  // scale of 4 below.
  EXPECT_TRUE(is_full(pushed[0].range));
  EXPECT_EQ(pushed[0].world[0][0], 4.0f);
  // All four of the root's children are near enough: the root is selected with no quadrant left
  // to draw, and pushes nothing.
  for (const Pushed& p : pushed) EXPECT_NE(offsets_of(p), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
  const Material& m = Resource<Material>(pushed[0].material).data_ref().get();
  EXPECT_EQ(m.texture("maskTexture"), terrain.chunks.get()[0].layer_masks[0]);
  EXPECT_EQ(m.texture("heightMapTexture"), terrain.chunks.get()[0].heightmap);
  EXPECT_EQ(m.texture("holeMaskTexture"), std::nullopt);

  // Shadow passes skip a terrain that casts no shadows.
  terrain.base.set_cast_shadows(false);
  EXPECT_TRUE(collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f), kDirectionalShadowPassName).empty());
  EXPECT_FALSE(collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f)).empty());
}

TEST(TerrainRender, ATreeOfOneLevelStillDraws) {
  Terrain terrain = starting_terrain(TerrainSettings{.width_chunks = {0, 1},
                                                     .length_chunks = {0, 1},
                                                     .height_map_size = {35, 35},
                                                     .block_size = {33, 33},
                                                     .layers = {}});
  // 35 pixels leave 32 steps, exactly one block, so the root is also a leaf. With one level its
  // range is the whole far distance of 1000, and the camera 100 units away still gets the root.
  EXPECT_EQ(terrain.chunks.get()[0].quad_tree().lock()->max_level, 0u);
  const std::vector<Pushed> pushed = collect(terrain, glm::vec3(100.0f, 5.0f, 0.0f));
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(offsets_of(pushed[0]), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST(TerrainRender, NodeMaterialsAreKeptUntilTheLayersMaterialOrTheChunksTexturesChange) {
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 2}, .length_chunks = {0, 1}, .layers = {}});
  terrain.set_layers({Layer()});
  for (Chunk& chunk : terrain.chunks.get_mut()) chunk.layer_masks.push_back(create_layer_mask(256, 256, 0));
  const glm::vec3 camera(0.5f, 2.0f, 0.5f);
  const std::vector<Pushed> first = collect(terrain, camera);
  ASSERT_FALSE(first.empty());
  const auto materials = [](const std::vector<Pushed>& pushed) {
    std::vector<UntypedResource> out;
    for (const Pushed& p : pushed) out.push_back(p.material);
    return out;
  };
  // The node materials are cached between frames, and the test compares the resources themselves,
  // so a new material with equal contents would fail.
  EXPECT_EQ(materials(collect(terrain, camera)), materials(first)) << "an unchanged frame makes none";

  // A new mask on the second chunk: its nodes get materials binding it, the first chunk's stay.
  const TextureHandle mask = create_layer_mask(256, 256, 7);
  terrain.chunks.get_mut()[1].layer_masks[0] = mask;
  const std::vector<Pushed> remasked = collect(terrain, camera);
  ASSERT_EQ(remasked.size(), first.size());
  // Both counts must end above zero. Otherwise the comparison could pass with all nodes kept or
  // all of them remade.
  usize kept = 0, made = 0;
  for (usize i = 0; i < first.size(); ++i) {
    EXPECT_EQ(offsets_of(remasked[i]), offsets_of(first[i]));
    const Material& m = Resource<Material>(remasked[i].material).data_ref().get();
    if (remasked[i].material == first[i].material) {
      ++kept;
      EXPECT_EQ(m.texture("maskTexture"), terrain.chunks.get()[0].layer_masks[0]);
    } else {
      ++made;
      EXPECT_EQ(m.texture("maskTexture"), mask);
    }
  }
  EXPECT_GT(kept, 0u);
  EXPECT_GT(made, 0u);

  // An edit of the layer's material reaches every node.
  Resource<Material>(terrain.layers.get()[0].material).data_ref().get_mut().set_property("tint", 0.5f);
  const std::vector<Pushed> edited = collect(terrain, camera);
  ASSERT_EQ(edited.size(), first.size());
  for (usize i = 0; i < edited.size(); ++i) {
    // The cached material is replaced, not altered in place. The replacement must carry over the
    // node's own offsets as well as the edited tint.
    EXPECT_NE(edited[i].material, remasked[i].material);
    EXPECT_EQ(offsets_of(edited[i]), offsets_of(first[i]));
    EXPECT_EQ(*Resource<Material>(edited[i].material).data_ref().get().property("tint")->as<f32>(), 0.5f);
  }
}

TEST(TerrainRender, LayersWithoutMasksOrMaterialsAreSkipped) {
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}});
  // Layer 0 is usable, layer 1 is still loading and layer 2 failed to load. With the two masks
  // pushed below, the chunk has three, one for each of them.
  std::vector<Layer> layers(3);
  layers[1].material = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  layers[2].material = UntypedResource::new_load_error("missing.material", LoadError("no such file"));
  terrain.set_layers(std::move(layers));
  terrain.chunks.get_mut()[0].layer_masks.push_back(create_layer_mask(256, 256, 0));
  terrain.chunks.get_mut()[0].layer_masks.push_back(create_layer_mask(256, 256, 0));
  terrain.layers.get_mut().push_back(Layer());  // a fourth layer has no mask at all
  std::vector<Pushed> first;
  const auto logged = logged_during([&] { first = collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f)); });
  ASSERT_FALSE(first.empty());
  for (const Pushed& p : first) EXPECT_EQ(p.sort_index, 0u);
  // Three layers are skipped, yet just one error and one warning are logged. What has been
  // reported is remembered across calls, so the second collect below stays quiet instead of
  // logging on each frame.
  EXPECT_EQ(texts_at(logged, LogLevel::Error).size(), 1u);
  EXPECT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
  // Once per terrain and per failed layer.
  const auto again = logged_during([&] { collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f)); });
  EXPECT_TRUE(texts_at(again, LogLevel::Error).empty());
  EXPECT_TRUE(texts_at(again, LogLevel::Warning).empty());
}

TEST(TerrainRender, AnEditRebuildsTheTreeOnceAndTheBoxWaitsForTheDirtyFlag) {
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}});
  Chunk& chunk = terrain.chunks.get_mut()[0];
  // This first request computes and caches the box, which the later check needs in order to find
  // an outdated value.
  EXPECT_EQ(terrain.local_bounding_box().max, glm::vec3(16.0f, 0.0f, 16.0f));
  const u64 builds = chunk.quad_tree_builds();
  // The edit alone does not count as a build. The first collect afterwards rebuilds the tree and
  // the second finds it current, hence exactly one more build for two frames.
  chunk.modify_heights([](ChunkHeightMutData d) { d.at(3, 3) = 4.0f; });
  collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f));
  collect(terrain, glm::vec3(0.5f, 2.0f, 0.5f));
  EXPECT_EQ(chunk.quad_tree_builds(), builds + 1);
  EXPECT_EQ(chunk.quad_tree().lock()->root.max_height, 4.0f);
  // The box is cached until a setter marks it dirty.
  EXPECT_EQ(terrain.local_bounding_box().max.y, 0.0f);
  // The size passed in is the one the chunk already has. The setter still marks the box dirty, and
  // that is what brings the new height of 4 into it.
  terrain.set_chunk_size({16.0f, 16.0f});
  EXPECT_EQ(terrain.local_bounding_box().max.y, 4.0f);

  SceneDrawingContext drawing;
  terrain.debug_draw(drawing);
  // A box has 12 edges, and a tree of levels 0 to 3 has 1 + 4 + 16 + 64 = 85 nodes, so 1020 lines
  // are drawn.
  EXPECT_EQ(drawing.lines.size(), 12u * (1 + 4 + 16 + 64));
  EXPECT_EQ(drawing.lines[0].color, (Color{255, 0, 0, 255}));
}

}  // namespace
}  // namespace torvu::terrain_lod_test
