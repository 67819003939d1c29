/*
 * Bundles what a script call may use into three sets of references, for ordinary callbacks,
 * message delivery and de-initialisation. Only the first carries the message dispatcher, so groups
 * are joined or left through it alone, while the sender is in all three. The reference members
 * have no defaults, so whoever builds a context must bind each one.
 */
#pragma once

// What a script callback can reach: references into the engine, valid for the call only. The
// processor fills in `node` and `slot_index` before each call.
#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/script_message.hpp"
#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {

class Scene;
class ResourceManager;
class TaskPoolHandler;
class GraphicsContext;
class InputState;

struct ScriptCallContext {
  f32 dt = 0.0f;
  f32 elapsed_time = 0.0f;
  PluginList& plugins;
  Scene& scene;
  Handle<Scene> scene_handle;
  Handle<Node> node;
  // With `node`, names the slot that `script_slot::take` empties for the call and `put_back`
  // refills.
  usize slot_index = 0;
  const ResourceManager& resource_manager;
  const ScriptMessageSender& message_sender;
  ScriptMessageDispatcher& message_dispatcher;
  TaskPoolHandler& task_pool;
  GraphicsContext& graphics_context;
  UiContainer& user_interfaces;
  InputState& input_state;
};

struct ScriptMessageCallContext {
  f32 dt = 0.0f;
  f32 elapsed_time = 0.0f;
  PluginList& plugins;
  Scene& scene;
  Handle<Scene> scene_handle;
  Handle<Node> node;
  usize slot_index = 0;
  const ResourceManager& resource_manager;
  const ScriptMessageSender& message_sender;
  TaskPoolHandler& task_pool;
  GraphicsContext& graphics_context;
  UiContainer& user_interfaces;
  InputState& input_state;
};

struct ScriptDeinitCallContext {
  f32 elapsed_time = 0.0f;
  PluginList& plugins;
  Scene& scene;
  // A removed scene's pool slot is already freed, so its old handle may not resolve here; use
  // `scene` instead.
  Handle<Scene> scene_handle;
  Handle<Node> node;
  usize slot_index = 0;
  const ResourceManager& resource_manager;
  const ScriptMessageSender& message_sender;
  TaskPoolHandler& task_pool;
  GraphicsContext& graphics_context;
  UiContainer& user_interfaces;
  InputState& input_state;
};

}  // namespace torvu
