/*
 * Replaces a plugin's code while the engine runs and carries over the scene content it defines.
 * Engine::reload_plugin serializes the nodes and scripts of the plugin's assembly, takes out its
 * constructors, reloads its resources, swaps the plugin and reads the content back with the new
 * constructors. SceneState holds the captured part of one graph, and its tickets keep the pool
 * slots reserved meanwhile. Once capture has begun, an error up to and including the swap goes
 * through fail, which puts constructors and content back.
 */
#include "torvu-impl/engine/hotreload.hpp"

#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/node_container.hpp"

namespace torvu {

namespace {

std::expected<std::vector<u8>, std::string> hotreload_save(const Visitor& visitor) {
  auto bytes = visitor.save_binary_to_vec();
  if (!bytes) return std::unexpected(bytes.error().to_string());
  return std::move(*bytes);
}

bool node_belongs_to(const Node& node, const SerializationContext& context, std::string_view assembly_name) {
  // map() is not const, hence the const_cast; the view is only read here. A type with no
  // registered constructor does not count as the plugin's.
  auto view = const_cast<NodeConstructorContainer&>(context.node_constructors).map();
  const auto entry = view->find(node->id());
  return entry != view->end() && entry->second.assembly_name == assembly_name;
}

bool script_belongs_to(const Script& script, const SerializationContext& context, std::string_view assembly_name) {
  // A script type without a recorded assembly belongs to no plugin, so it is left in place during
  // a reload.
  const std::optional<std::string> name =
      context.script_constructors.assembly_name_of(script.script_type_uuid());
  return name && *name == assembly_name;
}

}  // namespace

// Captures what the assembly owns in one graph and takes it out of there. The inner optional is
// empty when no node or script matched. On an error, what was already removed from this graph is
// restored here, so the caller has only the other graphs to put back.
std::expected<std::optional<SceneState>, std::string> SceneState::try_create_from_plugin(
    Handle<Scene> scene, Graph& graph, const std::shared_ptr<SerializationContext>& context,
    const ResourceManager& resource_manager, const std::shared_ptr<DynTypeConstructorContainer>& dyn_types,
    std::string_view assembly_name) {
  const SerializationContext& serialization_context = *context;
  SceneState state;
  state.scene = scene;
  {
    // Done before any node is touched, so an error here needs nothing put back.
    Visitor visitor;
    if (auto visited = torvu::visit("UserData", graph.user_data, visitor); !visited) {
      return std::unexpected(visited.error().to_string());
    }
    auto bytes = hotreload_save(visitor);
    if (!bytes) return std::unexpected(bytes.error());
    state.user_data = std::move(*bytes);
  }

  NodePool& pool = graph.pool_mut();
  // Walking by index lets nodes be taken out during the loop; a slot that gives a none handle is
  // skipped.
  for (u32 index = 0; index < pool.record_count(); ++index) {
    const Handle<Node> handle = pool.handle_from_index(index);
    if (handle.is_none()) continue;
    NodeState node_state;
    node_state.node = handle;
    // A node of the plugin is saved as a whole, and its script slots are not searched separately.
    // Any other node stays in the graph and gives up only the scripts that come from the plugin.
    if (node_belongs_to(pool.borrow(handle), serialization_context, assembly_name)) {
      // Read before isolate_node, since it is needed to link the node again if the reload fails.
      node_state.former_parent = pool.borrow(handle).parent();
      graph.isolate_node(handle);
      // The ticket keeps the slot reserved while the node is gone, so the restored node returns
      // under the same handle.
      auto [ticket, node] = pool.take_out(handle);
      node->on_removed_from_graph(graph);
      Visitor visitor;
      NodeContainer container(std::move(node));
      auto visited = container.visit("Node", visitor);
      auto bytes = visited ? hotreload_save(visitor) : std::unexpected(visited.error().to_string());
      if (!bytes) {
        // Nothing is lost on a failed save: the node goes back where it was.
        pool.put_back(std::move(ticket), std::move(*container.take()));
        if (node_state.former_parent.is_some()) (void)graph.link_nodes(handle, node_state.former_parent);
        // The node that failed was never added to state, which is why it is put back separately;
        // restore returns the content captured before it.
        if (auto restored = state.restore(graph, context, resource_manager, dyn_types, true); !restored) {
          Log::err(restored.error());
        }
        return std::unexpected(bytes.error());
      }
      node_state.data = std::move(*bytes);
      node_state.reservation.emplace(std::move(ticket));
    } else {
      auto slots = pool.borrow_mut(handle).base_mut().scripts_mut();
      for (usize slot = 0; slot < slots.size(); ++slot) {
        if (!slots[slot].script || !script_belongs_to(*slots[slot].script, serialization_context, assembly_name)) {
          continue;
        }
        // The script leaves but its slot remains, so the slot's index is enough to find the place
        // again.
        ScriptRecord record(std::move(*slots[slot].script));
        // Moving the value out does not empty the holder, so it is reset explicitly.
        slots[slot].script.reset();
        Visitor visitor;
        auto visited = record.visit("Script", visitor);
        auto bytes = visited ? hotreload_save(visitor) : std::unexpected(visited.error().to_string());
        if (!bytes) {
          slots[slot].script = std::move(record.script);
          // Scripts already taken from this same node are so far only in node_state, so it joins
          // state before restore runs.
          if (!node_state.scripts.empty()) state.nodes.push_back(std::move(node_state));
          if (auto restored = state.restore(graph, context, resource_manager, dyn_types, true); !restored) {
            Log::err(restored.error());
          }
          return std::unexpected(bytes.error());
        }
        node_state.scripts.push_back(ScriptState{slot, std::move(*bytes)});
      }
    }
    if (!node_state.data.empty() || !node_state.scripts.empty()) state.nodes.push_back(std::move(node_state));
  }
  if (state.nodes.empty()) return std::optional<SceneState>();
  return std::optional<SceneState>(std::move(state));
}

// Puts the captured content back and goes on after an error, so that one bad node does not cost
// the rest; the first error is returned. relink is true when a failed capture or reload is undone,
// and false after a successful swap. The records are cleared at the end, so a second call does
// nothing.
std::expected<void, std::string> SceneState::restore(Graph& graph, const std::shared_ptr<SerializationContext>& context,
                                                     const ResourceManager& resource_manager,
                                                     const std::shared_ptr<DynTypeConstructorContainer>& dyn_types,
                                                     bool relink) {
  std::expected<void, std::string> first_error;
  NodePool& pool = graph.pool_mut();
  for (NodeState& node_state : nodes) {
    if (node_state.reservation) {
      // Ownership of the ticket moves here, and the paths below either put a node back into the
      // slot or free it.
      Ticket<Node> ticket = std::move(*node_state.reservation);
      node_state.reservation.reset();
      auto visitor = hotreload::make_reading_visitor(node_state.data, context, resource_manager, dyn_types);
      NodeContainer container;
      std::string error;
      if (!visitor) {
        error = visitor.error();
      } else if (auto read = container.visit("Node", *visitor); !read) {
        error = read.error().to_string();
      } else if (!container.is_some()) {
        error = "The saved node is empty";
      }
      if (!error.empty()) {
        // The slot is freed rather than left reserved for a node that never comes back.
        pool.forget_ticket(std::move(ticket));
        // first_error holds a value until something fails, so this test keeps the earliest error
        // and drops later ones.
        if (first_error) first_error = std::unexpected(error);
        continue;
      }
      Node node = std::move(*container.take());
      node.base_mut().on_connected_to_graph(node_state.node, graph.message_sender(), graph.script_message_sender());
      pool.put_back(std::move(ticket), std::move(node));
      // The former parent may itself be gone, in which case no link is made here.
      if (relink && pool.is_valid_handle(node_state.former_parent)) {
        (void)graph.link_nodes(node_state.node, node_state.former_parent);
      }
      Log::info(fmt::format("Node {} was successfully deserialized.", node_state.node.debug()));
      continue;
    }
    for (ScriptState& script_state : node_state.scripts) {
      auto visitor = hotreload::make_reading_visitor(script_state.data, context, resource_manager, dyn_types);
      ScriptRecord record;
      std::string error;
      if (!visitor) {
        error = visitor.error();
      } else if (auto read = record.visit("Script", *visitor); !read) {
        error = read.error().to_string();
      }
      // Checked because the node or its slot may have gone since the capture: with two slots,
      // index 2 is refused.
      auto node = pool.try_borrow_mut(node_state.node);
      if (error.empty() && (!node || script_state.index >= (*node)->base().scripts().size())) {
        error = fmt::format("The node {} lost the script slot {}", node_state.node.debug(), script_state.index);
      }
      if (!error.empty()) {
        if (first_error) first_error = std::unexpected(error);
        continue;
      }
      (*node)->base_mut().scripts_mut()[script_state.index].script = std::move(record.script);
      Log::info(fmt::format("Script {} of node {} was successfully deserialized.", script_state.index,
                            node_state.node.debug()));
    }
  }
  nodes.clear();
  return first_error;
}

namespace hotreload {

// Content read through the visitor can look up the serialization context, resource manager and
// type constructors on its blackboard, so they are registered before the visitor is handed out. A
// null context or dyn_types is left out.
std::expected<Visitor, std::string> make_reading_visitor(std::span<const u8> bytes,
                                                         const std::shared_ptr<SerializationContext>& context,
                                                         const ResourceManager& resource_manager,
                                                         const std::shared_ptr<DynTypeConstructorContainer>& dyn_types) {
  auto visitor = Visitor::load_from_memory(bytes);
  if (!visitor) return std::unexpected(visitor.error().to_string());
  if (context) visitor->blackboard().register_object(context);
  visitor->blackboard().register_object(std::make_shared<ResourceManager>(resource_manager));
  if (dyn_types) visitor->blackboard().register_object(dyn_types);
  return std::move(*visitor);
}

std::expected<void, std::string> deserialize_user_data(Graph& graph, std::span<const u8> bytes,
                                                       const std::shared_ptr<SerializationContext>& context,
                                                       const ResourceManager& resource_manager,
                                                       const std::shared_ptr<DynTypeConstructorContainer>& dyn_types) {
  auto visitor = make_reading_visitor(bytes, context, resource_manager, dyn_types);
  if (!visitor) return std::unexpected(visitor.error());
  // Read into a temporary first, so that a failed read leaves the graph's present user data as it
  // is.
  DynTypeContainer user_data;
  if (auto read = torvu::visit("UserData", user_data, *visitor); !read) return std::unexpected(read.error().to_string());
  graph.user_data = std::move(user_data);
  return {};
}

}  // namespace hotreload

std::expected<void, std::string> Engine::reload_plugin(usize plugin_index, LoopController loop_controller, f32& lag,
                                                       f32 dt) {
  PluginContainer& container = plugins.at(plugin_index);
  ReloadablePlugin* reloadable = container.as_reloadable();
  if (reloadable == nullptr) return std::unexpected(fmt::format("Plugin {} is static and cannot be reloaded!", plugin_index));
  if (!reloadable->is_loaded()) return std::unexpected(fmt::format("Cannot reload unloaded plugin {}!", plugin_index));

  reloadable->prepare_reload();
  const std::string assembly_name(reloadable->loaded_plugin().assembly_name());

  std::vector<SceneState> scene_states;
  std::vector<std::pair<UntypedResource, SceneState>> prefab_states;
  // Whatever was captured goes back before an error is returned.
  const auto restore_all = [&](bool relink) {
    std::expected<void, std::string> result;
    for (auto& [model, state] : prefab_states) {
      Log::info(fmt::format("Deserializing {} prefab content...", model.resource_uuid().to_string()));
      auto header = model.lock();
      auto* ok = header->state.as_ok();
      // A model may have left the loaded state since the capture; its record is then skipped, and
      // dropped by the clear below.
      auto* data = ok ? dynamic_cast<Model*>(&ok->data.get()) : nullptr;
      if (data == nullptr) continue;
      if (auto user = hotreload::deserialize_user_data(data->scene.graph, state.user_data, serialization_context,
                                                       resource_manager, dyn_type_constructors);
          !user && result) {
        result = std::unexpected(user.error());
      }
      if (auto restored = state.restore(data->scene.graph, serialization_context, resource_manager,
                                        dyn_type_constructors, relink);
          !restored && result) {
        result = std::unexpected(restored.error());
      }
    }
    for (SceneState& state : scene_states) {
      Scene* scene = scenes.try_get(state.scene);
      if (scene == nullptr) continue;
      if (auto user = hotreload::deserialize_user_data(scene->graph, state.user_data, serialization_context,
                                                       resource_manager, dyn_type_constructors);
          !user && result) {
        result = std::unexpected(user.error());
      }
      if (auto restored =
              state.restore(scene->graph, serialization_context, resource_manager, dyn_type_constructors, relink);
          !restored && result) {
        result = std::unexpected(restored.error());
      }
    }
    prefab_states.clear();
    scene_states.clear();
    return result;
  };
  // The constructors taken out below; a failed reload puts back those the new code did not
  // register again, so that the captured content can be read back.
  std::vector<std::pair<Uuid, NodeConstructorContainer::Entry>> removed_nodes;
  std::vector<std::pair<Uuid, std::pair<ScriptConstructorContainer::Constructor, std::optional<std::string>>>>
      removed_scripts;
  // Constructors return before the content, because reading nodes and scripts back needs them. An
  // error during the restore is only logged, so the caller gets the reason that started it.
  const auto fail = [&](std::string error) -> std::expected<void, std::string> {
    for (auto& [uuid, entry] : removed_nodes) {
      const bool present = serialization_context->node_constructors.map()->contains(uuid);
      if (!present) serialization_context->node_constructors.add_entry(uuid, [&entry] { return std::move(entry); });
    }
    for (auto& [uuid, entry] : removed_scripts) {
      // Making a script and discarding it serves as the test for whether this type is registered
      // again.
      if (serialization_context->script_constructors.try_create(uuid)) continue;
      if (entry.second) {
        serialization_context->script_constructors.add_with_assembly(uuid, *entry.second, std::move(entry.first));
      } else {
        serialization_context->script_constructors.add(uuid, std::move(entry.first));
      }
    }
    if (auto restored = restore_all(true); !restored) Log::err(restored.error());
    return std::unexpected(std::move(error));
  };

  for (auto [handle, scene] : scenes.pool.iter_with_handles()) {
    auto state = SceneState::try_create_from_plugin(handle, scene.graph, serialization_context, resource_manager,
                                                    dyn_type_constructors, assembly_name);
    if (!state) return fail(state.error());
    if (*state) scene_states.push_back(std::move(**state));
  }
  {
    std::vector<UntypedResource> models;
    {
      // The matching models are gathered first, so that the manager's state is no longer held when
      // they are locked below.
      const auto manager = resource_manager.state();
      for (const TimedEntry& entry : manager->resources()) {
        if (entry.value.type_uuid() == Model::kTypeUuid) models.push_back(entry.value);
      }
    }
    for (UntypedResource& model : models) {
      auto header = model.lock();
      auto* ok = header->state.as_ok();
      auto* data = ok ? dynamic_cast<Model*>(&ok->data.get()) : nullptr;
      if (data == nullptr) continue;
      // A prefab's graph is not one of the engine's scenes, so its state carries a default handle
      // and is paired with the model instead.
      auto state =
          SceneState::try_create_from_plugin(Handle<Scene>(), data->scene.graph, serialization_context,
                                             resource_manager, dyn_type_constructors, assembly_name);
      // Unlocked before fail can run, because restore_all locks models itself.
      header.unlock();
      if (!state) return fail(state.error());
      if (*state) prefab_states.emplace_back(model, std::move(**state));
    }
  }

  // Removal waits until the graphs are captured, because script_belongs_to and node_belongs_to
  // find the assembly through these containers. The entries are kept so that fail can register
  // them again.
  for (const Uuid& uuid : serialization_context->script_constructors.uuids_of_assembly(assembly_name)) {
    if (auto entry = serialization_context->script_constructors.take(uuid)) removed_scripts.emplace_back(uuid, std::move(*entry));
  }
  {
    // Collected first, as removing entries while walking the map would disturb the iteration.
    std::vector<Uuid> doomed;
    {
      auto view = serialization_context->node_constructors.map();
      for (const auto& [uuid, entry] : *view) {
        if (entry.assembly_name == assembly_name) doomed.push_back(uuid);
      }
    }
    for (const Uuid& uuid : doomed) {
      if (auto entry = serialization_context->node_constructors.remove(uuid)) removed_nodes.emplace_back(uuid, std::move(*entry));
    }
  }

  {
    std::vector<UntypedResource> owned;
    {
      const auto manager = resource_manager.state();
      for (const TimedEntry& entry : manager->resources()) {
        if (!entry.value.is_ok()) continue;
        const auto header = entry.value.lock();
        const auto* ok = header->state.as_ok();
        if (ok && ok->data.get().reflect().assembly_name() == assembly_name) owned.push_back(entry.value);
      }
    }
    for (const UntypedResource& resource : owned) {
      Log::info(fmt::format("Reloading {} resource, because it is used in plugin {}",
                            resource.resource_uuid().to_string(), assembly_name));
      resource_manager.reload_resource(resource);
    }
    // Waiting starts only after the reloads have all been requested. The results are discarded, so
    // one resource that fails to load does not stop the plugin's reload.
    for (const UntypedResource& resource : owned) (void)block_on(resource.wait());
  }

  Visitor plugin_visitor;
  if (auto saved = container.get().visit("Plugin", plugin_visitor); !saved) return fail(saved.error().to_string());
  auto plugin_bytes = hotreload_save(plugin_visitor);
  if (!plugin_bytes) return fail(plugin_bytes.error());
  Log::info(fmt::format("Plugin {} was serialized successfully!", plugin_index));

  auto reloaded = reloadable->reload([&](Plugin& plugin) -> std::expected<void, std::string> {
    // Registration runs before the saved fields are read, since those may need the types it
    // registers. An error from on_register goes to game_errors and does not end the reload by
    // itself.
    PluginRegistrationContext registration{serialization_context, dyn_type_constructors, resource_manager};
    game_errors.verify_plugin("register", plugin.on_register(registration));
    resource_manager.update_or_load_registry();
    auto visitor =
        hotreload::make_reading_visitor(*plugin_bytes, serialization_context, resource_manager, dyn_type_constructors);
    if (!visitor) return std::unexpected(visitor.error());
    if (auto read = plugin.visit("Plugin", *visitor); !read) return std::unexpected(read.error().to_string());
    return {};
  });
  if (!reloaded) return fail(reloaded.error());

  // The new code is in place by now and restore_all has emptied the lists, so an error is returned
  // directly rather than through fail.
  if (auto restored = restore_all(false); !restored) return std::unexpected(restored.error());

  // on_loaded is given these blank statistics instead of the engine's, while the other fields are
  // passed on from context.
  EnginePerformanceStatistics zero_statistics;
  PluginContext context = plugin_context(loop_controller, lag, dt);
  PluginContext zeroed{context.loop_controller,      context.scenes,           context.resource_manager,
                       context.user_interfaces,      context.graphics_context, context.lag,
                       context.serialization_context, context.dyn_type_constructors, zero_statistics,
                       context.script_processor,     context.task_pool,        context.input_state,
                       context.dt,                   context.elapsed_time};
  game_errors.verify_plugin("on_loaded", container.get().on_loaded(zeroed));
  Log::info(fmt::format("Plugin {} was successfully reloaded!", plugin_index));
  return {};
}

}  // namespace torvu
