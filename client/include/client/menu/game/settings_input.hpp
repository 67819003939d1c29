#pragma once

// The settings screen over the menu's record: its keys, the Left/Right steps with what each change
// reaches (display confirmation, re-apply, HUD rebuild, frame cap, voice gain, devices), the key
// capture, and its page with the device names from their caches.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_page.hpp"
#include "client/menu/settings_menu.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;
class DeviceCatalog;

// What a changed setting reaches beyond the menu's record, in other subsystems: the audio output,
// restarted on another device, the microphone, whose new gain a running capture takes at once and
// whose other device closes the capture (the next push-to-talk press opens the new one), and the
// HUD, built anew at its next frame for a new scale.
struct SettingsReach {
  std::function<void()> restart_audio_output;
  std::function<void()> voice_gain_changed;
  std::function<void()> voice_device_changed;
  std::function<void()> rebuild_hud;
};

// A key of the settings page. Beside the page's own record it changes the settings, the screen,
// the display change awaiting confirmation, the display re-apply, the frame cap
// the main loop reads, and what `reach` reaches; the device lists it steps through are read at
// `monotonic_clock`'s now.
void process_settings_menu_input(
    MenuState& menu, GameSettings& settings, GameState& game_state,
    DeviceCatalog& output_devices, DeviceCatalog& input_devices,
    const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock, const SettingsReach& reach,
    torvu::KeyCode key);
// One Left/Right step (-1 or +1) of the selected settings entry, with its effects.
void adjust_setting_value(MenuState& menu, GameSettings& settings, DeviceCatalog& output_devices,
                          DeviceCatalog& input_devices,
                          const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                          const SettingsReach& reach, game::i32 direction);
// Stores the binding of a key entry and logs it; saves nothing.
void apply_keybind(GameSettings& settings, SettingsOption option, std::string_view binding);
// The settings page opened: the device caches fetch again on their next use.
void settings_page_opened(DeviceCatalog& output_devices, DeviceCatalog& input_devices);
// The page, from the settings, the selection and the device names the catalogs cache.
std::vector<MenuLine> generate_settings_menu_lines(
    const MenuState& menu, const GameSettings& settings, DeviceCatalog& output_devices,
    DeviceCatalog& input_devices,
    const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock);
// The next or previous monitor of the cached list for the settings' monitor choice.
void cycle_monitor_index(const MenuState& menu, GameSettings& settings, game::i32 step);

}  // namespace varlen::client
