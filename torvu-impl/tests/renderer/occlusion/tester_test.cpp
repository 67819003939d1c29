/*
 * Checks occlusion culling from the binning of boxes on the CPU to the draws it saves. Objects are
 * binned into screen tiles, their boxes are drawn against a depth buffer, and the result is read
 * back later as flags in the grid cell of the camera position. Objects that cannot be tested
 * reliably count as visible. A test started during a read-back does nothing, so results must be
 * collected before the next run.
 */
#include "torvu-impl/renderer/occlusion/tester.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace torvu::tester_test {
namespace {

// World x and y are pixels (y down), the camera at the origin looking down -Z.
glm::mat4 pixel_projection(f32 width, f32 height) { return glm::ortho(0.0f, width, height, 0.0f, 0.1f, 10.0f); }

// The default depth range, 4 to 6 units ahead, lies well inside the projection's 0.1 to 10, so
// such a box is cut by neither plane.
AxisAlignedBoundingBox pixel_box(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0 = -6.0f, f32 z1 = -4.0f) {
  return AxisAlignedBoundingBox::from_min_max({x0, y0, z0}, {x1, y1, z1});
}

TEST(OcclusionBinning, TileListsGoldenWords) {
  // 64 x 32 pixels: 5 x 3 tiles of 33 words.
  TileBuffer tiles(5, 3);
  // Tiles are 16 pixels wide and both ends of a box count: x from 16 to 48 gives tiles 1, 2 and 3.
  // The grid has one tile more than the division yields, 64 / 16 + 1 = 5, so that the screen's far
  // edge still has a tile.
  const std::optional<AxisAlignedBoundingBox> boxes[] = {
      pixel_box(16, 48, 20, 30),           // tiles (1..3, 1)
      pixel_box(0, 8, 0, 8),               // tile (0, 0)
      std::nullopt,                        // a node that is gone
      pixel_box(60, 70, 0, 4),             // clamped into the screen: tiles (3..4, 0)
      pixel_box(4, 8, 4, 8, -1.0f, 1.0f),  // reaches behind the near plane
  };
  const std::vector<bool> forced = bin_object_boxes(tiles, boxes, pixel_projection(64, 32), 64, 32);
  // Only the box that reaches behind the near plane is forced visible. The missing node is neither
  // forced nor listed, but it keeps its index, so later entries still match their objects.
  EXPECT_EQ(forced, (std::vector<bool>{false, false, false, false, true}));
  std::vector<u32> expected(5 * 3 * 33, 0);
  // Tiles are stored row by row. Each takes 33 words: the number of objects, then up to 32 object
  // indices, with unused slots left at zero. Tile (1, 1) starts at word (1 * 5 + 1) * 33 = 198.
  auto tile = [&](usize x, usize y, std::initializer_list<u32> objects) {
    u32* words = &expected[(y * 5 + x) * 33];
    words[0] = static_cast<u32>(objects.size());
    std::copy(objects.begin(), objects.end(), words + 1);
  };
  // Box 4 covers this tile as well but is absent from the list, as its projection cannot be relied
  // on.
  tile(0, 0, {1});
  tile(3, 0, {3});
  tile(4, 0, {3});
  tile(1, 1, {0});
  tile(2, 1, {0});
  tile(3, 1, {0});
  ASSERT_EQ(tiles.bytes().size(), expected.size() * 4);
  EXPECT_EQ(std::memcmp(tiles.bytes().data(), expected.data(), tiles.bytes().size()), 0);

  // A second binning starts from empty lists.
  (void)bin_object_boxes(tiles, std::span(boxes, 2), pixel_projection(64, 32), 64, 32);
  // Box 3 was listed here before and is not part of the second call, so a leftover count would
  // show up as 1.
  EXPECT_EQ(tiles.at(3, 0).count, 0u);
  EXPECT_EQ(tiles.at(0, 0).count, 1u);
}

// A tile keeps the first 32 objects; those it could not list are not known to be hidden.
TEST(OcclusionBinning, ObjectsPastATilesCapacityAreVisible) {
  // A 16 x 16 screen gives 16 / 16 + 1 = 2 tiles each way.
  TileBuffer tiles(2, 2);
  std::vector<std::optional<AxisAlignedBoundingBox>> boxes(40, pixel_box(1, 3, 1, 3));
  // This box starts beyond the right edge and is clamped to x = 16, which is tile (1, 0). That
  // tile has room, so object 40 is not forced although its index is past 32.
  boxes.push_back(pixel_box(20, 24, 1, 3));
  const std::vector<bool> forced = bin_object_boxes(tiles, boxes, pixel_projection(16, 16), 16, 16);
  EXPECT_EQ(tiles.at(0, 0).count, 32u);
  EXPECT_EQ(tiles.at(0, 0).objects[31], 31u);
  // Objects 0 to 31 fill the tile and can be tested; 32 to 39 found no slot and must be reported
  // as visible.
  for (usize i = 0; i < boxes.size(); ++i) EXPECT_EQ(forced[i], i >= 32 && i < 40) << i;
}

// A matrix takes four texels and a row holds at most 256 matrices, which is 1024 texels. With 300
// matrices two rows are needed and the count is padded to 512. A single row is not padded, so 10
// matrices take 40 texels, and zero matrices still report one row.
TEST(OcclusionMatrices, StorageLayout) {
  struct Case {
    usize count;
    MatrixStorageLayout layout;
  };
  for (const Case& c : {Case{300, {1024, 2, 512}}, Case{10, {40, 1, 10}}, Case{256, {1024, 1, 256}},
                        Case{257, {1024, 2, 512}}, Case{0, {0, 1, 0}}}) {
    const MatrixStorageLayout l = matrix_storage_layout(c.count);
    EXPECT_EQ(l.width, c.layout.width) << c.count;
    EXPECT_EQ(l.height, c.layout.height) << c.count;
    EXPECT_EQ(l.padded_count, c.layout.padded_count) << c.count;
  }
}

// Draws the quad over the left half of the target, mapping x from 0..1 to -1..0, at the near
// plane. Colour writes are masked and the depth test always passes, so the pass changes nothing
// but depth.
constexpr std::string_view kWallShader = R"((
    name: "Wall",
    resources: [(name: "properties", kind: PropertyGroup([(name: "unused", kind: Float())]), binding: 0)],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: None,
                color_write: ColorMask(red: false, green: false, blue: false, alpha: false),
                depth_write: true,
                stencil_test: None,
                depth_test: Some(Always),
                blend: None,
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"layout(location = 0) in vec3 vertexPosition;
                void main() { gl_Position = vec4(vertexPosition.x - 1.0, vertexPosition.y * 2.0 - 1.0, -1.0, 1.0); }"#,
            fragment_shader: r#"out vec4 FragColor; void main() { FragColor = vec4(1.0); }"#,
        ),
    ],
))";

class OcclusionTesterTest : public test::GlTest {};

// Each side has size / 16 + 1 tiles, rounded down: 1280 gives 81, and 40, which is no multiple of
// 16, gives 3. The tile texture holds the 33 words of a tile side by side in a row, whereas the
// optimizer's target has a single texel per tile.
TEST_F(OcclusionTesterTest, TargetsFollowTheFrameSize) {
  struct Case {
    usize width, height, tiles_x, tiles_y;
  };
  for (const Case& c : {Case{1280, 720, 81, 46}, Case{16, 16, 2, 2}, Case{48, 40, 4, 3}}) {
    auto tester = OcclusionTester::create(*server, c.width, c.height);
    ASSERT_TRUE(tester.has_value()) << tester.error().to_string();
    EXPECT_EQ(tester->tiles_x(), c.tiles_x);
    EXPECT_EQ(tester->tiles_y(), c.tiles_y);
    const GpuTextureKind tile_kind = tester->tile_texture()->kind();
    const auto* tiles = tile_kind.as_rectangle();
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->width, 33 * c.tiles_x);
    EXPECT_EQ(tiles->height, c.tiles_y);
    const GpuTextureKind optimized_kind = tester->optimizer().frame_buffer()->color_attachments()[0].texture->kind();
    const auto* optimized = optimized_kind.as_rectangle();
    ASSERT_NE(optimized, nullptr);
    EXPECT_EQ(optimized->width, c.tiles_x);
    EXPECT_EQ(optimized->height, c.tiles_y);
  }
}

// Stretches the default cube over the given box, so that the node's world bounds equal it.
Handle<Node> box_node(Graph& graph, const AxisAlignedBoundingBox& box) {
  return MeshBuilder(BaseBuilder().with_local_transform(
                         TransformBuilder().with_local_position(box.center()).with_local_scale(box.max - box.min).build()))
      .with_surfaces({Surface::make_default()})
      .build(graph);
}

// Boxes are tested against a depth whose left half is a wall at the near plane, in a frame
// whose height is not a multiple of the tile size.
TEST_F(OcclusionTesterTest, ReadBacksBecomeFlagsOfTheTestedCell) {
  // The frame has 4 x 3 tiles, and the last row is only 8 pixels high. A mistake in flipping rows
  // between y-down pixels and the GL target would move boxes into wrong tiles here, but could go
  // unnoticed at a height of 32.
  constexpr usize kW = 48, kH = 40;
  auto resources = RendererResources::create(*server).value();
  auto shaders = OcclusionShaders::create(*server).value();
  auto tester = OcclusionTester::create(*server, kW, kH).value();
  auto color = server->create_2d_render_target("Color", PixelKind::RGBA8, kW, kH).value();
  auto depth = server->create_2d_render_target("Depth", PixelKind::D24S8, kW, kH).value();
  auto gbuffer = server->create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(color)}).value();
  // Depth starts at the far value, so whatever the wall does not cover, columns 24 to 47, stays
  // open.
  gbuffer->clear(Rect<i32>(0, 0, kW, kH), Color{0, 0, 0, 0}, 1.0f, 0);
  UniformBufferCache uniforms;
  auto wall = RenderPassContainer::from_str(*server, kWallShader).value();
  const std::array<NamedValue<GpuResourceBinding>, 0> none{};
  ASSERT_TRUE(wall.run_pass(ImmutableString("Primary"), *gbuffer, *resources.quad, Rect<i32>(0, 0, kW, kH), none,
                            *server, uniforms, ElementRange::full())
                  .has_value());

  Graph graph;
  PivotBuilder(BaseBuilder().with_name("Root")).build(graph);
  // Columns 4 to 12 lie fully under the wall, so no fragment of this box can pass the depth test.
  const Handle<Node> behind_wall = box_node(graph, pixel_box(4, 12, 20, 30));
  const Handle<Node> open_top = box_node(graph, pixel_box(30, 40, 9, 14));  // top rows of the first tile row
  // This box also lies under the wall on screen but reaches through the near plane at 0.1. It must
  // come out as visible without relying on its test.
  const Handle<Node> near_plane = box_node(graph, pixel_box(4, 12, 2, 8, -0.05f, 1.0f));
  std::vector<Handle<Node>> crowd;  // 33 boxes behind the wall in one tile, nearest first
  for (int k = 0; k < 33; ++k)
    crowd.push_back(box_node(graph, pixel_box(2, 6, 34, 38, -5.5f - 0.1f * k, -4.5f - 0.1f * k)));
  // The tester works with world bounding boxes, which the nodes have only after an update.
  graph.update(glm::vec2(kW, kH), 0.0f, {});
  std::vector<Handle<Node>> objects{behind_wall, open_top, near_plane};
  objects.insert(objects.end(), crowd.begin(), crowd.end());
  const glm::vec3 camera(0.0f);
  const glm::mat4 vp = pixel_projection(kW, kH);
  // The position selects the grid cell and the matrix projects the boxes. The matrix stays the
  // same in every call, so runs from different positions differ in their cell alone.
  auto run = [&](glm::vec3 position) {
    return tester.try_run_visibility_test(*server, graph, objects, *gbuffer, position, vp, uniforms, resources, shaders);
  };
  // Waits for the GPU and applies the read-back, at most ten times, so that a read-back that never
  // ends fails the assertion below instead of hanging.
  auto collect = [&] {
    for (int i = 0; i < 10 && tester.optimizer().is_reading(); ++i) {
      server->finish();
      ASSERT_TRUE(tester.try_apply_read_back(graph).has_value());
    }
    ASSERT_FALSE(tester.optimizer().is_reading());
  };

  // Nothing was tested from here: the first test lists no object and makes the cell.
  auto first = run(camera);
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  EXPECT_EQ(*first, (RenderPassStatistics{1, 0}));
  EXPECT_TRUE(tester.objects().empty());
  // While the read-back runs, a test does nothing at all.
  EXPECT_EQ(*run(glm::vec3(7.0f)), RenderPassStatistics{});
  // The ignored call must not move the stored position to (7, 7, 7): the pending result would then
  // be written to a cell it was not measured from.
  EXPECT_EQ(tester.observer_position(), camera);
  collect();
  ASSERT_NE(tester.grid_cache().cell(camera), nullptr);
  // The cell exists but holds no flags yet. That is what lets the next test list every object as
  // unknown.
  EXPECT_TRUE(tester.grid_cache().cell(camera)->empty());

  auto second = run(camera);
  ASSERT_TRUE(second.has_value()) << second.error().to_string();
  EXPECT_EQ(tester.objects().size(), objects.size());
  // Each box is drawn as 12 triangles, including those already forced visible: 36 objects give
  // 432.
  EXPECT_EQ(second->triangles, 12u * objects.size());
  collect();
  const NodeVisibilityMap& cell = *tester.grid_cache().cell(camera);
  // A flag of true means seen and false means hidden.
  EXPECT_FALSE(cell.at(behind_wall));
  EXPECT_TRUE(cell.at(open_top));
  EXPECT_TRUE(cell.at(near_plane));
  // The crowd shares one tile with room for 32. Boxes 0 to 31 are tested and hidden by the wall;
  // number 32 does not fit and therefore counts as seen, although it is behind the wall too.
  for (usize k = 0; k < crowd.size(); ++k) EXPECT_EQ(cell.at(crowd[k]), k == 32) << k;
  EXPECT_TRUE(tester.is_hidden(camera, behind_wall));
  EXPECT_FALSE(tester.is_hidden(camera, open_top));
  // No cell was made around (3, 3, 3). Without an answer an object is never reported as hidden, so
  // it is drawn.
  EXPECT_FALSE(tester.is_hidden(glm::vec3(3.0f), behind_wall));

  // Seen objects are not tested again from this cell; hidden ones are.
  ASSERT_TRUE(run(camera).has_value());
  // Of the 36 objects, open_top, near_plane and the last of the crowd were seen. That leaves
  // behind_wall and 32 of the crowd.
  EXPECT_EQ(tester.objects().size(), 33u);
}

// Through the renderer: a cube behind a wall stops being drawn once an answer for the camera's
// cell has come back, and never while culling is off.
TEST_F(OcclusionTesterTest, TheGeometryPassSkipsWhatTheCellSawHidden) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  const auto cube = [&](glm::vec3 position, glm::vec3 scale) {
    return MeshBuilder(BaseBuilder().with_local_transform(
                           TransformBuilder().with_local_position(position).with_local_scale(scale).build()))
        .with_surfaces({Surface::make_default()})
        .build(scene.graph);
  };
  // The camera sits at the origin and looks along +z. The first cube, flattened to a 6 x 6 slab at
  // z = 2, covers the small one at z = 6 completely.
  cube(glm::vec3(0.0f, 0.0f, 2.0f), glm::vec3(6.0f, 6.0f, 0.5f));
  cube(glm::vec3(0.0f, 0.0f, 6.0f), glm::vec3(1.0f));
  CameraBuilder(BaseBuilder()).build(scene.graph);
  scene.update(glm::vec2(64, 36), 0.0f, {});
  auto renderer = Renderer::create(server, {64, 36}).value();
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, 64, 36).value();
  renderer.set_back_buffer(server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(std::move(scene));
  // One renderer serves both runs, with culling off first. The extra work of the very first frame
  // then falls into that run, and the culling run can compare its frame 0 directly.
  for (const bool culling : {false, true}) {
    QualitySettings q;
    q.occlusion_culling_enabled = culling;
    q.fxaa_enabled = false;
    q.ambient_occlusion_enabled = false;
    q.cascade_shadows.enabled = false;
    ASSERT_TRUE(renderer.set_quality_settings(q).has_value());
    std::vector<usize> draws;
    for (int frame = 0; frame < 4; ++frame) {
      ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
      // The count is read right after each frame, as it describes that frame's geometry pass.
      draws.push_back(renderer.scene_render_data(handle)->scene_data.statistics.geometry.draw_calls);
      // Waiting here lets the frame's read-back finish, so its answer is ready at the next frame.
      // Otherwise the frame in which the cube disappears would depend on the speed of the GPU.
      server->finish();
    }
    if (culling) {
      // Frame 1 makes the cell, frame 2 tests both cubes, frame 3 has the answer.
      EXPECT_EQ(draws[1], draws[0]);
      // Exactly one draw fewer: the small cube is skipped, and the slab in front of it is still
      // drawn.
      EXPECT_EQ(draws[2] + 1, draws[1]);
      EXPECT_EQ(draws[3], draws[2]);
    } else {
      // The first frame also convolves the environment.
      EXPECT_EQ(draws[2], draws[1]);
      EXPECT_EQ(draws[3], draws[1]);
    }
  }
}

}  // namespace
}  // namespace torvu::tester_test
