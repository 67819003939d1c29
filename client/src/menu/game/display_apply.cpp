/*
 * Applies changed display settings to the running window and renderer. apply_display_settings sets
 * fullscreen, vsync and FXAA at once, but records a windowed size as a pending resize.
 * follow_windowed_resize has to be called repeatedly afterwards: it compares the real size with
 * the target and asks again until they match or the requests run out. An empty pending resize
 * means there is nothing left to follow.
 */
#include "client/menu/game/display_apply.hpp"

#include "client/config/client_config.hpp"
#include "client/config/display_mode.hpp"
#include "client/config/settings.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl/server.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client {

namespace display_apply_cpp {

constexpr std::string_view kTarget = "client::ui::main_menu";
constexpr game::u8 kResizeRequests = 60;

// A refused request is logged and the window goes on with the interval the driver keeps.
void apply_vsync(torvu::GlGraphicsServer& server, VsyncMode mode) {
  // Empty means success. In the adaptive case interval 1 is tried when the driver refuses -1, and
  // a refusal is reported only if both fail.
  std::string_view refusal;
  switch (mode) {
    case VsyncMode::Off:
      if (!server.try_set_swap_interval(0))
        refusal = "set_swap_interval(DontWait) failed at runtime — driver rejected vsync-off request";
      break;
    case VsyncMode::On:
      if (!server.try_set_swap_interval(1))
        refusal =
            "set_swap_interval(Wait(1)) failed at runtime — driver rejected vsync-on request, frames will tear. "
            "Check driver config (on Linux+NVIDIA: enable ForceCompositionPipeline in nvidia-settings, or set "
            "__GL_SYNC_TO_VBLANK=1).";
      break;
    case VsyncMode::Adaptive:
      // The adaptive interval is all bits set.
      if (!server.try_set_swap_interval(-1) && !server.try_set_swap_interval(1))
        refusal =
            "set_swap_interval fallback Wait(1) failed at runtime after Adaptive was rejected — driver refuses both "
            "adaptive and standard vsync.";
      break;
  }
  if (!refusal.empty()) {
    VLOG_ERROR(display_apply_cpp::kTarget, "{}", refusal);
    return;
  }
  VLOG_INFO(display_apply_cpp::kTarget, "Applied vsync: {}", vsync_mode_name(mode));
}

}  // namespace display_apply_cpp

void apply_display_settings(MenuState& menu, const GameSettings& settings, const ClientConfig& config,
                            torvu::GraphicsContext& graphics) {
  using namespace display_apply_cpp;
  // Cleared before the context is checked, so a call without an initialised context also uses up
  // the request.
  menu.pending_settings_apply = false;
  torvu::InitializedGraphicsContext* initialized = graphics.as_initialized();
  if (initialized == nullptr) return;
  torvu::Window& window = *initialized->window;
  window.set_fullscreen(settings_apply_fullscreen(WindowMonitors(window), settings, config));
  // A background window is given the windowed size whatever the window mode is.
  if (config.background_window || settings.window_mode == WindowMode::Windowed) {
    window.unmaximize();
    menu.pending_windowed_resize = PendingWindowedResize{settings.resolution, kResizeRequests};
  }
  // A context that only clears its frames has no renderer to set.
  if (!initialized->renderer || !initialized->renderer->scene_renderer) return;
  torvu::Renderer& renderer = *initialized->renderer->scene_renderer;
  auto* server = dynamic_cast<torvu::GlGraphicsServer*>(&renderer.server());
  if (server == nullptr)
    torvu::panic("renderer graphics server is not GlGraphicsServer — live vsync reapply only implemented for the GL backend");
  apply_vsync(*server, settings.vsync);
  // Starts from the renderer's present settings so that the other quality values are kept and FXAA
  // alone changes.
  torvu::QualitySettings quality = renderer.quality_settings();
  quality.fxaa_enabled = settings.fxaa;
  (void)renderer.set_quality_settings(quality);
  VLOG_INFO(display_apply_cpp::kTarget, "Applied FXAA: {}", settings.fxaa ? "on" : "off");
}

void follow_windowed_resize(GameSettings& settings, std::optional<PendingWindowedResize>& pending_windowed_resize,
                            torvu::GraphicsContext& graphics) {
  using namespace display_apply_cpp;
  torvu::InitializedGraphicsContext* initialized = graphics.as_initialized();
  if (!pending_windowed_resize || initialized == nullptr) return;
  torvu::Window& window = *initialized->window;
  PendingWindowedResize& resize = *pending_windowed_resize;
  const glm::uvec2 inner = window.inner_size();
  // Copied out, because the reset below destroys the pending resize while the log line still needs
  // the size.
  const auto [tw, th] = resize.target;
  if (inner.x == tw && inner.y == th) {
    pending_windowed_resize.reset();
    VLOG_INFO(display_apply_cpp::kTarget, "Windowed resize reached target {}x{} (physical)", tw, th);
    return;
  }
  // The count drops by one per call that finds the wrong size. After the last request one more
  // call compares the sizes before giving up, so that request too has a chance to take effect.
  if (resize.frames_remaining > 0) {
    if (window.is_maximized()) window.unmaximize();
    window.request_inner_size({tw, th});
    --resize.frames_remaining;
    return;
  }
  // Giving up adopts the real size as the setting. A fullscreen mode is left out, since its size
  // is not the player's windowed choice, and so is a window that reports 0 in either direction,
  // which would otherwise be stored as the resolution.
  if (settings.window_mode == WindowMode::Windowed && inner.x != 0 && inner.y != 0) {
    settings.resolution = {inner.x, inner.y};
    VLOG_WARN(display_apply_cpp::kTarget, "Window manager refused inner-size request {}x{}; keeping actual {}x{} and updating saved resolution",
              tw, th, inner.x, inner.y);
  }
  pending_windowed_resize.reset();
}

}  // namespace varlen::client
