/*
 * Works out how the game window opens and which fullscreen state it should have, from the saved
 * settings and the start-up configuration. The window's first attributes are chosen without asking
 * for monitors; match_start_fullscreen and settings_apply_fullscreen then reduce their inputs to a
 * mode and a size and leave the choice of monitor and video mode to desired_fullscreen. A result
 * of nullopt means a plain window. A background window stays windowed on all these paths.
 */
#include "client/config/display_mode.hpp"

#include <fmt/format.h>

#include <tuple>

#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

torvu::WindowAttributes start_window_attributes(const GameSettings& settings, const ClientConfig& config) {
  torvu::WindowAttributes attributes;
  attributes.title = "VarLen";
  if (settings.window_mode == WindowMode::Borderless && !config.background_window &&
      !config.resolution_override) {
    attributes.fullscreen = torvu::Fullscreen{torvu::Fullscreen::Borderless{}};
  } else {
    // Exclusive also opens as a window of the wanted size: its video mode has to come from a
    // monitor's own list, which desired_fullscreen searches.
    const auto [w, h] = config.resolution_override.value_or(settings.resolution);
    attributes.inner_size = glm::uvec2(w, h);
  }
  if (config.background_window) {
    attributes.active = false;
    attributes.x11_window_type = torvu::X11WindowType::Utility;
    // Nobody watches a background window (a host's bots), and on a display without a compositor
    // one that lay over the host's window would show in the host's screenshots.
    attributes.visible = false;
  }
  return attributes;
}

std::optional<torvu::Fullscreen> desired_fullscreen(const MonitorSource& window, WindowMode mode,
                                                    std::optional<u32> monitor_index, u32 width, u32 height) {
  using torvu::Fullscreen;
  if (mode == WindowMode::Windowed) return std::nullopt;
  const std::vector<torvu::MonitorHandle> monitors = window.available_monitors();
  const auto chosen = [&]() -> std::optional<torvu::MonitorHandle> {
    // An index past the end, as when a saved monitor has been unplugged, counts as no choice and
    // falls through to the current monitor.
    if (monitor_index && *monitor_index < monitors.size()) return monitors[*monitor_index];
    return std::nullopt;
  }();
  if (mode == WindowMode::Borderless) {
    // Borderless may go out with no monitor at all, unlike Exclusive below, which needs one for
    // its list of modes.
    return Fullscreen{Fullscreen::Borderless{chosen ? chosen : window.current_monitor()}};
  }
  std::optional<torvu::MonitorHandle> monitor = chosen;
  if (!monitor) monitor = window.current_monitor();
  if (!monitor && !monitors.empty()) monitor = monitors.front();
  if (!monitor) torvu::panic("no monitors available — Exclusive fullscreen requires at least one display");
  if (monitor->video_modes.empty())
    torvu::panic("monitor reports no video modes — Exclusive fullscreen requires at least one mode");

  using Key = std::tuple<game::i64, u32, game::u16>;
  // Orders modes by closeness to the requested size, then by refresh rate, then by bit depth. The
  // distance is negated so that a larger key is better: for 1920x1080, a 2560x1440 mode scores
  // -(640 + 360) = -1000 and loses to an exact match at any refresh rate.
  const auto key = [&](const torvu::VideoMode& m) {
    // Widened to signed 64 bits first, as a u32 difference would wrap when the mode is smaller
    // than the request.
    const game::i64 distance = std::abs(static_cast<game::i64>(m.size.x) - static_cast<game::i64>(width)) +
                               std::abs(static_cast<game::i64>(m.size.y) - static_cast<game::i64>(height));
    return Key{-distance, m.refresh_rate_millihertz, m.bit_depth};
  };
  // Points into the local monitor's list, so the mode is copied into the result before returning.
  // With >= below, the later of two equal modes wins.
  const torvu::VideoMode* best = &monitor->video_modes.front();
  for (const torvu::VideoMode& m : monitor->video_modes)
    if (key(m) >= key(*best)) best = &m;
  VLOG_INFO("client::game_display",
            "Exclusive fullscreen: monitor=\"{}\" mode={}x{} @ {} mHz {}-bit (requested {}x{})",
            game::log::escape(monitor->name.value_or("unnamed")), best->size.x, best->size.y,
            best->refresh_rate_millihertz, best->bit_depth, width, height);
  return Fullscreen{Fullscreen::Exclusive{*best}};
}

std::optional<torvu::Fullscreen> match_start_fullscreen(const MonitorSource& window,
                                                        const GameSettings& settings,
                                                        const ClientConfig& config) {
  const WindowMode mode =
      config.background_window || config.resolution_override ? WindowMode::Windowed : settings.window_mode;
  const auto [w, h] = config.resolution_override.value_or(settings.resolution);
  return desired_fullscreen(window, mode, settings.monitor_index, w, h);
}

std::optional<torvu::Fullscreen> settings_apply_fullscreen(const MonitorSource& window,
                                                           const GameSettings& settings,
                                                           const ClientConfig& config) {
  // Unlike at the start, the resolution override plays no part here: the mode and size from the
  // settings take effect.
  const WindowMode mode = config.background_window ? WindowMode::Windowed : settings.window_mode;
  return desired_fullscreen(window, mode, settings.monitor_index, settings.resolution.first,
                            settings.resolution.second);
}

// Keeps the order of available_monitors(), the same list that settings.monitor_index points into.
// A monitor of unknown size is listed as 0x0.
std::vector<MonitorInfo> monitor_list(const MonitorSource& window) {
  std::vector<MonitorInfo> list;
  u32 counter = 0;
  for (const torvu::MonitorHandle& monitor : window.available_monitors()) {
    const glm::uvec2 size = monitor.size.value_or(glm::uvec2(0));
    // The number in a made-up name is the position in the whole list, so an unnamed monitor after
    // a named one is "Monitor 2".
    list.push_back(
        MonitorInfo{monitor.name.value_or(fmt::format("Monitor {}", counter + 1)), {size.x, size.y}});
    ++counter;
  }
  return list;
}

}  // namespace varlen::client
