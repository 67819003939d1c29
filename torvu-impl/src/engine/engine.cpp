/*
 * Builds the engine, shuts it down and passes control from it to plugins and scripts. Construction
 * wires one task pool, one serialization context and one set of type constructors into the
 * resource manager and its loaders. After that, plugin calls receive the engine's shared state
 * through plugin_context, and their failures collect in game_errors until report_game_errors
 * drains them. plugins_enabled_ gates the plugin callbacks: the graphics notices return at once
 * while it is false. teardown works in a fixed order, scenes first, then plugins, then the
 * graphics context.
 */
#include "torvu-impl/engine/engine.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu {

namespace {
std::chrono::nanoseconds engine_elapsed_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() < 0 ? std::chrono::nanoseconds(0)
                             : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

ResourceEventReceiver subscribe_to_resource_events(const ResourceManager& manager) {
  auto [sender, receiver] = resource_event_channel();
  manager.subscribe(std::move(sender));
  // A structured binding is not moved implicitly on return, so without std::move this would ask
  // for a copy.
  return std::move(receiver);
}

std::shared_ptr<SerializationContext> make_serialization_context() {
  auto context = std::make_shared<SerializationContext>();
  NodeConstructorContainer every_node_type = new_node_constructor_container();
  for (auto& [uuid, entry] : *every_node_type.map()) {
    // The callable refers to an entry in the local container, so it has to run before this
    // function returns.
    context->node_constructors.add_entry(uuid, [&entry] { return std::move(entry); });
  }
  return context;
}

std::string game_error_report_text(SceneContainer& scenes, const GameErrorContainer& container) {
  if (const auto* plugin = std::get_if<GameErrorOrigin::Plugin>(&container.origin.value)) {
    return fmt::format("An error occurred in {} plugin method. Reason: {}", plugin->method,
                       container.error.to_string());
  }
  const auto& script = std::get<GameErrorOrigin::Script>(container.origin.value);
  std::string name = "<undefined>";
  if (Scene* scene = scenes.try_get(script.scene)) {
    if (auto node = scene->graph.try_get_node(script.node)) name = std::string((*node)->name());
  }
  return fmt::format("An error occurred during {} call in {} node (name: {}). Reason: {}", script.method,
                     handle_display(script.node), name, container.error.to_string());
}
}  // namespace

// The pool is made here so that the resource manager and task_pool share it. init is copied rather
// than moved, because the order in which arguments are evaluated is unspecified and
// init.task_threads is read in the same call.
Engine::Engine(GraphicsContextParams params, EngineInit init)
    : Engine(std::move(params), init, std::make_shared<TaskPool>(init.task_threads)) {}

// Members are initialized in declaration order, and these depend on it: scenes must take
// init.sound_engine before sound_engine moves it away, and resource_manager must exist before the
// event receiver subscribes to it.
Engine::Engine(GraphicsContextParams params, EngineInit init, std::shared_ptr<TaskPool> pool)
    : graphics_context(std::move(params)),
      resource_manager(init.resource_io ? init.resource_io : std::make_shared<FsResourceIo>(),
                       pool),
      scenes(init.sound_engine),
      task_pool(pool),
      resource_event_receiver(subscribe_to_resource_events(resource_manager)),
      sound_engine(std::move(init.sound_engine)),
      serialization_context(make_serialization_context()),
      dyn_type_constructors(std::make_shared<DynTypeConstructorContainer>()) {
  initialize_resource_manager_loaders(resource_manager, serialization_context, dyn_type_constructors);
}

Engine::~Engine() { teardown(); }

void Engine::teardown() {
  for (Handle<Scene> handle : scenes.live_handles()) {
    Scene* scene = scenes.try_get(handle);
    // The sound context is reached through the scene's graph, so it is removed before the scene
    // itself.
    if (sound_engine) sound_engine->remove_context(scene->graph.sound_context.native());
    scenes.remove(handle);
  }
  bool stopped = false;
  // Plugins are shut down only after the live scenes have been removed. If plugins were not
  // enabled, this call returns without running scripts or on_deinit.
  enable_plugins(std::nullopt, false, LoopController::running_flag(stopped));
  // The window and the renderer go first; the rest follows in declaration order.
  graphics_context.set(UninitializedGraphicsContext{graphics_context.params()});
  user_interfaces = UiContainer();
  scenes.pool = Pool<Scene>();
  scenes.destruction_list.clear();
}

PluginContext Engine::plugin_context(LoopController loop_controller, f32& lag, f32 dt) {
  return PluginContext{loop_controller,       scenes,         resource_manager, user_interfaces,
                       graphics_context,      lag,            serialization_context, dyn_type_constructors,
                       performance_statistics, script_processor, task_pool,     input_state,
                       dt,                    elapsed_time};
}

void Engine::enable_plugins(const std::optional<std::string>& scene_path, bool enabled,
                            LoopController loop_controller) {
  // Asking for the current state does nothing, so init and on_deinit run once per change. The flag
  // flips before the callbacks, which therefore run under the new state.
  if (plugins_enabled_ == enabled) return;
  plugins_enabled_ = enabled;
  f32 unused_lag = 0.0f;
  if (enabled) {
    for (PluginContainer& plugin : plugins) {
      PluginContext context = plugin_context(loop_controller, unused_lag, 0.0f);
      game_errors.verify_plugin("init", plugin.get().init(scene_path, context));
    }
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  handle_scripts(0.0f);
  performance_statistics.scripts_time = engine_elapsed_since(start);
  // The list is emptied before on_deinit runs, so code reached from there does not find
  // half-released plugins in it. A moved-from container may still hold something, hence the clear.
  PluginList leaving = std::move(plugins);
  plugins.clear();
  for (PluginContainer& plugin : leaving) {
    PluginContext context = plugin_context(loop_controller, unused_lag, 0.0f);
    game_errors.verify_plugin("on_deinit", plugin.get().on_deinit(context));
    // Moving into a local destroys this plugin at the end of the iteration, before the next one's
    // on_deinit.
    PluginContainer released = std::move(plugin);
  }
}

void Engine::handle_graphics_context_created_by_plugins(ActiveEventLoop& event_loop, f32& lag, f32 dt) {
  if (!plugins_enabled_) return;
  for (PluginContainer& plugin : plugins) {
    PluginContext context = plugin_context(LoopController::event_loop(event_loop), lag, dt);
    game_errors.verify_plugin("on_graphics_context_initialized",
                              plugin.get().on_graphics_context_initialized(context));
  }
}

void Engine::handle_graphics_context_destroyed_by_plugins(ActiveEventLoop& event_loop, f32& lag, f32 dt) {
  if (!plugins_enabled_) return;
  for (PluginContainer& plugin : plugins) {
    PluginContext context = plugin_context(LoopController::event_loop(event_loop), lag, dt);
    game_errors.verify_plugin("on_graphics_context_destroyed",
                              plugin.get().on_graphics_context_destroyed(context));
  }
}

void Engine::report_game_errors(PluginContext& context) {
  if (const usize dropped = game_errors.take_dropped_count(); dropped > 0) {
    Log::warn(fmt::format("{} game errors were dropped because the error queue was full.", dropped));
  }
  // Only what is queued now; a report never waits for errors that reporting itself causes.
  for (usize count = game_errors.size(); count > 0; --count) {
    std::optional<GameErrorContainer> container = game_errors.pop_front();
    // With no plugin to hear it, the error is logged all the same rather than lost.
    if (plugins.empty()) Log::err(game_error_report_text(scenes, *container));
    // Each plugin is asked, and the error is logged once for each that returns false: with three
    // plugins of which two return false, the same text appears twice.
    for (PluginContainer& plugin : plugins) {
      if (!plugin.get().on_game_error(context, container->error)) {
        Log::err(game_error_report_text(scenes, *container));
      }
    }
  }
}

std::vector<Handle<Scene>> Engine::register_scripted_scenes() {
  std::vector<Handle<Scene>> handles = scenes.live_handles();
  for (Handle<Scene> handle : handles) {
    // The test lets this be called on every loop pass without registering a scene again.
    if (!script_processor.has_scripted_scene(handle)) script_processor.register_scene(handle, resource_manager);
  }
  return handles;
}

ScriptEnvironment Engine::script_environment(f32 dt) {
  return ScriptEnvironment{scenes,           plugins,         resource_manager, task_pool, graphics_context,
                           user_interfaces, input_state, game_errors,      dt,        elapsed_time};
}

void Engine::handle_scripts(f32 dt) { script_processor.handle_scripts(script_environment(dt)); }

}  // namespace torvu
