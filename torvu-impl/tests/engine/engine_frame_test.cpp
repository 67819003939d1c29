// The engine frame with the scene renderer on a real GL context: the window shell is fake, the
// GPU server is llvmpipe's.
#include <filesystem>
#include <set>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine_test_support.hpp"
#include "renderer/render_test_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace torvu::engine_frame_test {
namespace {

using namespace engine_testing;

constexpr u32 kWidth = 64;
constexpr u32 kHeight = 36;

class EngineFrameTest : public EngineTest {
 protected:
  void SetUp() override {
    auto made = test::EglTestContext::create(test::requested_gl_kind());
    if (!made) GTEST_SKIP() << made.error();
    gl = std::move(*made);
  }
  // An engine whose windows have this inner size; made after the test has written its data.
  void start(glm::uvec2 window_size = {kWidth, kHeight}) {
    GraphicsContextParams params = fake_graphics_params(shell, &window);
    params.window_attributes.inner_size = window_size;
    params.graphics_server_constructor = std::make_shared<GraphicsServerConstructor>(
        [this](const GraphicsContextParams&, ActiveEventLoop&, WindowAttributes attributes,
               bool) -> std::expected<WindowAndServer, RenderError> {
          server = gl->make_server(false);
          return WindowAndServer{std::make_unique<FakeWindow>(shell, std::move(attributes)),
                                 std::make_shared<FakeServer>(shell), server};
        });
    engine = make_engine(std::move(params));
    handler = std::make_unique<WindowedLoopHandler>(*engine, std::nullopt, std::make_shared<u32>(60),
                                                    std::make_shared<u32>(0), LoopTiming{}, clock);
    handler->handle_event(Event{shell_event::Resumed{}}, loop);
  }
  ClearRenderer& frame() { return *engine->graphics_context.as_initialized()->renderer; }
  void redraw() { handler->handle_event(make_window_event(window_event::RedrawRequested{}), loop); }

  void TearDown() override {
    handler.reset();
    engine.reset();
    server.reset();
    if (gl) {
      EXPECT_EQ(gl->take_errors(), std::vector<std::string>{});
    }
    gl.reset();
    Log::set_level_enabled(LogLevel::Info, true);
  }

  GpuFrameBuffer redirect_frames(Renderer& renderer, u32 width, u32 height) {
    return test::redirect_frames(*server, renderer, width, height);
  }

  std::unique_ptr<test::EglTestContext> gl;
  std::shared_ptr<GlGraphicsServer> server;
  std::shared_ptr<ShellLog> shell = std::make_shared<ShellLog>();
  FakeWindow* window = nullptr;
  ManualClock clock;
  ScriptedEventLoop loop;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<WindowedLoopHandler> handler;
};

Scene lit_cube_scene() {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  MeshBuilder(BaseBuilder().with_local_transform(
                  TransformBuilder().with_local_rotation(glm::quat(glm::vec3(0.5f, 0.7f, 0.0f))).build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position({0, 0, -2.5f}).build()))
      .build(scene.graph);
  DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_local_transform(
                              TransformBuilder().with_local_rotation(glm::quat(glm::vec3(-0.6f, 0.0f, 0.5f))).build())))
      .build(scene.graph);
  return scene;
}

TEST_F(EngineFrameTest, RedrawDrawsTheScenesAndResizeReachesTheRenderer) {
  start();
  ASSERT_NE(frame().scene_renderer, nullptr);
  EXPECT_EQ(frame().scene_renderer->frame_size(), glm::uvec2(kWidth, kHeight));

  const Handle<Scene> scene = engine->scenes.add(lit_cube_scene());
  engine->scenes.pool.borrow_mut(scene).update(glm::vec2(kWidth, kHeight), 0.0f, {});
  GpuFrameBuffer screen = redirect_frames(*frame().scene_renderer, kWidth, kHeight);
  redraw();

  // The scene renderer clears and draws; the frame server only presents.
  EXPECT_EQ(count_of(shell->calls, "swap"), 1u);
  EXPECT_EQ(count_of(shell->calls, fmt::format("clear {}x{}", kWidth, kHeight)), 0u);
  const SceneRenderData* data = frame().scene_renderer->scene_render_data(scene);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.directional_lights, 1u);
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  const auto centre = picture.at(kWidth / 2, kHeight / 2);
  const auto corner = picture.at(1, 1);
  EXPECT_GT(int(centre[0]) + centre[1] + centre[2], int(corner[0]) + corner[1] + corner[2] + 30);

  // A resize reaches the scene renderer, whose scene targets follow on the next frame.
  handler->handle_event(make_window_event(window_event::Resized{kWidth * 2, kHeight}), loop);
  EXPECT_EQ(frame().scene_renderer->frame_size(), glm::uvec2(kWidth * 2, kHeight));
  screen = redirect_frames(*frame().scene_renderer, kWidth * 2, kHeight);
  redraw();
  EXPECT_EQ(frame().scene_renderer->scene_render_data(scene)->scene_data.gbuffer.width, static_cast<i32>(kWidth * 2));
}

TEST_F(EngineFrameTest, SuspendReleasesTheSceneRendererWhileTheContextLives) {
  start();
  ASSERT_NE(frame().scene_renderer, nullptr);
  handler->handle_event(Event{shell_event::Suspended{}}, loop);
  EXPECT_FALSE(engine->graphics_context.is_initialized());
  // Only our reference to the server is left: the renderer's GL objects went with it.
  EXPECT_EQ(server.use_count(), 1);
  handler->handle_event(Event{shell_event::Resumed{}}, loop);
  EXPECT_NE(frame().scene_renderer, nullptr);
}

// The node of that name under `root`, or none.
Handle<Node> find_named(const Graph& graph, std::string_view name) {
  for (auto [handle, node] : graph.pool().iter_with_handles()) {
    if (node.base().name().as_str() == name) return handle;
  }
  return {};
}

// The generated default map through the engine's resource manager, lit by its sun and seen from
// the first red spawn at eye height; the frame is written as default_map_spawn.png.
TEST_F(EngineFrameTest, DefaultMapFromASpawnPoint) {
  constexpr u32 kMapWidth = 640;
  constexpr u32 kMapHeight = 360;
  std::filesystem::create_directories("data/maps/yard");
  ASSERT_TRUE(varlen::tools::write_map_glb_file(varlen::tools::default_map(), "data/maps/yard/map.glb").has_value());
  start({kMapWidth, kMapHeight});
  auto model = engine->resource_manager.request<Model>("data/maps/yard/map.glb");
  (void)block_on(model.wait());
  ASSERT_TRUE(model.is_ok()) << model.untyped.debug();

  Scene map = Scene::make_new();
  map.sky_box.get_mut().reset();
  map.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  map.rendering_options.get_mut().ambient_lighting_color = Color{90, 95, 110, 255};
  map.rendering_options.get_mut().clear_color = Color{120, 160, 210, 255};
  ASSERT_FALSE(instantiate_model(model, map).is_none());
  map.graph.update_hierarchical_data_for_descendants(map.graph.root());
  const Handle<Node> sun = find_named(map.graph, "sun");
  const Handle<Node> spawn = find_named(map.graph, "spawn_red_1");
  ASSERT_FALSE(sun.is_none());
  ASSERT_FALSE(spawn.is_none());
  // The map's sun comes with the model, as a directional light under its glTF node.
  const auto children = map.graph.node(sun).children();
  ASSERT_EQ(children.size(), 1u);
  ASSERT_NE(map.graph.try_get_as<DirectionalLight>(children[0]), nullptr);
  const Base& spawn_base = map.graph.node(spawn).base();
  CameraBuilder(BaseBuilder().with_name("Eye").with_local_transform(
                    TransformBuilder()
                        .with_local_position(spawn_base.global_position() + glm::vec3(0.0f, 1.7f, 0.0f))
                        .with_local_rotation(glm::quat_cast(spawn_base.global_transform()))
                        .build()))
      .build(map.graph);
  const Handle<Scene> scene = engine->scenes.add(std::move(map));
  engine->scenes.pool.borrow_mut(scene).update(glm::vec2(kMapWidth, kMapHeight), 0.0f, {});

  GpuFrameBuffer screen = redirect_frames(*frame().scene_renderer, kMapWidth, kMapHeight);
  redraw();
  const SceneRenderData* data = frame().scene_renderer->scene_render_data(scene);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.directional_lights, 1u);
  EXPECT_GT(data->scene_data.statistics.geometry.draw_calls, 20u);
  const test::Picture picture = test::read_picture(*screen, 0, kMapWidth, kMapHeight);
  // The clear sky above, lit and shadowed walls and ground below: many colours, blue at the top.
  std::set<u32> colours;
  for (usize i = 0; i < picture.rgba.size(); i += 4)
    colours.insert(u32(picture.rgba[i]) << 16 | u32(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
  EXPECT_GT(colours.size(), 200u);
  const auto sky = picture.at(kMapWidth / 2, 2);
  EXPECT_GT(int(sky[2]), int(sky[0]));
  EXPECT_EQ(test::write_picture(picture, "default_map_spawn"), "");
}

}  // namespace
}  // namespace torvu::engine_frame_test
