/*
 * Drives node scripts through on_init, on_start, on_update, on_message and on_deinit, one step per
 * handle_scripts call. script_slot::take moves a script out of its node for the length of a
 * callback and script_slot::put_back returns it, so a callback that removes its own node does not
 * destroy the running script. Initialisation and removal requests travel through the graph's
 * script channel, while messages between scripts go through the scene's dispatcher. A scene must
 * be registered first, and handle_scripts holds back while recorded resources are loading. Scenes
 * in the container's destruction list are de-initialised last.
 */
#include "torvu-impl/engine/script_processor.hpp"

#include <deque>
#include <tuple>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

namespace script_slot {

// Empties the slot and hands its script to the caller. Yields nothing when the node is gone or
// globally disabled, when the index is past the end, or when the slot is already empty, as it is
// while that script's own callback runs. A successful take has to be matched by put_back, or the
// script is lost to the node.
std::optional<Script> take(Graph& graph, Handle<Node> node, usize slot_index) {
  auto found = graph.try_get_node_mut(node);
  if (!found) return std::nullopt;
  Base& base = (*found)->base_mut();
  if (!base.is_globally_enabled()) return std::nullopt;
  auto slots = base.scripts_mut();
  if (slot_index >= slots.size() || !slots[slot_index].script) return std::nullopt;
  std::optional<Script> script = std::move(slots[slot_index].script);
  // A moved-from optional still counts as holding a value, so without the reset a second take
  // would hand out a hollow script.
  slots[slot_index].script.reset();
  return script;
}

// Ends a take. The script returns to its slot unless the node has vanished or the slot is marked
// should_be_deleted; then ownership passes into a DeinitScript message, so that process_scene can
// still call on_deinit. The slot list must not have shrunk in the meantime: with index 2 and only
// two slots left, this panics.
void put_back(Graph& graph, Handle<Node> node, usize slot_index, Script script) {
  auto found = graph.try_get_node_mut(node);
  const auto hand_over = [&] {
    Log::verify(graph.script_message_sender().send(
        NodeScriptMessage{NodeScriptMessage::DeinitScript{node, slot_index, std::move(script)}}));
  };
  if (!found) return hand_over();
  auto slots = (*found)->base_mut().scripts_mut();
  if (slot_index >= slots.size()) panic("Scripts array cannot be modified!");
  if (slots[slot_index].should_be_deleted) return hand_over();
  slots[slot_index].script = std::move(script);
}

}  // namespace script_slot

namespace {

using ScriptNodeSlot = std::pair<Handle<Node>, usize>;

// The handle to report a failed callback under: the node's own while it still exists.
Handle<Node> script_error_node(Graph& graph, Handle<Node> node) {
  auto found = graph.try_get_node(node);
  return found ? (*found)->base().self_handle() : Handle<Node>();
}

// Runs `call` on the script of a slot, queueing its failure under `method`.
template <class Call>
void call_slot_script(Graph& graph, Handle<Node> node, usize slot, Handle<Scene> scene, GameErrorQueue& errors,
                 std::string_view method, Call&& call) {
  std::optional<Script> script = script_slot::take(graph, node, slot);
  if (!script) return;
  if (GameResult result = call(*script); !result) {
    errors.push_script(method, scene, script_error_node(graph, node), std::move(result).error());
  }
  // Reached after a failure too, so a failing script is not lost and gets its next call in the
  // following step.
  script_slot::put_back(graph, node, slot, std::move(*script));
}

}  // namespace

bool ScriptProcessor::has_scripted_scene(Handle<Scene> scene) const {
  for (const ScriptedScene& scripted : scripted_scenes) {
    if (scripted.scene_handle == scene) return true;
  }
  return false;
}

// The pointer refers into scripted_scenes, so registering or erasing a scene can leave it
// dangling; use it before either happens. Null means the scene is not registered.
ScriptedScene* ScriptProcessor::find_scripted_scene(Handle<Scene> scene) {
  for (ScriptedScene& scripted : scripted_scenes) {
    if (scripted.scene_handle == scene) return &scripted;
  }
  return nullptr;
}

// A scene may be registered only once; a second call panics. The scene gets its own message
// channel, and the resources the manager lists at this moment are copied as a group for
// handle_scripts to wait on. Resources requested later are not part of that group.
void ScriptProcessor::register_scene(Handle<Scene> scene, const ResourceManager& resource_manager) {
  if (has_scripted_scene(scene)) panic("assertion failed: !self.has_scripted_scene(scene)");
  auto [sender, receiver] = make_channel<ScriptMessage>();
  scripted_scenes.push_back(
      ScriptedScene{scene, ScriptMessageSender(std::move(sender)), ScriptMessageDispatcher(std::move(receiver))});
  std::vector<UntypedResource> group;
  {
    const auto state = resource_manager.state();
    group.reserve(state->resources().size());
    for (const TimedEntry& entry : state->resources()) group.push_back(entry.value);
  }
  pending_resources.push_back(std::move(group));
}

void ScriptProcessor::handle_scripts(ScriptEnvironment environment) {
  // A group is dropped once none of its resources is loading; an empty group goes at once.
  std::erase_if(pending_resources, [](const std::vector<UntypedResource>& group) {
    for (const UntypedResource& resource : group) {
      if (resource.is_loading()) return false;
    }
    return true;
  });
  // One unfinished group holds back every scene, not just the one registered with it, and leaves
  // the destruction list untouched as well.
  if (!pending_resources.empty()) return;

  // A scene still waiting in the destruction list keeps its record until its scripts were
  // de-initialised below; otherwise a scene removed between two passes (every scene at
  // teardown) would lose its scripts without a word.
  std::erase_if(scripted_scenes, [&](const ScriptedScene& scripted) {
    if (environment.scenes.is_valid_handle(scripted.scene_handle)) return false;
    for (const auto& [handle, scene] : environment.scenes.destruction_list) {
      if (handle == scripted.scene_handle) return false;
    }
    return true;
  });

  for (ScriptedScene& scripted : scripted_scenes) {
    Scene* scene = environment.scenes.try_get(scripted.scene_handle);
    // A disabled scene is skipped whole: its queued messages and removals stay in their channels
    // while it is disabled.
    if (scene == nullptr || !scene->enabled.get()) continue;
    process_scene(scripted, *scene, environment);
  }

  // Comes after the loop, so a scene that reaches the destruction list during the steps above is
  // still handled in this call.
  deinit_destroyed_scenes(environment);
}

// One step for one scene: sort the scripts into queues, alternate init and start passes with
// updates, deliver messages, then run the removals. What a script sends in on_update therefore
// arrives within the same step, while a message sent from on_deinit waits for the next one.
void ScriptProcessor::process_scene(ScriptedScene& scripted, Scene& scene, ScriptEnvironment& env) {
  Graph& graph = scene.graph;
  const Handle<Scene> scene_handle = scripted.scene_handle;
  std::deque<ScriptNodeSlot> start_queue;
  std::deque<ScriptNodeSlot> update_queue;
  std::deque<std::tuple<Handle<Node>, Script, usize>> deinit_queue;

  const auto call_context = [&](Handle<Node> node, usize slot) {
    return ScriptCallContext{env.dt,         env.elapsed_time,
                             env.plugins,    scene,
                             scene_handle,   node,
                             slot,           env.resource_manager,
                             scripted.message_sender, scripted.message_dispatcher,
                             env.task_pool,  env.graphics_context,
                             env.user_interfaces, env.input_state};
  };

  // A step would walk every node otherwise; the messages and removals below still go through.
  if (ScriptRecord::live_count() != 0) {
    for (auto [handle, node] : graph.pool_mut().iter_with_handles()) {
      Base& base = node.base_mut();
      if (base.scripts().empty()) continue;
      // Compacting comes before slot indexes are recorded, because the queues carry those indexes,
      // and before the enabled check, so disabled nodes are compacted too. The loop below
      // dereferences each slot and relies on none being empty afterwards.
      base.compact_scripts();
      if (!base.is_globally_enabled()) continue;
      const auto slots = base.scripts();
      for (usize slot = 0; slot < slots.size(); ++slot) {
        const Script& script = *slots[slot].script;
        // Initialisation is requested by message instead of being done here, as a callback could
        // change the pool this loop is iterating over. A script whose on_init failed is still
        // uninitialised, so the next step asks again.
        if (!script.initialized) {
          Log::verify(graph.script_message_sender().send(
              NodeScriptMessage{NodeScriptMessage::InitScript{handle, slot}}));
        } else if (script.started) {
          update_queue.emplace_back(handle, slot);
        } else {
          start_queue.emplace_back(handle, slot);
        }
      }
    }
  }

  // Callbacks can put new init requests into the channel, and another pass serves them in the same
  // step. If an update in pass 0 leads to one request, pass 1 initialises, starts and updates that
  // script, and pass 2 finds nothing to update and stops. kMaxUpdatePasses bounds scripts that
  // keep causing new ones.
  for (usize update_pass = 0; update_pass < kMaxUpdatePasses; ++update_pass) {
    for (usize init_pass = 0; init_pass < kMaxInitPasses; ++init_pass) {
      // Draining until the channel is empty also picks up what on_init or put_back sends during
      // this loop.
      while (std::optional<NodeScriptMessage> message = graph.script_message_receiver().try_recv()) {
        if (auto* destroy = std::get_if<NodeScriptMessage::DeinitScript>(&message->value)) {
          // Only set aside here: deinit_queue owns the script until message delivery is over, and
          // on_deinit runs then.
          deinit_queue.emplace_back(destroy->node, std::move(destroy->script), destroy->index);
          continue;
        }
        const auto& init = std::get<NodeScriptMessage::InitScript>(message->value);
        std::optional<Script> script = script_slot::take(graph, init.node, init.index);
        // The node may have been removed or disabled since the request was sent. The request is
        // dropped; for a disabled node, the walk above sends a new one once the node is enabled
        // again.
        if (!script) continue;
        if (!script->initialized) {
          ScriptCallContext context = call_context(init.node, init.index);
          if (GameResult result = script->instance().on_init(context); result) {
            script->initialized = true;
            start_queue.emplace_back(init.node, init.index);
          } else {
            env.errors.push_script("on_init", scene_handle, script_error_node(graph, init.node),
                                   std::move(result).error());
          }
        } else {
          // A repeated request must not call on_init twice. The slot is queued for start, where a
          // script that has already started is put back untouched.
          start_queue.emplace_back(init.node, init.index);
        }
        script_slot::put_back(graph, init.node, init.index, std::move(*script));
      }
      if (start_queue.empty()) break;
      for (usize count = start_queue.size(); count > 0; --count) {
        const auto [node, slot] = start_queue.front();
        start_queue.pop_front();
        std::optional<Script> script = script_slot::take(graph, node, slot);
        if (!script) continue;
        if (script->initialized && !script->started) {
          ScriptCallContext context = call_context(node, slot);
          GameResult result = script->instance().on_start(context);
          // Queued for update whatever on_start returned. After a failure started stays false, so
          // the walk in the next step queues the script for on_start again.
          update_queue.emplace_back(node, slot);
          if (result) {
            script->started = true;
          } else {
            env.errors.push_script("on_start", scene_handle, script_error_node(graph, node), std::move(result).error());
          }
        }
        script_slot::put_back(graph, node, slot, std::move(*script));
      }
      // Reached in the last permitted pass only when that pass still had scripts to start, since
      // the break above was not taken.
      if (init_pass + 1 == kMaxInitPasses) {
        Log::warn("Infinite init loop detected! Most likely some of your scripts causing infinite prefab "
                  "instantiation!");
      }
    }
    if (update_queue.empty()) break;
    while (!update_queue.empty()) {
      const auto [node, slot] = update_queue.front();
      update_queue.pop_front();
      call_slot_script(graph, node, slot, scene_handle, env.errors, "on_update", [&](Script& script) {
        ScriptCallContext context = call_context(node, slot);
        return script.instance().on_update(context);
      });
    }
    if (update_pass + 1 == kMaxUpdatePasses) {
      Log::warn("Infinite update loop detected! Most likely some of your scripts causing infinite prefab "
                "instantiation!");
    }
  }

  ScriptMessageDispatcher& dispatcher = scripted.message_dispatcher;
  while (std::optional<ScriptMessage> message = dispatcher.receiver.try_recv()) {
    const ScriptMessageGroupKey key = ScriptMessageGroupKey::of(*message->payload);
    const auto group = dispatcher.groups.find(key);
    // A message without a subscribed node is dropped with a warning; it is not kept for later
    // subscribers.
    if (group == dispatcher.groups.end() || group->second.empty()) {
      Log::warn(fmt::format("Script message {} was sent, but there's no receivers. Did you forgot to subscribe "
                            "your script to the message?",
                            message->debug()));
      continue;
    }
    // Looks the group up afresh for each node, so the answer reflects any change made while
    // earlier receivers handled the message.
    const auto is_member = [&](Handle<Node> node) {
      auto found = dispatcher.groups.find(key);
      return found != dispatcher.groups.end() && found->second.contains(node);
    };
    // Hands the message to the node's scripts in slot order, because subscriptions are recorded
    // per node and not per script. The first take that yields nothing ends the loop, which covers
    // the end of the slots as well as a node that on_message removed or disabled.
    const auto deliver = [&](Handle<Node> node) {
      for (usize slot = 0;; ++slot) {
        std::optional<Script> script = script_slot::take(graph, node, slot);
        if (!script) break;
        ScriptMessageCallContext context{env.dt,           env.elapsed_time, env.plugins,     scene,
                                         scene_handle,     node,             slot,            env.resource_manager,
                                         scripted.message_sender, env.task_pool, env.graphics_context,
                                         env.user_interfaces, env.input_state};
        if (GameResult result = script->instance().on_message(*message->payload, context); !result) {
          env.errors.push_script("on_message", scene_handle, script_error_node(graph, node), std::move(result).error());
        }
        script_slot::put_back(graph, node, slot, std::move(*script));
      }
    };
    std::visit(
        [&](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, ScriptMessageKind::Targeted>) {
            if (is_member(kind.node)) deliver(kind.node);
          } else if constexpr (std::is_same_v<Kind, ScriptMessageKind::Global>) {
            // Copied so that the loop does not depend on the group staying unchanged during the
            // calls.
            const std::vector<Handle<Node>> members(group->second.begin(), group->second.end());
            for (Handle<Node> node : members) deliver(node);
          } else if (kind.routing == RoutingDirection::Up) {
            for (Handle<Node> node = kind.root;;) {
              auto found = graph.try_get_node(node);
              if (!found) break;
              // Read before delivery, because on_message may remove the node and its parent link
              // with it. The climb ends at the first handle that names no node.
              const Handle<Node> parent = (*found)->parent();
              if (is_member(node)) deliver(node);
              node = parent;
            }
          } else {
            // The whole subtree is listed before the first delivery, so receivers may rearrange it
            // without disturbing the walk. Parents come before their children, and siblings are
            // taken last to first: for a root with children A and B, where A has child C, the
            // order is root, B, A, C.
            std::vector<Handle<Node>> order{kind.root};
            std::vector<Handle<Node>> stack;
            if (auto root = graph.try_get_node(kind.root)) {
              const auto children = (*root)->children();
              stack.assign(children.begin(), children.end());
            }
            while (!stack.empty()) {
              const Handle<Node> node = stack.back();
              stack.pop_back();
              if (auto found = graph.try_get_node(node)) {
                const auto children = (*found)->children();
                stack.insert(stack.end(), children.begin(), children.end());
              }
              order.push_back(node);
            }
            for (Handle<Node> node : order) {
              if (is_member(node)) deliver(node);
            }
          }
        },
        message->kind.value);
  }

  // These scripts have already left the graph, so they are called directly and destroyed at the
  // end of their turn, with no put_back. Errors carry the handle from the request, which may no
  // longer name a node.
  while (!deinit_queue.empty()) {
    auto [node, script, slot] = std::move(deinit_queue.front());
    deinit_queue.pop_front();
    dispatcher.unsubscribe_everything(node);
    ScriptDeinitCallContext context{env.elapsed_time, env.plugins,   scene,           scene_handle,
                                    node,             slot,          env.resource_manager, scripted.message_sender,
                                    env.task_pool,    env.graphics_context, env.user_interfaces, env.input_state};
    if (GameResult result = script.instance().on_deinit(context); !result) {
      env.errors.push_script("on_deinit", scene_handle, node, std::move(result).error());
    }
  }
}

// Calls on_deinit on initialised scripts of removed scenes while the scene objects still live in
// the local list; they are destroyed when that list goes out of scope. A scene without a
// ScriptedScene record is destroyed without any callback.
void ScriptProcessor::deinit_destroyed_scenes(ScriptEnvironment& env) {
  auto destroyed = std::move(env.scenes.destruction_list);
  // With the list taken over first, a scene removed from within on_deinit lands in the emptied one
  // and waits for the next call, instead of growing the list being iterated. The clear is needed
  // because moving from a container leaves its content unspecified.
  env.scenes.destruction_list.clear();
  for (auto& [scene_handle, scene] : destroyed) {
    ScriptedScene* scripted = find_scripted_scene(scene_handle);
    if (scripted == nullptr) continue;
    Graph& graph = scene.graph;
    // Walks by index and reads record_count on each turn, so a callback that adds or removes nodes
    // cannot invalidate an iterator.
    for (u32 index = 0; index < graph.pool().record_count(); ++index) {
      const Handle<Node> node = graph.pool().handle_from_index(index);
      for (usize slot = 0;; ++slot) {
        std::optional<Script> script = script_slot::take(graph, node, slot);
        if (!script) break;
        // A script that was never initialised gets no on_deinit, but still returns to its slot and
        // is destroyed with the scene.
        if (script->initialized) {
          ScriptDeinitCallContext context{env.elapsed_time,     env.plugins,     scene,
                                          scene_handle,         node,            slot,
                                          env.resource_manager, scripted->message_sender, env.task_pool,
                                          env.graphics_context, env.user_interfaces, env.input_state};
          if (GameResult result = script->instance().on_deinit(context); !result) {
            env.errors.push_script("on_deinit", scene_handle, node, std::move(result).error());
          }
        }
        script_slot::put_back(graph, node, slot, std::move(*script));
      }
    }
    // Has to come last for this scene, because scripted points into the list being erased from.
    std::erase_if(scripted_scenes, [&](const ScriptedScene& s) { return s.scene_handle == scene_handle; });
  }
}

}  // namespace torvu
