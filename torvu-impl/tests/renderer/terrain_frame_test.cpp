// One frame of a sloped terrain chunk on the real context: the depth the G-buffer holds at chosen
// pixels is where the heights put the surface.
#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"

namespace torvu::terrain_frame_test {
namespace {

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 120;
// Height = 0.25 per pixel along x: with 32 pixels over 16 m, y = x / 2 in metres.
constexpr f32 kSlope = 0.5f;

struct Frame {
  Scene scene;
  Handle<Node> camera;
};

Frame make_scene() {
  Frame frame{Scene::make_new(), {}};
  Graph& graph = frame.scene.graph;
  TerrainSettings settings;
  settings.width_chunks = {0, 1};
  settings.length_chunks = {0, 1};
  settings.height_map_size = {35, 35};
  settings.block_size = {33, 33};
  Terrain terrain = TerrainBuilder(BaseBuilder().with_name("Terrain"), settings).build_terrain();
  terrain.chunks.get_mut()[0].modify_heights([](ChunkHeightMutData d) {
    for (i32 y = -1; y <= 33; ++y)
      for (i32 x = -1; x <= 33; ++x) d.at(x, y) = 0.25f * static_cast<f32>(x);
  });
  const Handle<Node> terrain_handle = graph.add_node(Node(std::move(terrain)));
  const Handle<Node> navmesh_handle = graph.add_node(
      NavigationalMeshBuilder(BaseBuilder().with_name("Navmesh").with_local_transform(
                                  TransformBuilder().with_local_position({8.0f, 6.0f, 8.0f}).build()))
          .with_navmesh(Navmesh::create({TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{0, 2, 3}}},
                                        {{5, 3, 5}, {11, 6, 5}, {11, 6, 11}, {5, 3, 11}})
                            .value())
          .build_node());
  // Straight down over the chunk's middle: the camera looks along its +z.
  frame.camera =
      CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                        TransformBuilder()
                            .with_local_position({8.0f, 20.0f, 8.0f})
                            .with_local_rotation(glm::quat(glm::vec3(glm::radians(90.0f), 0.0f, 0.0f)))
                            .build()))
          .build(graph);
  graph.add_node(
      DirectionalLightBuilder(
          BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
              TransformBuilder().with_local_rotation(glm::quat(glm::vec3(-0.9f, 0.0f, 0.5f))).build())))
          .build_node());
  frame.scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  // The debug lines: the navmesh in green, the terrain's tree boxes in red.
  for (const Handle<Node> h : {terrain_handle, navmesh_handle})
    graph.node_mut(h).object().debug_draw(frame.scene.drawing_context);
  return frame;
}

class TerrainFrameTest : public test::GlTest {};

TEST_F(TerrainFrameTest, TheDepthOfASlopedChunkFollowsItsHeights) {
  auto created = Renderer::create(server, {kWidth, kHeight});
  ASSERT_TRUE(created.has_value()) << created.error().to_string();
  Renderer renderer = std::move(*created);
  const GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.ambient_occlusion_enabled = false;
  settings.cascade_shadows.size = 256;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  Frame frame = make_scene();
  const Handle<Node> camera_handle = frame.camera;
  const Handle<Scene> handle = scenes.spawn(std::move(frame.scene));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  EXPECT_EQ(test::write_picture(test::read_picture(*screen, 0, kWidth, kHeight), "terrain_slope"), "");

  SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  // A camera over the whole frame draws into the scene's own targets.
  auto depth = data->scene_data.gbuffer.framebuffer->read_pixels(ReadTarget::depth());
  if (!depth || depth->empty()) GTEST_SKIP() << "this context reads no depth";
  ASSERT_EQ(depth->size(), usize(kWidth) * kHeight * 4);

  const Camera& camera = *scenes.borrow(handle).graph.node(camera_handle).cast<Camera>();
  const Observer observer = Observer::from_camera(camera, camera_handle, glm::vec2(kWidth, kHeight));
  const glm::mat4 vp = observer.position.view_projection_matrix;
  const glm::mat4 inverse = glm::inverse(vp);
  // Pixels across the picture; the read rows run bottom first.
  usize compared = 0;
  for (const auto& [px, py] : std::vector<std::pair<u32, u32>>{
           {60, 60}, {40, 40}, {90, 80}, {70, 30}, {50, 95}, {100, 60}, {30, 90}, {45, 70}}) {
    const glm::vec2 ndc((px + 0.5f) / kWidth * 2.0f - 1.0f, (py + 0.5f) / kHeight * 2.0f - 1.0f);
    const glm::vec4 near_h = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 far_h = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 a = glm::vec3(near_h) / near_h.w, b = glm::vec3(far_h) / far_h.w;
    // The ray against the plane y = kSlope * x.
    const glm::vec3 d = b - a;
    const f32 t = (kSlope * a.x - a.y) / (d.y - kSlope * d.x);
    const glm::vec3 hit = a + t * d;
    if (hit.x < 1.0f || hit.x > 15.0f || hit.z < 1.0f || hit.z > 15.0f) continue;
    const glm::vec4 clip = vp * glm::vec4(hit, 1.0f);
    const f32 expected = clip.z / clip.w * 0.5f + 0.5f;
    u32 raw = 0;
    std::memcpy(&raw, depth->data() + (usize(py) * kWidth + px) * 4, 4);
    const f32 read = static_cast<f32>(raw >> 8) / 16777215.0f;
    // In metres along the view: the depth's precision is far finer than a centimetre here.
    const auto linear = [&](f32 z) {
      const glm::vec4 p = inverse * glm::vec4(ndc, z * 2.0f - 1.0f, 1.0f);
      return glm::vec3(p) / p.w;
    };
    EXPECT_NEAR(linear(read).y, hit.y, 0.02f) << px << "," << py << " at x " << hit.x;
    EXPECT_NEAR(read, expected, 2e-4f) << px << "," << py;
    ++compared;
  }
  EXPECT_GE(compared, 4u);
}

}  // namespace
}  // namespace torvu::terrain_frame_test
