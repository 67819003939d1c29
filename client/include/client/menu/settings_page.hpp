#pragma once

// The settings screen below `Game`: the page order of its entries, the page's lines and value
// texts, the windowing of the long page, and the value rules of Left/Right and R on the settings
// record.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/config/settings.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_page.hpp"

namespace varlen::client {

using game::i32;
using game::i64;

inline constexpr usize kSettingsOptionCount = 77;

// The 77 entries in the order the page lists them and Up/Down walks them.
std::span<const SettingsOption> settings_page_order();
// Position in the page order.
usize settings_page_index(SettingsOption option);
// The entry's own name, "KeyJump".
std::string_view settings_option_name(SettingsOption option);
// A binding entry: `KeyForward` .. `KeyTeamSwitch` and `KeyPtt`.
bool is_key_option(SettingsOption option);
// The binding field an entry edits; null for the other entries.
std::string GameSettings::* binding_member(SettingsOption option);

// ---- Value texts ---------------------------------------------------------------------------------

// "SHIFT", "M1", "WHEEL UP", "W" for "KeyW", "1" for "Digit1", other texts unchanged.
std::string binding_display(std::string_view stored);
// The factor as a whole percentage, truncated; NaN shows 0, beyond the 32-bit range saturates.
i32 whole_percent(f32 factor);
// A device's display name of more than 40 characters cut to 37 and "...".
std::string device_display(std::string_view pretty);
// "WINDOWED", "BORDERLESS", "EXCLUSIVE".
std::string_view window_mode_page_text(WindowMode mode);

struct SettingsMonitor {
  std::string_view name;
  std::pair<u32, u32> size;
};
// "Current", "2: DP-1 (2560x1440)", or "3 (disconnected)".
std::string monitor_text(std::optional<u32> index, std::span<const SettingsMonitor> monitors);

// What the page reads of the game.
struct SettingsPageInput {
  const GameSettings* settings = nullptr;
  SettingsOption selection = SettingsOption::MouseSensitivity;
  bool waiting_for_keybind = false;
  bool editing_player_name = false;
  std::string_view text_input_buffer;
  std::span<const SettingsMonitor> monitors;
  bool display_change_pending = false;
  // Display names of stored devices, from their owners' caches.
  std::function<std::string(std::string_view)> output_pretty;
  std::function<std::string(std::string_view)> input_pretty;
};
std::vector<MenuLine> settings_page_lines(const SettingsPageInput& input);

// The rows of the settings page a screen `height` pixels high holds, and the page cut to them
// around the selection (to its end while a display change waits), with the more-above and
// more-below markers.
usize settings_page_rows(f32 height);
std::vector<MenuLine> window_settings_page(std::vector<MenuLine> lines, f32 height, SettingsOption selection,
                                           bool display_change_pending);

// ---- Value rules ---------------------------------------------------------------------------------

// Which other parts of the game a changed value reaches.
enum class SettingEffect : u8 {
  None,
  Display,       // resolution, window mode or monitor: waits for confirmation
  Apply,         // vsync or FXAA: re-applied on the next update
  HudRebuild,    // hud scale
  FpsCap,        // the shared frame cap
  VoiceGain,     // the running capture's gain
  OutputDevice,  // the output restarts
  InputDevice,   // the capture closes
};
SettingEffect setting_effect(SettingsOption option);

// Left/Right on the entries that hold a number, a toggle, a choice of three or a list value; the
// devices and the monitor are the caller's. A value that is not finite takes the range's minimum.
// Returns false for entries without a rule here.
bool adjust_setting(GameSettings& settings, SettingsOption option, i32 direction);
// The entry's field copied from `defaults` (a colour entry copies its channel only). False for
// entries without a value.
bool reset_setting(GameSettings& settings, const GameSettings& defaults, SettingsOption option);

// The next or previous of three values, wrapping.
template <class E>
E cycled3(E value, i32 direction) {
  const i32 i = (static_cast<i32>(value) + direction % 3 + 3) % 3;
  return static_cast<E>(i);
}

}  // namespace varlen::client
