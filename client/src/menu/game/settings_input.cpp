/*
 * Handles the keys of the settings page, changes the selected setting and passes the change on to
 * whatever depends on it. process_settings_menu_input works in three modes, tested in order:
 * waiting for a key to bind, waiting for a display change to be confirmed, and plain navigation.
 * Most changes go through adjust_setting_value or reset_selected and then apply_effect, which
 * raises a flag in MenuState or calls through SettingsReach. Display settings differ: the old
 * values are recorded before the first change, and nothing is applied until Enter or Space
 * confirms it.
 */
#include "client/menu/game/settings_input.hpp"

#include <algorithm>
#include <atomic>
#include <span>
#include <string>

#include "client/config/device_choice.hpp"
#include "client/config/settings.hpp"
#include "client/menu/settings_page.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace settings_input_cpp {

constexpr std::string_view kTarget = "client::ui::settings";

using game::i32;
using game::u32;
using game::usize;

// Text for the log only: monitor 1 gives "Some(1)" and no chosen monitor gives "None".
std::string monitor_debug(std::optional<u32> index) {
  return index ? "Some(" + std::to_string(*index) + ")" : std::string("None");
}

// Must be called before a display setting is modified, as it copies the current values. Only the
// first call of a pending change records them: after stepping through two resolutions, Escape
// still returns to the one in use at the start and not to the step between.
void record_display_change(MenuState& menu, const GameSettings& settings) {
  if (menu.pending_display_change) return;
  menu.pending_display_change =
      PendingDisplayChange{settings.resolution, settings.window_mode, settings.monitor_index};
}

DeviceChoice stepped_device(const std::vector<std::string>& names, const DeviceChoice& current, i32 direction) {
  return step_device_choice(device_choice_list(names), current, direction);
}

// What a changed setting reaches beyond the page: the display re-apply and the frame cap the main
// loop reads (the menu's record), and through `reach` the HUD rebuild, the voice capture's gain
// or device and the audio output's restart.
void apply_effect(MenuState& menu, GameSettings& settings, const SettingsReach& reach,
                  SettingsOption option) {
  switch (setting_effect(option)) {
    // Only raises a flag; the display work is left to whoever reads it, so several changes before
    // then cost one apply.
    case SettingEffect::Apply:
      menu.pending_settings_apply = true;
      break;
    case SettingEffect::HudRebuild:
      reach.rebuild_hud();
      break;
    // The stored cap is at most 10000, so a setting of 20000 is published as 10000 while the
    // setting keeps its value. Without a handle there is nowhere to publish it and the step is
    // skipped.
    case SettingEffect::FpsCap:
      // Read by the main loop without ordering.
      if (menu.fps_cap_handle)
        std::atomic_ref<u32>(*menu.fps_cap_handle)
            .store(std::min<u32>(settings.fps_cap, 10000), std::memory_order_relaxed);
      break;
    case SettingEffect::VoiceGain:
      reach.voice_gain_changed();
      break;
    case SettingEffect::OutputDevice:
      reach.restart_audio_output();
      break;
    case SettingEffect::InputDevice:
      reach.voice_device_changed();
      break;
    case SettingEffect::None:
    // Nothing happens here for display settings on purpose: their apply waits for the confirmation
    // in process_settings_menu_input.
    case SettingEffect::Display: break;
  }
}

void reset_selected(MenuState& menu, GameSettings& settings, const SettingsReach& reach) {
  const SettingsOption option = menu.settings_selection;
  // The old values are recorded before reset_setting overwrites them, so a reset of a display
  // setting can be cancelled like any other display change.
  if (setting_effect(option) == SettingEffect::Display) record_display_change(menu, settings);
  // A freshly built GameSettings supplies the defaults. The effect runs only when the reset
  // reports true, which spares a HUD rebuild or an audio restart when it does not.
  if (reset_setting(settings, GameSettings{}, option))
    apply_effect(menu, settings, reach, option);
}

// Returns to the screen stored in settings_return_state, then puts that field back to the main
// menu, so a return target set for one visit does not carry over into the next.
void save_and_leave(MenuState& menu, GameSettings& settings, GameState& game_state) {
  settings.save();
  game_state = menu.settings_return_state;
  menu.settings_return_state = GameState::MainMenu;
}

// What Enter and Space do on the selected row: start an entry, open a page, or step a setting
// forward by one. Options without a case, such as those changed with the arrows alone, ignore it.
void activate(MenuState& menu, GameSettings& settings, GameState& game_state) {
  using O = SettingsOption;
  const O option = menu.settings_selection;
  // Key options only arm the wait here. The next key then reaches process_settings_menu_input,
  // which binds it to the option still selected.
  if (is_key_option(option)) {
    menu.waiting_for_keybind = true;
    return;
  }
  GameSettings& s = settings;
  switch (option) {
    case O::PlayerName:
      menu.text_input_active = true;
      // Says whose text is being typed, since text_input_active and the buffer are also used by
      // the server browser's address field.
      menu.editing_player_name = true;
      menu.text_input_buffer = s.player_name;
      break;
    case O::CrosshairEditor:
      game_state = GameState::CrosshairEditor;
      menu.crosshair_editor_selection = CrosshairEditorOption::Slot;
      break;
    // Not saved here; the value reaches the file when save_and_leave runs.
    case O::InvertY: s.invert_y = !s.invert_y; break;
    case O::Fxaa:
      s.fxaa = !s.fxaa;
      menu.pending_settings_apply = true;
      break;
    case O::Vsync:
      s.vsync = cycled3(s.vsync, 1);
      menu.pending_settings_apply = true;
      break;
    case O::HomeRankMode:
      s.home_rank_mode = cycled3(s.home_rank_mode, 1);
      s.save();
      break;
    case O::AllyOutlineEnabled:
      s.ally_outline_enabled = !s.ally_outline_enabled;
      s.save();
      break;
    case O::EnemyOutlineEnabled:
      s.enemy_outline_enabled = !s.enemy_outline_enabled;
      s.save();
      break;
    case O::WindowMode:
      // Recorded before the mode is stepped, or Escape would restore the new mode instead of the
      // old one.
      record_display_change(menu, settings);
      s.window_mode = cycled3(s.window_mode, 1);
      break;
    case O::Monitor:
      record_display_change(menu, settings);
      cycle_monitor_index(menu, settings, 1);
      break;
    case O::Back:
      save_and_leave(menu, settings, game_state);
      break;
    default: break;
  }
}

}  // namespace settings_input_cpp

void process_settings_menu_input(
    MenuState& menu, GameSettings& settings, GameState& game_state,
    DeviceCatalog& output_devices, DeviceCatalog& input_devices,
    const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock, const SettingsReach& reach,
    torvu::KeyCode key) {
  std::optional<PendingDisplayChange>& pending_display_change = menu.pending_display_change;
  using namespace settings_input_cpp;
  using torvu::KeyCode;
  // Comes first so that the arrows, Enter and the letter keys can themselves be bound. Escape
  // cancels, and a key without a text form changes nothing, but either way the wait ends with this
  // one key.
  if (menu.waiting_for_keybind) {
    if (key != KeyCode::Escape)
      if (const std::optional<std::string_view> text = key_text(torvu::PhysicalKey::named(key)))
        apply_keybind(settings, menu.settings_selection, *text);
    menu.waiting_for_keybind = false;
    return;
  }
  // While a display change is open, the page accepts only confirm, cancel and further left or
  // right steps on a display setting. Other keys are dropped, so the player cannot walk away from
  // the change undecided.
  if (pending_display_change) {
    if (key == KeyCode::Enter || key == KeyCode::Space) {
      // The settings already hold the new values; confirming discards the recorded old ones and
      // asks for the apply.
      pending_display_change.reset();
      menu.pending_settings_apply = true;
      VLOG_INFO(settings_input_cpp::kTarget, "Applied display change: {}x{} mode={} monitor={}", settings.resolution.first,
                settings.resolution.second, window_mode_page_text(settings.window_mode),
                monitor_debug(settings.monitor_index));
    } else if (key == KeyCode::Escape) {
      // The originals live inside the optional, so all three are copied back before it is reset.
      settings.resolution = pending_display_change->orig_resolution;
      settings.window_mode = pending_display_change->orig_window_mode;
      settings.monitor_index = pending_display_change->orig_monitor_index;
      pending_display_change.reset();
    } else if ((key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) &&
               setting_effect(menu.settings_selection) == SettingEffect::Display) {
      adjust_setting_value(menu, settings, output_devices, input_devices, monotonic_clock, reach,
                           key == KeyCode::ArrowLeft ? -1 : 1);
    }
    return;
  }
  const std::span<const SettingsOption> order = settings_page_order();
  const usize at = settings_page_index(menu.settings_selection), n = order.size();
  switch (key) {
    // Adding n before subtracting keeps the unsigned index from dropping below zero: with 20
    // options, index 0 goes to 19 % 20 = 19, the last row.
    case KeyCode::ArrowUp: menu.settings_selection = order[(at + n - 1) % n]; break;
    case KeyCode::ArrowDown: menu.settings_selection = order[(at + 1) % n]; break;
    // Page keys move by eight rows and stop at the ends instead of wrapping: from row 5 PageUp
    // gives 0, and with 20 rows PageDown from 15 gives 19.
    case KeyCode::PageUp: menu.settings_selection = order[at >= 8 ? at - 8 : 0]; break;
    case KeyCode::PageDown: menu.settings_selection = order[std::min(at + 8, n - 1)]; break;
    case KeyCode::ArrowLeft:
      adjust_setting_value(menu, settings, output_devices, input_devices, monotonic_clock, reach,
                           -1);
      break;
    case KeyCode::ArrowRight:
      adjust_setting_value(menu, settings, output_devices, input_devices, monotonic_clock, reach,
                           1);
      break;
    case KeyCode::KeyR:
      reset_selected(menu, settings, reach);
      break;
    case KeyCode::Enter:
    case KeyCode::Space:
      activate(menu, settings, game_state);
      break;
    case KeyCode::Escape:
      save_and_leave(menu, settings, game_state);
      break;
    default: break;
  }
}

// Moves the selected setting one step, with direction -1 or 1, then runs its effect. The pending
// display mode calls it as well as plain navigation, so it has to keep the first recorded
// originals, which record_display_change does.
void adjust_setting_value(MenuState& menu, GameSettings& settings, DeviceCatalog& output_devices,
                          DeviceCatalog& input_devices,
                          const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                          const SettingsReach& reach, game::i32 direction) {
  using namespace settings_input_cpp;
  const SettingsOption option = menu.settings_selection;
  const auto now = monotonic_clock();
  switch (option) {
    // Device choices have no check for an unchanged value: both cases break out to apply_effect,
    // so each step restarts the output or reports the voice device change.
    case SettingsOption::AudioOutputDevice:
      settings.audio_output_device =
          stepped_device(output_devices.names(now), settings.audio_output_device, direction);
      break;
    case SettingsOption::VoiceInputDevice:
      settings.voice_input_device =
          stepped_device(input_devices.names(now), settings.voice_input_device, direction);
      break;
    case SettingsOption::Monitor:
      record_display_change(menu, settings);
      cycle_monitor_index(menu, settings, direction);
      // Returns past apply_effect, as a monitor change is a display change and waits for
      // confirmation.
      return;
    default:
      if (setting_effect(option) == SettingEffect::Display) record_display_change(menu, settings);
      // A false result skips the effect, so nothing is rebuilt or applied for a step that was not
      // taken.
      if (!adjust_setting(settings, option, direction)) return;
  }
  apply_effect(menu, settings, reach, option);
}

// Writes the binding through a pointer to the matching settings member. An option that has none is
// ignored. The text is copied into a string, so the view need not outlive the call, and saving is
// left to save_and_leave.
void apply_keybind(GameSettings& settings, SettingsOption option, std::string_view binding) {
  std::string GameSettings::* member = binding_member(option);
  if (member == nullptr) return;
  settings.*member = std::string(binding);
  VLOG_INFO(settings_input_cpp::kTarget, "Rebound {} to {}", settings_option_name(option), binding);
}

void settings_page_opened(DeviceCatalog& output_devices, DeviceCatalog& input_devices) {
  output_devices.invalidate();
  input_devices.invalidate();
}

std::vector<MenuLine> generate_settings_menu_lines(
    const MenuState& menu, const GameSettings& settings, DeviceCatalog& output_devices,
    DeviceCatalog& input_devices,
    const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock) {
  using namespace settings_input_cpp;
  std::vector<SettingsMonitor> monitors;
  monitors.reserve(menu.monitors_cache.size());
  for (const MonitorInfo& m : menu.monitors_cache) monitors.push_back({m.name, m.size});
  // One clock reading serves both catalogs, so all names on the page are looked up for the same
  // moment. The callbacks below capture it by reference, and the input also draws on the local
  // monitors list, so the input must not be kept beyond this function.
  const auto now = monotonic_clock();
  SettingsPageInput input{
      .settings = &settings,
      .selection = menu.settings_selection,
      .waiting_for_keybind = menu.waiting_for_keybind,
      .editing_player_name = menu.editing_player_name,
      .text_input_buffer = menu.text_input_buffer,
      .monitors = monitors,
      .display_change_pending = menu.pending_display_change.has_value(),
      .output_pretty = [&](std::string_view name) { return output_devices.pretty(name, now); },
      .input_pretty = [&](std::string_view name) { return input_devices.pretty(name, now); },
  };
  return settings_page_lines(input);
}

void cycle_monitor_index(const MenuState& menu, GameSettings& settings, game::i32 step) {
  // The count comes from the cache that refresh_menu_page fills while the settings screen is
  // shown; before that it can be zero.
  settings.monitor_index = cycled_monitor_index(settings.monitor_index, menu.monitors_cache.size(), step);
}

}  // namespace varlen::client
