#pragma once

// How the window is shown: the start window's attributes, the fullscreen request for the
// settings' window mode, and the monitors the settings screen offers.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/config/client_config.hpp"
#include "client/config/monitor_info.hpp"
#include "client/config/settings.hpp"
#include "torvu-impl/window/window.hpp"

namespace varlen::client {

// What the choices read of the window shell; the window itself, or a fake in tests.
class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  virtual std::vector<torvu::MonitorHandle> available_monitors() const = 0;
  virtual std::optional<torvu::MonitorHandle> current_monitor() const = 0;
};

class WindowMonitors final : public MonitorSource {
 public:
  explicit WindowMonitors(const torvu::Window& window) : window_(window) {}
  std::vector<torvu::MonitorHandle> available_monitors() const override {
    return window_.available_monitors();
  }
  std::optional<torvu::MonitorHandle> current_monitor() const override { return window_.current_monitor(); }

 private:
  const torvu::Window& window_;
};

// Title "VarLen"; borderless on its monitor for a Borderless setting without `--resolution` and
// `--background-window`, else a window of the override's or the settings' size. A background
// window takes no focus and is a utility window on X11.
torvu::WindowAttributes start_window_attributes(const GameSettings& settings, const ClientConfig& config);

// The fullscreen request for `mode`; none for Windowed. Exclusive picks the monitor's mode
// closest to the size, then the highest refresh rate, then the deepest colour, the later on ties.
std::optional<torvu::Fullscreen> desired_fullscreen(const MonitorSource& window, WindowMode mode,
                                                    std::optional<u32> monitor_index, u32 width, u32 height);

// The request when a match begins, and when the settings screen applies display changes.
std::optional<torvu::Fullscreen> match_start_fullscreen(const MonitorSource& window,
                                                        const GameSettings& settings,
                                                        const ClientConfig& config);
std::optional<torvu::Fullscreen> settings_apply_fullscreen(const MonitorSource& window,
                                                           const GameSettings& settings,
                                                           const ClientConfig& config);

std::vector<MonitorInfo> monitor_list(const MonitorSource& window);

}  // namespace varlen::client
