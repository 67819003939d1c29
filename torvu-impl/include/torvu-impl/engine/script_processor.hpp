#pragma once

// Drives the scripts of every registered scene once per step: waits until the resources known
// at registration have loaded, then initialises, starts and updates scripts, delivers their
// messages and de-initialises the removed ones; finally de-initialises the scripts of scenes
// that were destroyed.
#include <optional>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/engine/script_context.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class SceneContainer;
class GameErrorQueue;
class Graph;
class Script;

struct ScriptedScene {
  Handle<Scene> scene_handle;
  ScriptMessageSender message_sender;
  ScriptMessageDispatcher message_dispatcher;
};

// Everything of the engine that a processing pass hands to the scripts.
struct ScriptEnvironment {
  SceneContainer& scenes;
  PluginList& plugins;
  const ResourceManager& resource_manager;
  TaskPoolHandler& task_pool;
  GraphicsContext& graphics_context;
  UiContainer& user_interfaces;
  InputState& input_state;
  GameErrorQueue& errors;
  f32 dt = 0.0f;
  f32 elapsed_time = 0.0f;
};

class ScriptProcessor {
 public:
  static constexpr usize kMaxUpdatePasses = 64;
  static constexpr usize kMaxInitPasses = 64;

  std::vector<std::vector<UntypedResource>> pending_resources;
  std::vector<ScriptedScene> scripted_scenes;

  bool has_scripted_scene(Handle<Scene> scene) const;
  ScriptedScene* find_scripted_scene(Handle<Scene> scene);
  // Registers a scene not registered yet (a second registration stops the program) and holds
  // its scripts back until every resource the manager knows now has finished loading.
  void register_scene(Handle<Scene> scene, const ResourceManager& resource_manager);

  // One processing pass.
  void handle_scripts(ScriptEnvironment environment);

 private:
  void process_scene(ScriptedScene& scripted, Scene& scene, ScriptEnvironment& environment);
  void deinit_destroyed_scenes(ScriptEnvironment& environment);
};

// Taking a script out of its slot for a call and putting it back.
namespace script_slot {
// The script of that slot, taken out, when the node is live, globally enabled and holds one.
std::optional<Script> take(Graph& graph, Handle<Node> node, usize slot_index);
// Puts it back, or hands it to de-initialisation when its node or slot went away meanwhile.
void put_back(Graph& graph, Handle<Node> node, usize slot_index, Script script);
}  // namespace script_slot

}  // namespace torvu
