// The engine frame with the scene renderer on a real GL context: the window shell is fake, the
// GPU server is llvmpipe's.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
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
#include "varlen-tools/map_rules.hpp"

namespace torvu::engine_frame_test {
namespace {

using namespace engine_testing;

constexpr u32 kWidth = 64;
constexpr u32 kHeight = 36;

struct MapView;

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
  void look_at_default_map(const MapView& view);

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
  CameraBuilder(
      BaseBuilder().with_local_transform(TransformBuilder().with_local_position({0, 0, -2.5f}).build()))
      .build(scene.graph);
  DirectionalLightBuilder(
      BaseLightBuilder(BaseBuilder().with_local_transform(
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
  EXPECT_EQ(frame().scene_renderer->scene_render_data(scene)->scene_data.gbuffer.width,
            static_cast<i32>(kWidth * 2));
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

// How a frame reads to the eye, from its sRGB pixels: the mean and the spread of the luminance
// (Rec. 709 weights) and the mean saturation ((max - min) / max, 0 for black).
struct FrameTone {
  f32 mean_luminance = 0.0f;
  f32 luminance_deviation = 0.0f;
  f32 mean_saturation = 0.0f;
};

FrameTone frame_tone(const test::Picture& picture) {
  const usize pixels = picture.rgba.size() / 4;
  if (pixels == 0) return {};
  double sum = 0.0, squares = 0.0, saturation = 0.0;
  for (usize i = 0; i < picture.rgba.size(); i += 4) {
    const f32 r = picture.rgba[i] / 255.0f, g = picture.rgba[i + 1] / 255.0f,
              b = picture.rgba[i + 2] / 255.0f;
    const f32 luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const f32 high = std::max({r, g, b}), low = std::min({r, g, b});
    sum += luminance;
    squares += luminance * luminance;
    saturation += high > 0.0f ? (high - low) / high : 0.0f;
  }
  const double mean = sum / static_cast<double>(pixels);
  const double variance = std::max(0.0, squares / static_cast<double>(pixels) - mean * mean);
  return {static_cast<f32>(mean), static_cast<f32>(std::sqrt(variance)),
          static_cast<f32>(saturation / static_cast<double>(pixels))};
}

// A place to look at the default map from: the eye 1.7 m over the floor at the anchor node's
// spot moved by `offset`, facing the anchor's own way or the given yaw (degrees about +Y, 0
// facing +Z).
struct MapView {
  std::string_view picture;
  std::string_view anchor;
  glm::vec2 offset{0.0f};  // x and z
  std::optional<f32> yaw_degrees;
  bool sky_at_top = true;
};

// The generated default map through the engine's resource manager, lit by its own sun and
// dressed as the game dresses it (nodes the game does not draw hidden, the sky dome unlit), seen
// from one view; the frame is written as `<view.picture>.png` and must expose well: neither a
// haze nor a murk, with contrast between lit and shaded surfaces and colour in it.
void EngineFrameTest::look_at_default_map(const MapView& view) {
  constexpr u32 kMapWidth = 640;
  constexpr u32 kMapHeight = 360;
  std::filesystem::create_directories("data/maps/yard");
  ASSERT_TRUE(
      varlen::tools::write_map_glb_file(varlen::tools::default_map(), "data/maps/yard/map.glb").has_value());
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
  std::vector<Handle<Node>> meshes;
  for (auto [handle, node] : map.graph.pool().iter_with_handles())
    if (map.graph.try_get_as<Mesh>(handle) != nullptr) meshes.push_back(handle);
  for (Handle<Node> h : meshes) {
    using varlen::tools::MeshRole;
    const MeshRole role = varlen::tools::mesh_role(map.graph[h].name());
    if (role == MeshRole::SkyDome) {
      Mesh* dome = map.graph.try_get_as_mut<Mesh>(h);
      dome->render_path.replace_and_mark(RenderPath::Forward);
      dome->base.set_cast_shadows(false);
    } else if (role != MeshRole::Collision && role != MeshRole::VisualOnly &&
               role != MeshRole::CustomShaderVisual && role != MeshRole::Glass) {
      map.graph[h].base_mut().set_visibility(false);
    }
  }
  map.graph.update_hierarchical_data_for_descendants(map.graph.root());
  const Handle<Node> sun = find_named(map.graph, "sun");
  const Handle<Node> anchor = find_named(map.graph, view.anchor);
  ASSERT_FALSE(sun.is_none());
  ASSERT_FALSE(anchor.is_none()) << view.anchor;
  // The map's sun comes with the model, as a directional light under its glTF node.
  const auto children = map.graph.node(sun).children();
  ASSERT_EQ(children.size(), 1u);
  ASSERT_NE(map.graph.try_get_as<DirectionalLight>(children[0]), nullptr);
  const Base& anchor_base = map.graph.node(anchor).base();
  const glm::vec3 at = anchor_base.global_position();
  const glm::quat facing = view.yaw_degrees
                               ? glm::angleAxis(glm::radians(*view.yaw_degrees), glm::vec3(0.0f, 1.0f, 0.0f))
                               : glm::quat_cast(anchor_base.global_transform());
  CameraBuilder(BaseBuilder().with_name("Eye").with_local_transform(
                    TransformBuilder()
                        .with_local_position({at.x + view.offset.x, 1.7f, at.z + view.offset.y})
                        .with_local_rotation(facing)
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
  EXPECT_EQ(test::write_picture(picture, std::string(view.picture)), "");
  std::set<u32> colours;
  for (usize i = 0; i < picture.rgba.size(); i += 4)
    colours.insert(u32(picture.rgba[i]) << 16 | u32(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
  EXPECT_GT(colours.size(), 2000u);
  if (view.sky_at_top) {
    const auto sky = picture.at(kMapWidth / 2, 2);
    EXPECT_GT(int(sky[2]), int(sky[0]) + 40);
  }
  const FrameTone tone = frame_tone(picture);
  ::testing::Test::RecordProperty("mean_luminance", fmt::format("{:.3f}", tone.mean_luminance));
  ::testing::Test::RecordProperty("luminance_deviation", fmt::format("{:.3f}", tone.luminance_deviation));
  ::testing::Test::RecordProperty("mean_saturation", fmt::format("{:.3f}", tone.mean_saturation));
  EXPECT_GE(tone.mean_luminance, 0.30f) << view.picture;
  EXPECT_LE(tone.mean_luminance, 0.60f) << view.picture;
  EXPECT_GE(tone.luminance_deviation, 0.12f) << view.picture;
  EXPECT_GE(tone.mean_saturation, 0.08f) << view.picture;
}

// From the first red spawn, facing the map as a player starts.
TEST_F(EngineFrameTest, DefaultMapFromASpawnPoint) {
  look_at_default_map({"default_map_spawn", "spawn_red_1", glm::vec2(0.0f), std::nullopt});
}

// From inside the mid hall, looking east through its door toward short A.
TEST_F(EngineFrameTest, DefaultMapFromMid) {
  look_at_default_map({"default_map_mid", "area_Mid", {-4.0f, 2.5f}, 100.0f, false});
}

// From the edge of site A, looking across it toward long A.
TEST_F(EngineFrameTest, DefaultMapFromSiteA) {
  look_at_default_map({"default_map_site_a", "area_A_Site", {4.0f, -4.0f}, -60.0f});
}

// The default constructor's server over a window whose context is the test's: making it asks
// the window nothing (the window set its interval when it was made), and every later interval
// reaches the window, a refusal coming back with the driver's text.
TEST(DefaultGraphicsServer, LaterSwapIntervalsReachTheWindowAndARefusalComesBack) {
  auto made = test::EglTestContext::create(test::requested_gl_kind());
  if (!made) GTEST_SKIP() << made.error();
  static test::EglTestContext* current = nullptr;
  current = made->get();

  struct IntervalWindow final : Window {
    explicit IntervalWindow(std::shared_ptr<std::vector<i32>> asked) : asked(std::move(asked)) {}
    std::shared_ptr<std::vector<i32>> asked;
    glm::uvec2 inner_size() const override { return {kWidth, kHeight}; }
    std::optional<glm::ivec2> outer_position() const override { return std::nullopt; }
    std::string title() const override { return ""; }
    bool is_resizable() const override { return false; }
    bool is_maximized() const override { return false; }
    bool is_decorated() const override { return false; }
    std::optional<bool> is_visible() const override { return true; }
    void request_redraw() override {}
    void swap_buffers() override {}
    GlProcAddressLoader gl_proc_address_loader() const override {
      return [](const char* name) { return current->proc(name); };
    }
    std::string gl_context_version() const override {
      return current->kind() == GlKind::OpenGlEs ? "3.0 ES" : "3.3";
    }
    std::expected<void, std::string> set_swap_interval(i32 interval) override {
      asked->push_back(interval);
      if (interval == 0) return std::unexpected(std::string("refused by the driver"));
      return {};
    }
  };
  struct OneWindowLoop final : ActiveEventLoop {
    std::shared_ptr<std::vector<i32>> asked = std::make_shared<std::vector<i32>>();
    void set_poll() override {}
    void exit() override {}
    bool exiting() const override { return false; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowAttributes&,
                                                                      const GlContextRequest&) override {
      return std::make_unique<IntervalWindow>(asked);
    }
  } loop;

  auto window = (*default_graphics_server_constructor())(GraphicsContextParams{}, loop, WindowAttributes{}, false);
  ASSERT_TRUE(window) << window.error().to_string();
  EXPECT_EQ(*loop.asked, std::vector<i32>{}) << "the window's own interval stays";
  auto* server = dynamic_cast<GlGraphicsServer*>(window->graphics_server.get());
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->try_set_swap_interval(1));
  const std::expected<void, std::string> refused = server->try_set_swap_interval(0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "refused by the driver");
  EXPECT_TRUE(server->try_set_swap_interval(-1));
  EXPECT_EQ(*loop.asked, (std::vector<i32>{1, 0, -1}));
  window = std::unexpected(RenderError{"released"});
  EXPECT_EQ(current->take_errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace torvu::engine_frame_test
