#pragma once

// The view of the engine every plugin operation gets: references into the engine, valid only
// for the call. Built on the stack; building it allocates nothing.
#include <memory>
#include <variant>

#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {

class ActiveEventLoop;
class SceneContainer;
class ResourceManager;
class GraphicsContext;
class SerializationContext;
class DynTypeConstructorContainer;
struct EnginePerformanceStatistics;
class ScriptProcessor;
class TaskPoolHandler;
class InputState;

// How a plugin ends the running loop.
class LoopController {
 public:
  // The headless loop runs while the flag is true.
  static LoopController running_flag(bool& flag) { return LoopController(&flag); }
  static LoopController event_loop(ActiveEventLoop& loop) { return LoopController(&loop); }

  bool* as_running_flag() const {
    bool* const* flag = std::get_if<bool*>(&value_);
    return flag ? *flag : nullptr;
  }
  ActiveEventLoop* as_event_loop() const {
    ActiveEventLoop* const* loop = std::get_if<ActiveEventLoop*>(&value_);
    return loop ? *loop : nullptr;
  }
  // Clears the flag or asks the event loop to exit.
  void exit() const;

 private:
  explicit LoopController(bool* flag) : value_(flag) {}
  explicit LoopController(ActiveEventLoop* loop) : value_(loop) {}
  std::variant<bool*, ActiveEventLoop*> value_;
};

struct PluginContext {
  LoopController loop_controller;
  SceneContainer& scenes;
  const ResourceManager& resource_manager;
  UiContainer& user_interfaces;
  GraphicsContext& graphics_context;
  // The executor's lag in seconds; a plugin may change it.
  f32& lag;
  const std::shared_ptr<SerializationContext>& serialization_context;
  const std::shared_ptr<DynTypeConstructorContainer>& dyn_type_constructors;
  const EnginePerformanceStatistics& performance_statistics;
  ScriptProcessor& script_processor;
  TaskPoolHandler& task_pool;
  InputState& input_state;
  // The current step's length; 0 outside a step.
  f32 dt = 0.0f;
  f32 elapsed_time = 0.0f;
};

}  // namespace torvu
