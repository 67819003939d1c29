#pragma once

// A headless engine for the client's benchmarks: scenes, resources and the scene sound engine,
// no window.
#include <chrono>
#include <thread>

#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/sound/scene_sound.hpp"

namespace bench_support {

struct Headless {
  torvu::Engine engine{
      torvu::GraphicsContextParams{},
      torvu::EngineInit{
          .resource_io = {}, .task_threads = 1, .sound_engine = torvu::make_scene_sound_engine()}};
  torvu::f32 lag = 0.0f;
  // The working directory's data/ in the resource registry, as the executor has it first.
  void load_registry() {
    engine.resource_manager.update_or_load_registry();
    for (int i = 0; i < 2000 && !engine.resource_manager.registry_is_loaded(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  torvu::PluginContext context() {
    static bool running = true;
    return engine.plugin_context(torvu::LoopController::running_flag(running), lag, 1.0f / 192.0f);
  }
};

}  // namespace bench_support
