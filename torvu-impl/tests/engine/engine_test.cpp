/*
 * Checks how an engine treats its plugins, queued errors, scenes and window when a test drives it
 * by hand, with no loop running. The tests take an engine from the fixture or build one with
 * fakes, act on it directly, and compare what the plugins, the shell log and the logger recorded.
 * Order matters as much as content: the fakes append to shared lists that outlive the engine, so
 * the sequence of a teardown can still be read afterwards. The last test asks the resource manager
 * which loaders and built-in resources a new engine holds.
 */
#include "torvu-impl/engine/engine.hpp"

#include <deque>

#include "engine/engine_test_support.hpp"
#include "torvu-impl/import/gltf/loader.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/resource/curve/curve_resource.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/surface_data_loader.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-texture/texture_loader.hpp"
#include "torvu-sound/context.hpp"

namespace torvu::engine_test {
namespace {

using namespace engine_testing;

class EnginePluginsTest : public EngineTest {};

TEST_F(EnginePluginsTest, SwitchingOnOrOffTwiceDoesNothingAndOffReleasesEveryPlugin) {
  auto engine = make_engine();
  // Both plugins write here under their own tag. The test keeps a share of the list because
  // switching off destroys the plugins before their calls are compared.
  auto calls = std::make_shared<std::vector<std::string>>();
  engine->add_plugin(std::make_unique<RecordingPlugin>(calls, "1."));
  engine->add_plugin(std::make_unique<RecordingPlugin>(calls, "2."));
  bool running = true;
  const auto controller = LoopController::running_flag(running);
  engine->enable_plugins("scene.kzs", true, controller);
  // A second switch in the same direction must add no calls, so the list below holds one init and
  // one on_deinit per plugin, in the order the plugins were added.
  engine->enable_plugins("scene.kzs", true, controller);
  engine->enable_plugins(std::nullopt, false, controller);
  engine->enable_plugins(std::nullopt, false, controller);
  EXPECT_EQ(*calls, (std::vector<std::string>{"1.init", "2.init", "1.on_deinit", "2.on_deinit"}));
  EXPECT_TRUE(engine->plugins.empty());
  // Switching off emptied the container, so switching on again finds no plugin to init and the
  // list stays at four calls.
  engine->enable_plugins(std::nullopt, true, controller);
  EXPECT_EQ(calls->size(), 4u);
}

// One queued error gives one line for each plugin that declines it: {true, false} gives 1 and
// {true, true} gives 0. An empty plugin list still gives 1, so an error is not lost when nobody is
// there to take it.
TEST_F(EnginePluginsTest, ErrorsAreLoggedOncePerPluginThatDoesNotHandleThem) {
  struct Case {
    const char* name;
    std::vector<bool> plugins_handle;
    usize expected_lines;
  };
  const Case cases[] = {{"one plugin that does not handle it", {false}, 1},
                        {"one of two handles it", {true, false}, 1},
                        {"both handle it", {true, true}, 0},
                        {"no plugin at all: logged all the same", {}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = make_engine();
    for (bool handles : c.plugins_handle) {
      auto plugin = std::make_unique<RecordingPlugin>();
      plugin->handles_errors = handles;
      engine->add_plugin(std::move(plugin));
    }
    // Queued directly, since the plugins are not switched on here; reporting must reach them all
    // the same and leave the queue empty.
    engine->game_errors.push_plugin("init", GameError::string("bad start"));
    f32 lag = 0.0f;
    bool running = true;
    PluginContext context = engine->plugin_context(LoopController::running_flag(running), lag, 0.0f);
    const auto logged = scene_testing::logged_during([&] { engine->report_game_errors(context); });
    // Parentheses pick the count constructor, so the list holds the same text expected_lines
    // times, and with 0 it is empty.
    EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Error),
              std::vector<std::string>(c.expected_lines, "An error occurred in init plugin method. Reason: bad start"));
    EXPECT_TRUE(engine->game_errors.empty());
  }
}

TEST_F(EnginePluginsTest, ScriptErrorsNameTheNodeOrUndefinedWhenItIsGone) {
  auto engine = make_engine();
  const Handle<Scene> scene = engine->scenes.add(Scene::make_new());
  Graph& graph = engine->scenes.try_get(scene)->graph;
  const Handle<Node> node = graph.add_node(Node(Pivot(BaseBuilder().with_name("Crate").build_base())));
  engine->game_errors.push_script("on_update", scene, node, GameError::string("x"));
  // The scene exists but its graph has no node at index 99. The report must print the handle as
  // 99:1 and fall back to <undefined> for the name.
  engine->game_errors.push_script("on_update", scene, Handle<Node>(99, 1), GameError::string("y"));
  f32 lag = 0.0f;
  bool running = true;
  PluginContext context = engine->plugin_context(LoopController::running_flag(running), lag, 0.0f);
  const auto logged = scene_testing::logged_during([&] { engine->report_game_errors(context); });
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Error),
            (std::vector<std::string>{
                fmt::format("An error occurred during on_update call in {} node (name: Crate). Reason: x",
                            handle_display(node)),
                "An error occurred during on_update call in 99:1 node (name: <undefined>). Reason: y"}));
}

class RecordingSound final : public SoundEngineLink {
 public:
  // Copies are kept so that the contexts can be compared after the engine is gone.
  std::vector<sound::SoundContext> removed;
  void remove_context(const sound::SoundContext& context) override { removed.push_back(context); }
};

// The order is checked from two sides: on_deinit looks at what has already happened when it runs,
// and the shell log shows what is released after it.
TEST_F(EnginePluginsTest, TeardownDetachesScenesFromSoundThenSwitchesPluginsOffThenReleasesTheWindow) {
  auto shell = std::make_shared<ShellLog>();
  auto sound = std::make_shared<RecordingSound>();
  EngineInit init = small_init();
  init.sound_engine = sound;
  // Built without make_engine, which has no way to pass a sound engine, so the registry is loaded
  // by hand on the next line.
  auto engine = std::make_unique<Engine>(fake_graphics_params(shell), init);
  engine->resource_manager.update_or_load_registry();
  Scene scene = Scene::make_new();
  // Taken before the scene is moved into the container, to compare with the context the engine
  // hands to the sound engine at teardown.
  const sound::SoundContext native = scene.graph.sound_context.native();
  engine->scenes.add(std::move(scene));
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [&](std::string_view name, PluginContext& context) -> GameResult {
    if (name == "on_deinit") {
      // By the time a plugin hears on_deinit the scene pool is empty and its one context is
      // detached, so plugin cleanup can't rely on scenes.
      EXPECT_EQ(sound->removed.size(), 1u);
      EXPECT_EQ(context.scenes.pool.alive_count(), 0u);
      shell->calls.push_back("on_deinit");
    }
    return {};
  };
  engine->add_plugin(std::move(plugin));
  bool running = true;
  engine->enable_plugins(std::nullopt, true, LoopController::running_flag(running));
  ScriptedEventLoop loop;
  std::deque<GraphicsEvent> pending;
  f32 lag = 0.0f;
  ASSERT_TRUE(engine->initialize_graphics_context(loop, pending, lag, 1.0f / 60));
  // Drops the entries from creating the window, so that what follows is the teardown alone.
  shell->calls.clear();
  engine.reset();
  ASSERT_EQ(sound->removed.size(), 1u);
  EXPECT_TRUE(sound->removed[0].same_as(native));
  // The server must go while its window still exists; swapping the two releases would change this
  // list.
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"on_deinit", "server released", "window released"}));
}

TEST_F(EnginePluginsTest, LoadersAndBuiltInsAreRegistered) {
  auto engine = make_engine();
  {
    // The block lets go of the state and the loaders lock before the resource manager is asked for
    // resources below.
    auto state = engine->resource_manager.state();
    auto loaders = state->loaders->lock();
    // None of these paths exists in the test's fresh folder, so the loader is chosen from the path
    // alone. The cast then tells which type answered.
    EXPECT_NE(dynamic_cast<const GltfLoader*>(loaders->loader_for_path("maps/map.glb")), nullptr);
    EXPECT_NE(dynamic_cast<const ModelLoader*>(loaders->loader_for_path("a.fbx")), nullptr);
    EXPECT_NE(dynamic_cast<const ModelLoader*>(loaders->loader_for_path("a.kzs")), nullptr);
    EXPECT_NE(dynamic_cast<const TextureLoader*>(loaders->loader_for_path("a.png")), nullptr);
    EXPECT_NE(dynamic_cast<const SurfaceDataLoader*>(loaders->loader_for_path("a.Surface")), nullptr);
    for (const char* curve : {"recoil.curve", "recoil.CRV"})
      EXPECT_NE(dynamic_cast<const CurveLoader*>(loaders->loader_for_path(curve)), nullptr) << curve;
  }
  // A built-in is answered without a file.
  const auto shader = engine->resource_manager.request<Shader>("Default Shader");
  // Checked right after the request with no wait, so a built-in must already be loaded when the
  // request returns.
  EXPECT_TRUE(shader.untyped.is_ok());
  for (const char* surface : {"Cube Surface", "Torus Surface"})
    EXPECT_TRUE(engine->resource_manager.request<SurfaceData>(surface).untyped.is_ok()) << surface;
  EXPECT_TRUE(engine->resource_manager.state()->constructors_container.contains(Texture::kTypeUuid));
  EXPECT_TRUE(engine->resource_manager.state()->constructors_container.contains(CurveResourceState::kTypeUuid));
}

}  // namespace
}  // namespace torvu::engine_test
