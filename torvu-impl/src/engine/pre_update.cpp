/*
 * Advances the engine by one step of dt. Finished background tasks reach their handlers first,
 * then plugins update and receive user interface messages, then scripts run, resources and
 * reloaded models are brought up to date, and enabled scenes are updated last. With plugins
 * disabled the whole first part is skipped, task results and interface messages included. Handlers
 * and plugins may change scenes and interfaces while they run, so the code looks objects up again
 * after such calls instead of keeping pointers.
 */
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace {
// A negative difference is reported as zero, so the statistics never hold a negative time.
std::chrono::nanoseconds pre_update_elapsed(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() < 0 ? std::chrono::nanoseconds(0)
                             : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

constexpr usize kRenderTargetLogId = 0x7e4d'0000'0000;

// The size of a scene's render target when it is a loaded rectangle texture; otherwise why not.
std::expected<glm::vec2, std::string_view> render_target_size(const UntypedResource& target) {
  // The lock is held until the function returns, so the state and the texture data cannot change
  // while they are read. The error texts are literals and outlive it.
  const auto header = target.lock();
  const auto* ok = header->state.as_ok();
  if (ok == nullptr) {
    if (std::holds_alternative<ResourceState::Pending>(header->state.value)) return std::unexpected("still loading");
    if (std::holds_alternative<ResourceState::LoadError>(header->state.value)) return std::unexpected("failed to load");
    return std::unexpected("not loaded");
  }
  // The data is stored without its type, so a resource of another type shows up here as a null
  // cast.
  const auto* texture = dynamic_cast<const Texture*>(&ok->data.get());
  if (texture == nullptr) return std::unexpected("not a texture");
  const auto* rectangle = std::get_if<TextureKind::Rectangle>(&texture->kind.value);
  if (rectangle == nullptr) return std::unexpected("not a rectangle texture");
  return glm::vec2(static_cast<f32>(rectangle->width), static_cast<f32>(rectangle->height));
}
}  // namespace

void Engine::pre_update(f32 dt, LoopController loop_controller, f32& lag) {
  const auto start = std::chrono::steady_clock::now();

  if (plugins_enabled_) {
    // Background task results, one at a time without waiting.
    while (std::optional<TaskResult> result = task_pool.next_task_result()) {
      // Taking the handler out of the map before calling it means it runs at most once, and it can
      // register new tasks without disturbing the one being run.
      if (auto plugin_handler = task_pool.plugin_task_handlers.extract(result->id)) {
        PluginContext context = plugin_context(loop_controller, lag, dt);
        game_errors.verify_plugin("handle_async_tasks",
                                  plugin_handler.mapped()(std::move(result->payload), plugins, context));
        continue;
      }
      auto node_handler = task_pool.node_task_handlers.extract(result->id);
      // A result without a handler is dropped, and so is one whose scene, node or script has gone
      // by the time the task finished.
      if (!node_handler) continue;
      TaskPoolHandler::NodeTaskHandler& handler = node_handler.mapped();
      ScriptedScene* scripted = script_processor.find_scripted_scene(handler.scene);
      Scene* scene = scripted ? scenes.try_get(handler.scene) : nullptr;
      if (scene == nullptr) continue;
      auto node = scene->graph.try_get_node_mut(handler.node);
      if (!node) continue;
      auto scripts = (*node)->base_mut().scripts_mut();
      if (handler.script_index >= scripts.size() || !scripts[handler.script_index].script) continue;
      // The script leaves its slot for the duration of the call, because the handler can reach the
      // scene and may remove the node or change its script list. The reset is needed since a
      // moved-from optional still counts as filled.
      Script script = std::move(*scripts[handler.script_index].script);
      scripts[handler.script_index].script.reset();
      ScriptCallContext context{dt,
                                elapsed_time,
                                plugins,
                                *scene,
                                handler.scene,
                                handler.node,
                                handler.script_index,
                                resource_manager,
                                scripted->message_sender,
                                scripted->message_dispatcher,
                                task_pool,
                                graphics_context,
                                user_interfaces,
                                input_state};
      game_errors.verify_plugin("handle_async_tasks",
                                handler.handler(std::move(result->payload), script.instance(), context));
      // The node and its slots are looked up afresh, as the handler may have invalidated the
      // earlier ones.
      auto after = scene->graph.try_get_node_mut(handler.node);
      if (!after) continue;
      auto slots = (*after)->base_mut().scripts_mut();
      if (handler.script_index >= slots.size()) continue;
      // A script marked for deletion during the call is not put back; the message takes ownership
      // of it so that it can still be deinitialized.
      if (slots[handler.script_index].should_be_deleted) {
        Log::verify(scene->graph.script_message_sender().send(NodeScriptMessage{
            NodeScriptMessage::DeinitScript{handler.node, handler.script_index, std::move(script)}}));
      } else {
        slots[handler.script_index].script = std::move(script);
      }
    }

    {
      PluginContext context = plugin_context(loop_controller, lag, dt);
      for (PluginContainer& plugin : plugins) game_errors.verify_plugin("update", plugin.get().update(context));
    }

    // Only the messages queued when a user interface's turn comes are delivered in this pass:
    // two widgets answering each other would otherwise keep the main thread here for good.
    std::vector<UiHandle> ui_handles;
    // Handles are copied first, so plugins can add or remove interfaces without breaking the
    // iteration.
    for (auto [handle, ui] : user_interfaces.iter_with_handles()) ui_handles.push_back(handle);
    for (UiHandle handle : ui_handles) {
      auto ui = user_interfaces.try_borrow_mut(handle);
      if (!ui) continue;
      // With 3 messages queued at this point, at most 3 are routed; a fourth one posted by a
      // plugin meanwhile stays for a later pass.
      usize budget = (**ui)->queued_message_count();
      while (budget-- > 0) {
        // Borrowed again for each message, since a plugin may have removed the interface while
        // handling the previous one.
        auto live = user_interfaces.try_borrow_mut(handle);
        if (!live) break;
        std::unique_ptr<UiAppMessage> message = (**live)->route_next_message();
        if (!message) break;
        PluginContext context = plugin_context(loop_controller, lag, dt);
        for (PluginContainer& plugin : plugins) {
          game_errors.verify_plugin("on_ui_message", plugin.get().on_ui_message(context, *message, handle));
        }
      }
    }
  }
  // Covers task results and interface messages as well as the plugin updates.
  performance_statistics.plugins_time = pre_update_elapsed(start);

  const auto scripts_start = std::chrono::steady_clock::now();
  handle_scripts(dt);
  performance_statistics.scripts_time = pre_update_elapsed(scripts_start);

  resource_manager.update(dt);
  // Comes before the scene loop below, so scenes are updated after pending model reloads have been
  // handled.
  propagate_model_reloads();
  if (InitializedGraphicsContext* context = graphics_context.as_initialized();
      context != nullptr && context->renderer->scene_renderer) {
    context->renderer->scene_renderer->update_caches(dt);
  }

  // Without a window the size stays 1 by 1, which keeps width divided by height finite.
  glm::vec2 window_size(1.0f, 1.0f);
  if (std::optional<glm::uvec2> inner = graphics_context.window_inner_size()) window_size = glm::vec2(*inner);

  const GraphUpdateSwitches switches{};
  for (auto [handle, scene] : scenes.pool.iter_with_handles()) {
    if (!scene.enabled.get()) continue;
    glm::vec2 frame_size = window_size;
    if (const auto& target = scene.rendering_options.get().render_target) {
      auto size = render_target_size(*target);
      if (size) {
        frame_size = *size;
      } else {
        // The pool index is added to the base so that scenes in different slots have their own
        // ids, and a warning for slot 2 does not silence one for slot 3.
        Log::writeln_once(kRenderTargetLogId + handle.index(), LogLevel::Warning,
                          fmt::format("The render target of scene {} is {}; the scene is updated at the "
                                      "window's size instead.",
                                      handle_display(handle), size.error()));
      }
    }
    scene.update(frame_size, dt, switches);
  }
}

}  // namespace torvu
