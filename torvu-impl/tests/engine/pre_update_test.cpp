/*
 * Drives Engine::pre_update by hand and checks what one step does with finished background tasks,
 * plugins, scenes and render targets. A RecordingPlugin logs its callbacks, and task handlers
 * write into the same log, so a single list shows the order of the whole plugin phase. Scene
 * updates are made visible through nodes whose lifetime is shorter than one step: such a node is
 * gone if its scene was updated and still there if not.
 */
#include <thread>

#include "engine/engine_test_support.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::pre_update_test {
namespace {

using namespace engine_testing;

struct Answer final : AsyncTaskResult {
  explicit Answer(int v) : value(v) {}
  int value;
};

// A coroutine that finishes without suspending; its result travels to the handler as the base type
// AsyncTaskResult.
Task<std::unique_ptr<AsyncTaskResult>> answer_task(int value) {
  co_return std::make_unique<Answer>(value);
}

class PreUpdateTest : public EngineTest {
 protected:
  std::unique_ptr<Engine> engine = make_engine();
  bool running = true;
  f32 lag = 0.0f;

  // Returns a reference to a plugin the engine now owns, so it must not be used once the engine is
  // gone.
  RecordingPlugin& add_plugin() {
    auto plugin = std::make_unique<RecordingPlugin>();
    RecordingPlugin& raw = *plugin;
    engine->add_plugin(std::move(plugin));
    return raw;
  }
  // Plugins stay off until this runs; a test that leaves it out exercises the engine with its
  // plugin phase disabled.
  void enable() { engine->enable_plugins(std::nullopt, true, LoopController::running_flag(running)); }
  void pre_update() { engine->pre_update(1.0f / 60, LoopController::running_flag(running), lag); }
};

TEST_F(PreUpdateTest, TaskResultsGoToTheirHandlersOnceThenPluginsUpdate) {
  RecordingPlugin& plugin = add_plugin();
  enable();
  std::vector<int> received;
  // The handler captures received and plugin by reference, so it has to run while the test body is
  // still active; the pre_update calls below see to that.
  engine->task_pool.spawn_plugin_task(answer_task(7), [&](std::unique_ptr<AsyncTaskResult> result, PluginList& plugins,
                                                          PluginContext&) -> GameResult {
    // The cast is unchecked and relies on answer_task producing an Answer.
    received.push_back(static_cast<Answer&>(*result).value);
    EXPECT_EQ(plugins.size(), 1u);
    plugin.calls->push_back("handler");
    // A failing handler must not stop the phase: "update" still follows in the log, and the error
    // is queued under the method name "handle_async_tasks".
    return std::unexpected(GameError::string("handler failed"));
  });
  // The pool has one thread; a blocking wait on a task queued behind the first one ends after it.
  std::atomic<bool> done{false};
  engine->task_pool.task_pool()->spawn_fn([&] { done = true; });
  while (!done) std::this_thread::yield();
  // The first call delivers 7 and the second finds no handler left. The wait above matters: were
  // the result late, "update" could come before "handler".
  pre_update();
  pre_update();
  EXPECT_EQ(received, std::vector<int>{7});
  EXPECT_EQ(*plugin.calls, (std::vector<std::string>{"init", "handler", "update", "update"}));
  ASSERT_EQ(engine->game_errors.size(), 1u);
  EXPECT_EQ(std::get<GameErrorOrigin::Plugin>(engine->game_errors.front().origin.value).method,
            "handle_async_tasks");
  EXPECT_TRUE(engine->task_pool.plugin_task_handlers.empty());
}

TEST_F(PreUpdateTest, WithPluginsOffNothingOfThePluginPhaseRunsButScenesAdvance) {
  RecordingPlugin& plugin = add_plugin();
  const Handle<Scene> scene = engine->scenes.add(Scene::make_new());
  // A step of 1/60 s is about 0.0167 s, far beyond a lifetime of 0.001 s, so one scene update is
  // enough to remove the node.
  const Handle<Node> mortal =
      engine->scenes.try_get(scene)->graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(0.001f).build_base())));
  pre_update();
  // Not even "init" is logged, since enable() was never called.
  EXPECT_TRUE(plugin.calls->empty());
  EXPECT_FALSE(engine->scenes.try_get(scene)->graph.try_get_node(mortal).has_value());
}

TEST_F(PreUpdateTest, DisabledScenesAreNotUpdated) {
  const Handle<Scene> scene = engine->scenes.add(Scene::make_new());
  Scene& s = *engine->scenes.try_get(scene);
  const Handle<Node> mortal = s.graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(0.001f).build_base())));
  // Changed after the node is added and before the step, so the short-lived node surviving can be
  // put down to the disabled scene.
  s.enabled.replace_and_mark(false);
  pre_update();
  EXPECT_TRUE(s.graph.try_get_node(mortal).has_value());
}

TEST_F(PreUpdateTest, AnUnusableRenderTargetFallsBackToTheWindowSizeWithOneLine) {
  // make is a function so that the resource is created when its case runs; why is the fragment the
  // warning has to contain.
  struct Case {
    const char* name;
    std::function<UntypedResource()> make;
    const char* why;
  };
  const Case cases[] = {
      {"loading", [] { return UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External); }, "still loading"},
      {"failed", [] { return UntypedResource::new_load_error("t.png", LoadError("gone")); }, "failed to load"},
      {"a cube map",
       [] {
         // The resource loads properly and is a texture, so this case gets past the loading checks
         // and is refused for its kind.
         Texture texture;
         texture.kind = TextureKind{TextureKind::Cube{4}};
         return UntypedResource::new_embedded(std::make_unique<Texture>(std::move(texture)));
       },
       "not a rectangle texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine per case, so that a warning already given in one case cannot silence or add to
    // the next.
    auto local = make_engine();
    Scene scene = Scene::make_new();
    scene.rendering_options.get_mut().render_target = c.make();
    const Handle<Scene> handle = local->scenes.add(std::move(scene));
    const auto logged = scene_testing::logged_during([&] {
      // Three updates and one expected line: the warning is not repeated step after step. The
      // whole list is compared, so an unrelated warning would also fail the case.
      for (int i = 0; i < 3; ++i) local->pre_update(1.0f / 60, LoopController::running_flag(running), lag);
    });
    EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning),
              std::vector<std::string>{fmt::format("The render target of scene {} is {}; the scene is updated at the "
                                                   "window's size instead.",
                                                   handle_display(handle), c.why)});
  }
}

}  // namespace
}  // namespace torvu::pre_update_test
