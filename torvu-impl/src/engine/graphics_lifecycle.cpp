/*
 * Moves the engine between its two graphics states, making the window and renderer in one
 * direction and tearing them down in the other. Both functions refuse to run when the engine is
 * already in the target state, and both change graphics_context before anyone is told. Plugins
 * hear of the change at once if they are enabled; otherwise an event is queued in pending for the
 * caller. On the way down, the window's present look is saved in the parameters, from which the
 * next window is built.
 */
#include <deque>

#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace torvu {

std::expected<void, EngineError> Engine::initialize_graphics_context(ActiveEventLoop& event_loop,
                                                                     std::deque<GraphicsEvent>& pending, f32& lag,
                                                                     f32 dt) {
  if (graphics_context.is_initialized()) {
    return std::unexpected(EngineError::custom("Graphics context is already initialized!"));
  }
  // A copy, because graphics_context.set below replaces the state that params() refers into.
  const GraphicsContextParams params = graphics_context.params();
  auto made = (*params.graphics_server_constructor)(params, event_loop, params.window_attributes,
                                                    params.named_objects);
  if (!made) return std::unexpected(EngineError{EngineError::Renderer{std::move(made).error()}});
  const glm::uvec2 size = made->window->inner_size();
  auto renderer = std::make_unique<ClearRenderer>(std::move(made->server), size, std::chrono::steady_clock::now());
  // The frame-only constructor returns no graphics server, and then there is no scene renderer to
  // set up. A failure here returns before set, so the engine stays uninitialized.
  if (made->graphics_server) {
    if (auto created = renderer->create_scene_renderer(std::move(made->graphics_server)); !created)
      return std::unexpected(EngineError{EngineError::Renderer{std::move(created).error()}});
    renderer->scene_renderer->subscribe_to_resource_events(resource_manager);
    renderer->scene_renderer->set_task_pool(task_pool.task_pool());
  }
  for (UiBox& ui : user_interfaces) ui->set_screen_size(glm::vec2(size));
  graphics_context.set(InitializedGraphicsContext{std::move(made->window), std::move(renderer), params});
  if (plugins_enabled_) {
    handle_graphics_context_created_by_plugins(event_loop, lag, dt);
  } else {
    pending.push_back(GraphicsEvent::Initialized);
  }
  return {};
}

std::expected<void, EngineError> Engine::destroy_graphics_context(ActiveEventLoop& event_loop,
                                                                  std::deque<GraphicsEvent>& pending, f32& lag,
                                                                  f32 dt) {
  InitializedGraphicsContext* context = graphics_context.as_initialized();
  if (context == nullptr) return std::unexpected(EngineError::custom("Graphics context is already destroyed!"));
  // What the window looks like now, so that the next one is made equal to it.
  const Window& window = *context->window;
  // Refers into the current context, so it has to be read before set replaces that context.
  const WindowAttributes& kept = context->params.window_attributes;
  WindowAttributes attributes;
  attributes.inner_size = window.inner_size();
  attributes.position = window.outer_position();
  attributes.resizable = window.is_resizable();
  attributes.title = window.title();
  attributes.maximized = window.is_maximized();
  // If the window cannot tell whether it is visible, it is taken to be.
  attributes.visible = window.is_visible().value_or(true);
  attributes.decorations = window.is_decorated();
  attributes.resize_increments = window.resize_increments();
  // These four are carried over from the old parameters rather than read back from the window.
  attributes.min_inner_size = kept.min_inner_size;
  attributes.max_inner_size = kept.max_inner_size;
  attributes.transparent = kept.transparent;
  attributes.active = kept.active;
  GraphicsContextParams params = context->params;
  params.window_attributes = std::move(attributes);
  graphics_context.set(UninitializedGraphicsContext{std::move(params)});
  if (plugins_enabled_) {
    handle_graphics_context_destroyed_by_plugins(event_loop, lag, dt);
  } else {
    pending.push_back(GraphicsEvent::Destroyed);
  }
  return {};
}

}  // namespace torvu
