/*
 * Turns platform events into engine work. handle_event updates the input state first, then calls
 * plugins and scripts, and last does the built-in handling, where AboutToWait runs a game loop
 * iteration and RedrawRequested draws a frame through redraw. Plugins are enabled by the first
 * event that finds the resource registry loaded. The lag and last update time in state_, together
 * with the frame due time set by redraw, let idle_time work out how long the event loop may sleep.
 */
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/executor.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/script.hpp"

namespace torvu {

namespace {
template <class... F>
struct windowed_overloads : F... {
  using F::operator()...;
};
// Spelled out for clang 16, which deduces no aggregate's arguments.
template <class... F>
windowed_overloads(F...) -> windowed_overloads<F...>;

// A later start than end counts as zero, so lag and statistics never receive a negative time.
f32 windowed_seconds_between(LoopClock::TimePoint from, LoopClock::TimePoint to) {
  if (to < from) return 0.0f;
  return std::chrono::duration<f32>(to - from).count();
}
}  // namespace

WindowedLoopHandler::WindowedLoopHandler(Engine& engine, std::optional<std::string> override_scene,
                                         std::shared_ptr<u32> desired_update_rate,
                                         std::shared_ptr<u32> frame_rate_limit, LoopTiming timing, LoopClock& clock)
    : engine_(engine),
      override_scene_(std::move(override_scene)),
      desired_update_rate_(std::move(desired_update_rate)),
      frame_rate_limit_(std::move(frame_rate_limit)),
      timing_(timing),
      clock_(clock) {
  state_.last_update_time = clock_.now();
}

// Length of one update in seconds: a rate of 50 gives 0.02. A rate of 0 is treated as 1, which
// avoids dividing by zero. The rate is read through the shared pointer on each call, so a change
// takes effect with the next event.
f32 WindowedLoopHandler::step_length() const {
  return 1.0f / static_cast<f32>(std::max(*desired_update_rate_, 1u));
}

void WindowedLoopHandler::handle_event(const Event& event, ActiveEventLoop& event_loop) {
  // Polling is the starting point for each event; only the idle check at the end may replace it
  // with a timed wait.
  event_loop.set_poll();
  // Comes before the plugin and script callbacks, so they see input that already includes this
  // event.
  engine_.input_state.handle_event(event);
  const f32 dt = step_length();
  const LoopController controller = LoopController::event_loop(event_loop);

  if (engine_.plugins_enabled()) {
    PluginContext context = engine_.plugin_context(controller, state_.lag, dt);
    for (PluginContainer& plugin : engine_.plugins) {
      engine_.game_errors.verify_plugin("on_os_event", plugin.get().on_os_event(event, context));
    }
  } else if (engine_.resource_manager.registry_is_loaded()) {
    // The event that enables the plugins is not passed to their on_os_event; they receive events
    // from the next one on.
    engine_.enable_plugins(override_scene_, true, controller);
    // Graphics events queued so far are replayed in their original order, so the newly enabled
    // plugins see creation and destruction in sequence.
    while (!pending_graphics_events_.empty()) {
      const GraphicsEvent pending = pending_graphics_events_.front();
      pending_graphics_events_.pop_front();
      if (pending == GraphicsEvent::Destroyed) {
        engine_.handle_graphics_context_destroyed_by_plugins(event_loop, state_.lag, dt);
      } else {
        engine_.handle_graphics_context_created_by_plugins(event_loop, state_.lag, dt);
      }
    }
  }

  call_scripts_on_os_event(event, engine_.register_scripted_scenes());

  std::visit(
      windowed_overloads{
          [&](const WindowEvent& window) {
            if (const auto* resized = std::get_if<window_event::Resized>(&window.value)) {
              if (auto* context = engine_.graphics_context.as_initialized()) {
                context->renderer->set_frame_size(resized->width, resized->height);
              }
            } else if (std::holds_alternative<window_event::CloseRequested>(window.value)) {
              event_loop.exit();
            } else if (std::holds_alternative<window_event::RedrawRequested>(window.value)) {
              // Leaves only this lambda: a redraw that came too early is not passed on to the
              // interfaces, but the idle check below still runs.
              if (!redraw(event_loop)) return;
            }
            if (std::optional<UiHostInputEvent> ui_event = UiHostInputEvent::translate(window)) {
              for (UiBox& ui : engine_.user_interfaces) ui->process_input_event(*ui_event);
            }
          },
          [&](const shell_event::Suspended&) {
            if (auto done = engine_.destroy_graphics_context(event_loop, pending_graphics_events_, state_.lag, dt);
                !done) {
              panic(fmt::format("Unable to destroy graphics context!: {}", done.error().debug()));
            }
          },
          [&](const shell_event::Resumed&) {
            if (auto done =
                    engine_.initialize_graphics_context(event_loop, pending_graphics_events_, state_.lag, dt);
                !done) {
              panic(fmt::format("Unable to initialize graphics context!: {}", done.error().debug()));
            }
          },
          [&](const shell_event::AboutToWait&) {
            game_loop_iteration(engine_, controller, clock_, state_, timing_, dt);
          },
          [](const auto&) {},
      },
      event.value);

  // A loop iteration ends with these two; whichever comes last decides how the loop goes on.
  const auto* window = std::get_if<WindowEvent>(&event.value);
  const bool ends_iteration = std::holds_alternative<shell_event::AboutToWait>(event.value) ||
                              (window != nullptr && std::holds_alternative<window_event::RedrawRequested>(window->value));
  // A loop that has been told to exit must not be put to sleep first.
  if (timing_.wait_when_idle && ends_iteration && !event_loop.exiting()) {
    if (const std::optional<std::chrono::nanoseconds> idle = idle_time()) event_loop.set_wait(*idle);
  }
}

// Time until the next update or frame is due, whichever is sooner; nothing means keep polling.
// With 20 ms steps, 5 ms of lag and a frame due in 4 ms, the update is 15 ms away and the result
// is 4 ms. Without a frame rate limit there is no waiting, since frames are then drawn as fast as
// possible.
std::optional<std::chrono::nanoseconds> WindowedLoopHandler::idle_time() {
  if (*frame_rate_limit_ == 0) return std::nullopt;
  const LoopClock::TimePoint now = clock_.now();
  // state_.lag dates from the last update, so the time since then is added to get the lag as of
  // now.
  const f32 lag = state_.lag + windowed_seconds_between(state_.last_update_time, now);
  const f32 dt = step_length();
  if (lag >= dt) return std::nullopt;
  LoopClock::TimePoint due =
      now + std::chrono::duration_cast<LoopClock::TimePoint::duration>(std::chrono::duration<f64>(dt - lag));
  if (next_frame_due_ && *next_frame_due_ < due) due = *next_frame_due_;
  // A frame that is already overdue gives no time to wait.
  if (due <= now) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
}

void WindowedLoopHandler::call_scripts_on_os_event(const Event& event, const std::vector<Handle<Scene>>& scenes) {
  // Every event would walk every node of every scene otherwise.
  if (ScriptRecord::live_count() == 0) return;
  const f32 dt = step_length();
  for (Handle<Scene> scene_handle : scenes) {
    ScriptedScene* scripted = engine_.script_processor.find_scripted_scene(scene_handle);
    Scene* scene = engine_.scenes.try_get(scene_handle);
    if (scripted == nullptr || scene == nullptr || !scene->enabled.get()) continue;
    // Handles are collected first, because a script may add or remove nodes, which must not happen
    // while the pool is being iterated.
    std::vector<Handle<Node>> nodes;
    for (auto [handle, node] : scene->graph.pool().iter_with_handles()) {
      if (!node.base().scripts().empty()) nodes.push_back(handle);
    }
    for (Handle<Node> node : nodes) {
      for (usize slot = 0;; ++slot) {
        // Checked again for every slot, as the previous callback may have removed the node or
        // changed its scripts.
        auto live = scene->graph.try_get_node(node);
        if (!live || slot >= (*live)->base().scripts().size()) break;
        std::optional<Script> script = script_slot::take(scene->graph, node, slot);
        // An empty slot does not end the loop; the slot count above does, so scripts in later
        // slots still get the event.
        if (!script) continue;
        // Scripts that have not yet been through on_init and on_start successfully do not see
        // events.
        if (script->initialized && script->started) {
          ScriptCallContext context{dt,
                                    engine_.elapsed_time,
                                    engine_.plugins,
                                    *scene,
                                    scene_handle,
                                    node,
                                    slot,
                                    engine_.resource_manager,
                                    scripted->message_sender,
                                    scripted->message_dispatcher,
                                    engine_.task_pool,
                                    engine_.graphics_context,
                                    engine_.user_interfaces,
                                    engine_.input_state};
          if (auto result = script->instance().on_os_event(event, context); !result) {
            // Looked up after the call, because the callback may have removed its own node; the
            // error is then reported under an empty handle.
            const bool alive = scene->graph.try_get_node(node).has_value();
            engine_.game_errors.push_script("on_os_event", scene_handle, alive ? node : Handle<Node>(),
                                            std::move(result).error());
          }
        }
        script_slot::put_back(scene->graph, node, slot, std::move(*script));
      }
    }
  }
}

// Draws and presents one frame. Returns false, with nothing changed, when the frame rate limit
// says it is too early; returns true otherwise, even if there is no graphics context to draw with.
bool WindowedLoopHandler::redraw(ActiveEventLoop& event_loop) {
  const u32 limit = *frame_rate_limit_;
  const LoopClock::TimePoint now = clock_.now();
  if (limit != 0 && next_frame_due_ && now < *next_frame_due_) return false;
  if (limit != 0) {
    // The next frame is due one period after this one was due, not after it was drawn, so
    // time spent between the due time and the redraw event does not lower the rate.
    const auto period = std::chrono::duration_cast<LoopClock::TimePoint::duration>(
        std::chrono::duration<f64>(1.0 / static_cast<f64>(limit)));
    // With a limit of 50 the period is 20 ms. A frame due at 100 ms and drawn at 103 makes the
    // next one due at 120, not 123. If it is drawn only at 125, then 120 has already passed, and
    // the schedule restarts at 145 instead of rushing to catch up.
    if (next_frame_due_ && *next_frame_due_ + period > now) {
      *next_frame_due_ += period;
    } else {
      next_frame_due_ = now + period;
    }
  } else {
    // Forgets the old schedule, so a limit set again later starts from its own first frame.
    next_frame_due_.reset();
  }

  const f32 dt = step_length();
  if (engine_.plugins_enabled()) {
    PluginContext context = engine_.plugin_context(LoopController::event_loop(event_loop), state_.lag, dt);
    for (PluginContainer& plugin : engine_.plugins) {
      engine_.game_errors.verify_plugin("before_rendering", plugin.get().before_rendering(context));
    }
  }
  for (UiBox& ui : engine_.user_interfaces) ui->set_drawing_elapsed_time(engine_.elapsed_time);

  if (auto* context = engine_.graphics_context.as_initialized()) {
    ClearRenderer& renderer = *context->renderer;
    FrameStatistics& statistics = renderer.statistics;
    // A window with no area, such as a minimised one, has nothing to draw into; presenting and
    // frame counting below still go on.
    if (renderer.frame_size.x != 0 && renderer.frame_size.y != 0) {
      renderer.server->invalidate_resource_bindings_cache();
      statistics.frame_start_time = clock_.now();
      // Interfaces drawn only on changes are drawn when they asked for it.
      std::vector<UiRenderRequest> ui_requests;
      for (UiBox& ui : engine_.user_interfaces) {
        // The short circuit matters: take_render_request is called only for interfaces in
        // OnChanges mode.
        if (ui->render_mode() == UiHost::RenderMode::OnChanges && !ui->take_render_request()) continue;
        ui_requests.push_back(UiRenderRequest{ui.get(), ui->draw_list(), ui->render_target(), Color{255, 255, 255, 255}});
      }
      if (renderer.scene_renderer) {
        // The frame server presents below, with the window's pre-present notice first.
        if (auto drawn = renderer.scene_renderer->render_frame(engine_.scenes.pool, engine_.elapsed_time, false,
                                                               ui_requests);
            !drawn) {
          // A failed render is logged, and the frame is still presented and counted.
          Log::err(fmt::format("Unable to render the frame. Reason: {}", drawn.error().to_string()));
        }
      } else {
        // With no scene renderer, the window is at least cleared over its full size, so the swap
        // below presents a defined colour.
        renderer.server->clear_back_buffer(
            ViewportRect{0, 0, static_cast<i32>(renderer.frame_size.x), static_cast<i32>(renderer.frame_size.y)},
            renderer.back_buffer_clear_color, 1.0f, 0);
        renderer.server->set_polygon_fill_mode_fill();
      }
    }
    // Taken before the swap, so pure_frame_time covers only the drawing work, while
    // capped_frame_time below also includes any waiting inside swap_buffers.
    const LoopClock::TimePoint before_present = clock_.now();
    statistics.pure_frame_time = windowed_seconds_between(statistics.frame_start_time, before_present);
    ++statistics.frame_counter;
    // The rate is the number of frames counted since the last commit, refreshed once a second or
    // more has passed: 60 frames in that time are shown as 60, and counting restarts at 0.
    if (windowed_seconds_between(statistics.last_fps_commit_time, before_present) >= 1.0f) {
      statistics.last_fps_commit_time = before_present;
      statistics.frames_per_second = statistics.frame_counter;
      statistics.frame_counter = 0;
    }
    context->window->pre_present_notify();
    renderer.server->swap_buffers();
    statistics.capped_frame_time = windowed_seconds_between(statistics.frame_start_time, clock_.now());
    statistics.pipeline = renderer.server->pipeline_statistics();
  }

  last_frame_time_ = clock_.now();
  // Tested before the increment, because an unsigned counter would otherwise wrap to 0 without
  // notice.
  if (state_.frame_number == std::numeric_limits<usize>::max()) panic("attempt to add with overflow");
  ++state_.frame_number;
  return true;
}

}  // namespace torvu
