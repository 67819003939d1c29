// The settings screen on the game: its keys, the Left/Right steps with what each change reaches
// (display confirmation, re-apply, HUD rebuild, frame cap, voice gain, devices), the key
// capture, and its page with the device names from their caches.
#include <atomic>

#include "client/app/game_struct.hpp"
#include "client/audio/output_devices.hpp"
#include "client/config/device_choice.hpp"
#include "client/menu/game/voice_settings.hpp"
#include "client/menu/settings.hpp"
#include "client/voice/voice_capture.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace settings_input_cpp {

constexpr std::string_view kTarget = "client::ui::settings";

OutputDeviceCatalog& output_catalog(const Game& game) {
  return game.run_services.output_devices != nullptr ? *game.run_services.output_devices : output_device_catalog();
}
InputDeviceCatalog& input_catalog(const Game& game) {
  return game.run_services.input_devices != nullptr ? *game.run_services.input_devices : input_device_catalog();
}

std::string monitor_debug(std::optional<u32> index) {
  return index ? "Some(" + std::to_string(*index) + ")" : std::string("None");
}

void record_display_change(Game& game) {
  if (game.pending_display_change) return;
  game.pending_display_change =
      PendingDisplayChange{game.settings.resolution, game.settings.window_mode, game.settings.monitor_index};
}

DeviceChoice stepped_device(const std::vector<std::string>& names, const DeviceChoice& current, i32 direction) {
  return step_device_choice(device_choice_list(names), current, direction);
}

void apply_effect(Game& game, SettingsOption option) {
  switch (setting_effect(option)) {
    case SettingEffect::Apply: game.pending_settings_apply = true; break;
    case SettingEffect::HudRebuild: game.hud_pending_rebuild = true; break;
    case SettingEffect::FpsCap:
      // Read by the main loop without ordering.
      if (game.fps_cap_handle)
        std::atomic_ref<u32>(*game.fps_cap_handle).store(std::min<u32>(game.settings.fps_cap, 10000),
                                                          std::memory_order_relaxed);
      break;
    case SettingEffect::VoiceGain: set_voice_input_gain(game, game.settings.voice_input_gain); break;
    case SettingEffect::OutputDevice: game.restart_audio_output(); break;
    case SettingEffect::InputDevice: game.voice_capture.reset(); break;
    case SettingEffect::None:
    case SettingEffect::Display: break;
  }
}

void reset_selected(Game& game) {
  const SettingsOption option = game.settings_selection;
  if (setting_effect(option) == SettingEffect::Display) record_display_change(game);
  if (reset_setting(game.settings, GameSettings{}, option)) apply_effect(game, option);
}

void save_and_leave(Game& game) {
  game.settings.save();
  game.game_state = game.settings_return_state;
  game.settings_return_state = GameState::MainMenu;
}

void activate(Game& game) {
  using O = SettingsOption;
  const O option = game.settings_selection;
  if (is_key_option(option)) {
    game.waiting_for_keybind = true;
    return;
  }
  GameSettings& s = game.settings;
  switch (option) {
    case O::PlayerName:
      game.text_input_active = true;
      game.editing_player_name = true;
      game.text_input_buffer = s.player_name;
      break;
    case O::CrosshairEditor:
      game.game_state = GameState::CrosshairEditor;
      game.crosshair_editor_selection = CrosshairEditorOption::Slot;
      break;
    case O::InvertY: s.invert_y = !s.invert_y; break;
    case O::Fxaa:
      s.fxaa = !s.fxaa;
      game.pending_settings_apply = true;
      break;
    case O::Vsync:
      s.vsync = cycled3(s.vsync, 1);
      game.pending_settings_apply = true;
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
      record_display_change(game);
      s.window_mode = cycled3(s.window_mode, 1);
      break;
    case O::Monitor:
      record_display_change(game);
      game.cycle_monitor_index(1);
      break;
    case O::Back: save_and_leave(game); break;
    default: break;
  }
}

}  // namespace settings_input_cpp

void Game::process_settings_menu_input(torvu::KeyCode key) {
  using namespace settings_input_cpp;
  using torvu::KeyCode;
  if (waiting_for_keybind) {
    if (key != KeyCode::Escape)
      if (const std::optional<std::string_view> text = key_text(torvu::PhysicalKey::named(key)))
        apply_keybind(settings_selection, *text);
    waiting_for_keybind = false;
    return;
  }
  if (pending_display_change) {
    if (key == KeyCode::Enter || key == KeyCode::Space) {
      pending_display_change.reset();
      pending_settings_apply = true;
      VLOG_INFO(settings_input_cpp::kTarget, "Applied display change: {}x{} mode={} monitor={}", settings.resolution.first,
                settings.resolution.second, window_mode_page_text(settings.window_mode),
                monitor_debug(settings.monitor_index));
    } else if (key == KeyCode::Escape) {
      settings.resolution = pending_display_change->orig_resolution;
      settings.window_mode = pending_display_change->orig_window_mode;
      settings.monitor_index = pending_display_change->orig_monitor_index;
      pending_display_change.reset();
    } else if ((key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) &&
               setting_effect(settings_selection) == SettingEffect::Display) {
      adjust_setting_value(key == KeyCode::ArrowLeft ? -1 : 1);
    }
    return;
  }
  const std::span<const SettingsOption> order = settings_page_order();
  const usize at = settings_page_index(settings_selection), n = order.size();
  switch (key) {
    case KeyCode::ArrowUp: settings_selection = order[(at + n - 1) % n]; break;
    case KeyCode::ArrowDown: settings_selection = order[(at + 1) % n]; break;
    case KeyCode::PageUp: settings_selection = order[at >= 8 ? at - 8 : 0]; break;
    case KeyCode::PageDown: settings_selection = order[std::min(at + 8, n - 1)]; break;
    case KeyCode::ArrowLeft: adjust_setting_value(-1); break;
    case KeyCode::ArrowRight: adjust_setting_value(1); break;
    case KeyCode::KeyR: reset_selected(*this); break;
    case KeyCode::Enter:
    case KeyCode::Space: activate(*this); break;
    case KeyCode::Escape: save_and_leave(*this); break;
    default: break;
  }
}

void Game::adjust_setting_value(i32 direction) {
  using namespace settings_input_cpp;
  const SettingsOption option = settings_selection;
  const Instant now = run_services.monotonic_clock();
  switch (option) {
    case SettingsOption::AudioOutputDevice:
      settings.audio_output_device =
          stepped_device(output_catalog(*this).names(now), settings.audio_output_device, direction);
      break;
    case SettingsOption::VoiceInputDevice:
      settings.voice_input_device =
          stepped_device(input_catalog(*this).names(now), settings.voice_input_device, direction);
      break;
    case SettingsOption::Monitor:
      record_display_change(*this);
      cycle_monitor_index(direction);
      return;
    default:
      if (setting_effect(option) == SettingEffect::Display) record_display_change(*this);
      if (!adjust_setting(settings, option, direction)) return;
  }
  apply_effect(*this, option);
}

void Game::apply_keybind(SettingsOption option, std::string_view binding) {
  std::string GameSettings::* member = binding_member(option);
  if (member == nullptr) return;
  settings.*member = std::string(binding);
  VLOG_INFO(settings_input_cpp::kTarget, "Rebound {} to {}", settings_option_name(option), binding);
}

void Game::settings_page_opened() {
  settings_input_cpp::output_catalog(*this).invalidate();
  settings_input_cpp::input_catalog(*this).invalidate();
}

std::vector<MenuLine> Game::generate_settings_menu_lines() const {
  using namespace settings_input_cpp;
  std::vector<SettingsMonitor> monitors;
  monitors.reserve(monitors_cache.size());
  for (const MonitorInfo& m : monitors_cache) monitors.push_back({m.name, m.size});
  const Instant now = run_services.monotonic_clock();
  SettingsPageInput input{
      .settings = &settings,
      .selection = settings_selection,
      .waiting_for_keybind = waiting_for_keybind,
      .editing_player_name = editing_player_name,
      .text_input_buffer = text_input_buffer,
      .monitors = monitors,
      .display_change_pending = pending_display_change.has_value(),
      .output_pretty = [&](std::string_view name) { return output_catalog(*this).pretty(name, now); },
      .input_pretty = [&](std::string_view name) { return input_catalog(*this).pretty(name, now); },
  };
  return settings_page_lines(input);
}

}  // namespace varlen::client
