/*
 * Runs the game's graphics hook against engines set up by hand and reads the result from the scene
 * renderer's quality settings, the user interface and the captured log. The tests vary what the
 * hook decides on: the FXAA setting, the hosted-bot variable, a scenario with or without pictures,
 * and whether the context holds a scene renderer or exists at all. One table checks the picture
 * decision by itself. The last test renders the same scene before and after a graded game to show
 * that the grading stays with that game's renderer.
 */
#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/config/settings.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_container.hpp"
#include "game/log.hpp"
#include "map/game/map_frame_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/material.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client::app_test {
namespace {

// The tests share two steps: build an engine with its context already in place, then call the hook
// once. The context has to be set first, since the hook works on whatever the engine holds at that
// moment.
class GraphicsContextHook : public torvu::test::GlTest {
 protected:
  // An engine whose context holds a 1920 x 1080 window and a scene renderer on llvmpipe.
  std::unique_ptr<torvu::Engine> initialised_engine() {
    torvu::EngineInit init;
    // One task thread is enough here and keeps the engine small, as several tests build one per
    // loop pass.
    init.task_threads = 1;
    auto engine = std::make_unique<torvu::Engine>(torvu::GraphicsContextParams{}, std::move(init));
    torvu::WindowAttributes attributes;
    attributes.inner_size = glm::uvec2(1920, 1080);
    auto renderer = std::make_unique<torvu::ClearRenderer>(
        std::make_shared<FakeFrameServer>(), glm::uvec2(1920, 1080), std::chrono::steady_clock::now());
    // Must come before the renderer is moved into the context. Without this step the context holds
    // a renderer that only clears, which is the case the undrawn-interface test builds on purpose.
    EXPECT_TRUE(renderer->create_scene_renderer(server));
    engine->graphics_context.set(torvu::InitializedGraphicsContext{
        std::make_unique<FakeWindow>(attributes), std::move(renderer), torvu::GraphicsContextParams{}});
    return engine;
  }
  void call_hook(torvu::Engine& engine, Game& game) {
    // The flag and the lag live only as long as this call, so the context made from them must not
    // be kept after it.
    bool running = true;
    torvu::f32 lag = 0.0f;
    torvu::PluginContext context =
        engine.plugin_context(torvu::LoopController::running_flag(running), lag, 0.0f);
    // The hook reports success in all the cases below, even for an engine with no graphics
    // context.
    EXPECT_TRUE(game.on_graphics_context_initialized(context));
  }
};

TEST_F(GraphicsContextHook, SetsTheQualityCreatesTheInterfaceAndMarksTheGameInitialised) {
  for (const bool fxaa : {false, true}) {
    Workspace workspace;
    auto engine = initialised_engine();
    Game game;
    game.settings.fxaa = fxaa;
    // Capture starts just before the hook, and the lists below are compared whole: an extra
    // "client" info line or a changed order fails the test.
    game::log::CaptureSink log;
    call_hook(*engine, game);
    EXPECT_TRUE(game.initialized);
    const torvu::QualitySettings& quality =
        engine->graphics_context.as_initialized()->renderer->scene_renderer->quality_settings();
    EXPECT_EQ(quality, client_quality_settings(fxaa));
    EXPECT_TRUE(engine->graphics_context.as_initialized()->renderer->scene_renderer->scenes_drawn());
    // The comparison above follows whatever client_quality_settings returns; these three checks
    // pin values of its result, so a change there is noticed too.
    EXPECT_EQ(quality.fxaa_enabled, fxaa);
    EXPECT_EQ(quality.point_shadow_map_size, 2048u);
    EXPECT_FALSE(quality.ambient_occlusion_enabled);
    EXPECT_EQ(log.messages(game::log::Level::Info, "client"),
              (std::vector<std::string>{
                  "Graphics context initialized",
                  fmt::format(
                      "Renderer: SSAO off, light scatter off, point/spot shadows ON, CSM ON, HDR on, FXAA {}",
                      fxaa ? "on" : "off"),
                  "Created UserInterface with size 1920x1080"}));
    EXPECT_EQ(ui_container::first(engine->user_interfaces).screen_size(), glm::vec2(1920.0f, 1080.0f));
    // Both accessors must find the same object, so the addresses are compared and not the
    // contents.
    EXPECT_EQ(&ui_container::first_mut(engine->user_interfaces),
              &ui_container::first(engine->user_interfaces));
  }
}

TEST_F(GraphicsContextHook, AHostsBotDrawsItsInterfaceOnlyOnTheLeastShadowMaps) {
  Workspace workspace;
  auto engine = initialised_engine();
  Game game;
  // Switched on so that the check for FXAA off below shows the bot's settings winning over the
  // player's.
  game.settings.fxaa = true;
  game::log::CaptureSink log;
  ::setenv(kHostedBotVariable, "1", 1);
  // The variable is set for this call alone. It belongs to the whole process, so leaving it set
  // would turn the games of later tests into hosted bots.
  call_hook(*engine, game);
  ::unsetenv(kHostedBotVariable);
  const torvu::Renderer& renderer = *engine->graphics_context.as_initialized()->renderer->scene_renderer;
  EXPECT_FALSE(renderer.scenes_drawn());
  const torvu::QualitySettings& quality = renderer.quality_settings();
  EXPECT_EQ(quality, hosted_bot_quality_settings());
  EXPECT_FALSE(quality.point_shadows_enabled || quality.spot_shadows_enabled || quality.cascade_shadows.enabled);
  // The three map sizes together come to 48, against 2048 for the point shadow map alone in the
  // client's settings.
  EXPECT_EQ(quality.point_shadow_map_size + quality.spot_shadow_map_size + quality.cascade_shadows.size, 48u);
  EXPECT_FALSE(quality.fxaa_enabled);
  EXPECT_EQ(log.messages(game::log::Level::Info, "client"),
            (std::vector<std::string>{"Graphics context initialized",
                                      "Renderer for a host's bot: the interface only, no scenes or shadows",
                                      "Created UserInterface with size 1920x1080"}));
}

// A window made without a scene renderer (what the entry gives a host's bot) is only cleared:
// its interface is hosted undrawn, so it builds no draw list.
TEST_F(GraphicsContextHook, AWindowWithoutASceneRendererHostsItsInterfaceUndrawn) {
  for (const bool bot : {true, false}) {
    Workspace workspace;
    torvu::EngineInit init;
    init.task_threads = 1;
    auto engine = std::make_unique<torvu::Engine>(torvu::GraphicsContextParams{}, std::move(init));
    torvu::WindowAttributes attributes;
    attributes.inner_size = glm::uvec2(200, 150);
    // No create_scene_renderer call here: the context is initialised, yet its renderer can only
    // clear the window.
    engine->graphics_context.set(torvu::InitializedGraphicsContext{
        std::make_unique<FakeWindow>(attributes),
        std::make_unique<torvu::ClearRenderer>(std::make_shared<FakeFrameServer>(), glm::uvec2(200, 150),
                                               std::chrono::steady_clock::now()),
        torvu::GraphicsContextParams{}});
    Game game;
    game::log::CaptureSink log;
    // With no scene renderer the variable changes just the wording of the log; the interface is
    // undrawn in both passes.
    if (bot) ::setenv(kHostedBotVariable, "1", 1);
    call_hook(*engine, game);
    ::unsetenv(kHostedBotVariable);
    EXPECT_TRUE(game.initialized);
    EXPECT_FALSE(ui_container::first(engine->user_interfaces).drawn()) << bot;
    EXPECT_EQ(log.messages(game::log::Level::Info, "client"),
              (std::vector<std::string>{
                  "Graphics context initialized",
                  bot ? "Renderer for a host's bot: none, the window is only cleared"
                      : "Renderer: none, the window is only cleared",
                  "Created UserInterface with size 200x150"}));
  }
  // The counterpart: with a scene renderer and no bot variable the same hook leaves the interface
  // drawn, so the flag does depend on the renderer.
  Workspace workspace;
  auto engine = initialised_engine();
  Game game;
  call_hook(*engine, game);
  EXPECT_TRUE(ui_container::first(engine->user_interfaces).drawn());
}

TEST(ScenarioPictures, ARunKeepsPicturesWhenAnyOfItsSourcesAsksForThem) {
  struct Case {
    const char* what;
    f32 interval;
    bool debug_ibl;
    bool screenshot_frame;
    bool pose_captures;
    bool pictures;
  };
  // Each row after the first turns on exactly one source, so a source that is ignored fails under
  // its own name.
  const Case cases[] = {
      {"a plain script", 0.0f, false, false, false, false},
      {"screenshots at an interval", 0.5f, false, false, false, true},
      {"the environment-light view", 0.0f, true, false, false, true},
      {"a screenshot frame", 0.0f, false, true, false, true},
      {"pose captures", 0.0f, false, false, true, true},
  };
  for (const Case& c : cases) {
    ClientConfig config;
    config.screenshot_interval = c.interval;
    config.debug_ibl = c.debug_ibl;
    TestInputPlayer runner;
    runner.scenario.emplace();
    // Three frames with the screenshot on the last one: a decision that looked at the first frame
    // only would miss it.
    runner.scenario->frames.resize(3);
    if (c.screenshot_frame) runner.scenario->frames[2].screenshot = "end";
    if (c.pose_captures) runner.pose_capture_expected.push_back(ExpectedPose{"stand"});
    EXPECT_EQ(scenario_takes_pictures(config, runner), c.pictures) << c.what;
  }
  // Without a scenario and with a default config there is nothing that asks for pictures.
  EXPECT_FALSE(scenario_takes_pictures(ClientConfig{}, TestInputPlayer{}));
}

TEST_F(GraphicsContextHook, AScenarioThatKeepsNoPicturesDrawsItsSceneWithoutShadows) {
  for (const bool pictures : {false, true}) {
    Workspace workspace;
    auto engine = initialised_engine();
    Game game;
    game.settings.fxaa = true;
    // A test player that holds a scenario is what makes this a scenario run; the screenshot
    // interval below then decides between the two quality settings.
    game.harness.test_player.emplace();
    game.harness.test_player->scenario.emplace();
    game.config.screenshot_interval = pictures ? 0.5f : 0.0f;
    game::log::CaptureSink log;
    call_hook(*engine, game);
    const torvu::Renderer& renderer = *engine->graphics_context.as_initialized()->renderer->scene_renderer;
    EXPECT_TRUE(renderer.scenes_drawn());
    const torvu::QualitySettings& quality = renderer.quality_settings();
    // With pictures kept, a scenario gets the same quality as an ordinary client, shadows
    // included, so that its pictures look like the game.
    if (pictures) {
      EXPECT_EQ(quality, client_quality_settings(true));
      continue;
    }
    EXPECT_EQ(quality, unpictured_scenario_quality_settings(true));
    EXPECT_FALSE(quality.point_shadows_enabled || quality.spot_shadows_enabled || quality.cascade_shadows.enabled);
    // Only the shadows are given up: the player's FXAA setting still counts, unlike for a host's
    // bot.
    EXPECT_TRUE(quality.fxaa_enabled);
    EXPECT_EQ(log.messages(game::log::Level::Info, "client"),
              (std::vector<std::string>{"Graphics context initialized",
                                        "Renderer for a scenario that keeps no pictures: no shadows, FXAA on",
                                        "Created UserInterface with size 1920x1080"}));
  }
}

TEST_F(GraphicsContextHook, WithoutAContextItOnlyLogsAndMarksTheGameInitialised) {
  Workspace workspace;
  torvu::EngineInit init;
  init.task_threads = 1;
  // No graphics_context.set follows, so the hook finds neither a window nor a renderer, and
  // creates no interface.
  torvu::Engine engine(torvu::GraphicsContextParams{}, std::move(init));
  Game game;
  game::log::CaptureSink log;
  call_hook(engine, game);
  EXPECT_TRUE(game.initialized);
  EXPECT_EQ(log.messages(game::log::Level::Info, "client"),
            std::vector<std::string>{"Graphics context initialized"});
  // Asking for an interface that was not created panics; both accessors are tried, since each has
  // to check for the empty container.
  EXPECT_PANIC((void)ui_container::first(engine.user_interfaces),
               "The container must have at least one user interface.");
  EXPECT_PANIC((void)ui_container::first_mut(engine.user_interfaces),
               "The container must have at least one user interface.");
}

// A game's colour grading is its own renderer's. A renderer made after it in the same process
// (a second game, a picture taken by a tool) draws its world as it is.
TEST_F(GraphicsContextHook, TheWorldGradingGoesToTheGamesRendererAndNoOther) {
  constexpr torvu::u32 kSize = 16;
  torvu::SceneContainer scenes;
  torvu::Scene& scene = *scenes.try_get(scenes.add(torvu::Scene::make_new()));
  // Without a sky box and with ambient colour as the environment light, the picture rests on the
  // box, the sun and the ambient colour.
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = torvu::EnvironmentLightingSource::AmbientColor;
  (void)torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(scene.graph);
  torvu::DirectionalLightBuilder(torvu::BaseLightBuilder(torvu::BaseBuilder().with_name("Sun")).with_intensity(2.0f))
      .build(scene.graph);
  torvu::Material material = torvu::Material::standard();
  material.set_property("diffuseColor", torvu::MaterialProperty(torvu::Color::opaque(200, 40, 40)));
  const auto resource = torvu::Resource<torvu::Material>::new_embedded(std::move(material));
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(
                                               torvu::make_cube(glm::mat4(1.0f))))
                         .with_material(resource.untyped)
                         .build());
  torvu::MeshBuilder(torvu::BaseBuilder().with_name("Box").with_local_transform(
                         torvu::TransformBuilder().with_local_position({0, 0, 2}).with_local_scale(glm::vec3(2)).build()))
      .with_surfaces(std::move(surfaces))
      .build(scene.graph);
  // Updated once and then left alone, so both pictures are taken of the same scene state.
  scene.update(glm::vec2(kSize), 1.0f / 60.0f, {});
  std::string error;
  const auto before = map_test::render_scenes(server, scenes.pool, kSize, kSize, error);
  ASSERT_EQ(before.size(), usize{kSize} * kSize * 4) << error;
  // Four bytes a pixel, rows of 16: the centre pixel (8, 8) starts at byte (8 * 16 + 8) * 4 = 544.
  // The pointer looks into `before`, which must stay unchanged until the message at the end is
  // built.
  const torvu::u8* centre = &before[(kSize / 2 * kSize + kSize / 2) * 4];
  // Two black or empty pictures would also be equal, so the comparison below means something only
  // once the red box is seen to be there.
  ASSERT_GT(centre[0], centre[1] + 40) << "the red box fills the view";

  {
    // The braces end the engine and the game before the second picture; what could still change it
    // is state kept outside both.
    auto engine = initialised_engine();
    Game game;
    game.settings.world_saturation = 0.25f;
    game.settings.world_brightness = 1.5f;
    bool running = true;
    torvu::f32 lag = 0.0f;
    torvu::PluginContext context = engine->plugin_context(torvu::LoopController::running_flag(running), lag, 0.0f);
    // The grading is handed over by the hook before rendering, so the context hook is not needed
    // here.
    EXPECT_TRUE(game.before_rendering(context));
    EXPECT_EQ(engine->graphics_context.as_initialized()->renderer->scene_renderer->world_grading(),
              (torvu::WorldGrading{0.25f, 1.5f}));
  }
  const auto after = map_test::render_scenes(server, scenes.pool, kSize, kSize, error);
  ASSERT_EQ(after.size(), before.size()) << error;
  // Compared inside EXPECT_TRUE so that a failure prints the centre pixel of each picture and not
  // all 1024 bytes.
  EXPECT_TRUE(after == before) << "graded by a game that has gone: the centre was " << int{centre[0]} << ", "
                               << int{centre[1]} << ", " << int{centre[2]} << " and is "
                               << int{after[(kSize / 2 * kSize + kSize / 2) * 4]} << ", "
                               << int{after[(kSize / 2 * kSize + kSize / 2) * 4 + 1]} << ", "
                               << int{after[(kSize / 2 * kSize + kSize / 2) * 4 + 2]};
}

}  // namespace
}  // namespace varlen::client::app_test
