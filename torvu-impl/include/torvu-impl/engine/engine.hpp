#pragma once

// The engine: the one object that owns the runtime parts (graphics context, user interfaces,
// scenes, resources, background tasks, input, constructor registries, scripts, plugins and the
// queue of plugin errors). Taken apart in a fixed order: scenes leave the sound engine, then
// the plugins are switched off, then the parts go.
#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/dyn_type.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/input_state.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/engine/script_processor.hpp"
#include "torvu-impl/engine/task_pool_handler.hpp"
#include "torvu-impl/engine/ui_host.hpp"
#include "torvu-impl/physics/constructor_container.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/event.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

struct EnginePerformanceStatistics {
  std::chrono::nanoseconds ui_time{0};
  std::chrono::nanoseconds scripts_time{0};
  std::chrono::nanoseconds plugins_time{0};
};

// Graphics-context notifications held back while plugins are off.
enum class GraphicsEvent : u8 { Initialized = 0, Destroyed = 1 };

// How an engine is built beyond its graphics parameters.
struct EngineInit {
  // The file access of the resource manager; none: the local file system.
  SharedResourceIo resource_io;
  // Worker threads of the task pool; 0: one per hardware thread.
  usize task_threads = 0;
  std::shared_ptr<SoundEngineLink> sound_engine;
};

class Engine {
 public:
  explicit Engine(GraphicsContextParams params, EngineInit init = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Fields, in the order they are released ----------------------------------------------------
  GraphicsContext graphics_context;
  ResourceManager resource_manager;
  UiContainer user_interfaces;
  SceneContainer scenes;
  TaskPoolHandler task_pool;
  ResourceEventReceiver resource_event_receiver;
  std::shared_ptr<SoundEngineLink> sound_engine;
  PluginList plugins;
  InputState input_state;
  std::shared_ptr<SerializationContext> serialization_context;
  std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors;
  ScriptProcessor script_processor;
  GameErrorQueue game_errors;
  f32 elapsed_time = 0.0f;
  EnginePerformanceStatistics performance_statistics;

  bool plugins_enabled() const { return plugins_enabled_; }
  void add_plugin(std::unique_ptr<Plugin> plugin) { plugins.push_back(PluginContainer::make_static(std::move(plugin))); }

  // ---- Plugins ------------------------------------------------------------------------------------

  // Switches every plugin on (`init`) or off (a final script pass, `on_deinit`, then the plugin
  // list is emptied). Nothing happens when the state is already the requested one.
  void enable_plugins(const std::optional<std::string>& scene_path, bool enabled, LoopController loop_controller);
  PluginContext plugin_context(LoopController loop_controller, f32& lag, f32 dt);
  void handle_graphics_context_created_by_plugins(ActiveEventLoop& event_loop, f32& lag, f32 dt);
  void handle_graphics_context_destroyed_by_plugins(ActiveEventLoop& event_loop, f32& lag, f32 dt);
  // Reports every queued error to the plugins (`on_game_error`), logging the ones no plugin
  // handled. Errors queued during the reports wait for the next one.
  void report_game_errors(PluginContext& context);

  // ---- The step ----------------------------------------------------------------------------------

  // The first part of a fixed step of `dt` seconds: task results, plugin updates, UI messages,
  // scripts, resources, model reloads and every enabled scene's graph.
  void pre_update(f32 dt, LoopController loop_controller, f32& lag);
  // One script processing pass.
  void handle_scripts(f32 dt);
  // Registers every live scene the script processor does not know yet; the live handles.
  std::vector<Handle<Scene>> register_scripted_scenes();
  // Takes the resource events and propagates every reloaded model into the scenes.
  void propagate_model_reloads();

  // ---- Graphics context -------------------------------------------------------------------------

  // Notifications for plugins that are off go to `pending`.
  std::expected<void, EngineError> initialize_graphics_context(ActiveEventLoop& event_loop,
                                                               std::deque<GraphicsEvent>& pending, f32& lag,
                                                               f32 dt);
  std::expected<void, EngineError> destroy_graphics_context(ActiveEventLoop& event_loop,
                                                            std::deque<GraphicsEvent>& pending, f32& lag, f32 dt);

  // ---- Hot reload ------------------------------------------------------------------------------

  std::expected<void, std::string> reload_plugin(usize plugin_index, LoopController loop_controller, f32& lag,
                                                 f32 dt);

 private:
  Engine(GraphicsContextParams params, EngineInit init, std::shared_ptr<TaskPool> pool);
  ScriptEnvironment script_environment(f32 dt);
  void teardown();

  bool plugins_enabled_ = false;
};

// Registers the engine's resource loaders, data constructors and built-in resources.
void initialize_resource_manager_loaders(const ResourceManager& resource_manager,
                                         const std::shared_ptr<SerializationContext>& serialization_context,
                                         const std::shared_ptr<DynTypeConstructorContainer>& dyn_type_constructors);

}  // namespace torvu
