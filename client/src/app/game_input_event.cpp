// Window and device events: the one place raw input enters the client.
#include <algorithm>
#include <cmath>

#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/ui/ui_container.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace game_input_event_cpp {

// A touch pad's pixels per wheel notch.
constexpr f32 kPixelsPerNotch = 10.0f;
// One event asks for at most this many notches: a bogus delta must not keep the client busy.
constexpr u32 kMaxNotchesPerEvent = 64;
// The queue of wheel pulses takes a pair only while it holds at most this many entries.
constexpr usize kWheelQueueRoomBefore = 30;
constexpr f32 kVoiceStep = 0.1f;
constexpr f32 kDragPixelsPerUnit = 100.0f;
constexpr f32 kDragMovedPixels = 4.0f;

bool is_menu_state(GameState state) {
  return state == GameState::MainMenu || state == GameState::SettingsMenu ||
         state == GameState::CrosshairEditor || state == GameState::ServerBrowser;
}

bool is_join_state(GameState state) {
  return state == GameState::Handshaking || state == GameState::LoadingMap || state == GameState::JoiningGame;
}

// The first character of a key's text; none for no text and for control characters.
std::optional<char32_t> first_character(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const auto* s = reinterpret_cast<const unsigned char*>(text->data());
  const usize n = text->size();
  char32_t c = s[0];
  usize extra = 0;
  if (c >= 0xF0 && c < 0xF8) {
    c &= 0x07;
    extra = 3;
  } else if (c >= 0xE0) {
    c &= 0x0F;
    extra = 2;
  } else if (c >= 0xC0) {
    c &= 0x1F;
    extra = 1;
  } else if (c >= 0x80) {
    return std::nullopt;
  }
  if (extra >= n) return std::nullopt;
  for (usize i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (s[i] & 0x3F);
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::nullopt;
  return c;
}

void grab_cursor(Game& game, torvu::Window& window) {
  if (!window.set_cursor_grab(torvu::CursorGrabMode::Locked))
    (void)window.set_cursor_grab(torvu::CursorGrabMode::Confined);
  window.set_cursor_visible(false);
  game.controls.cursor_grabbed = true;
}

void release_cursor(Game& game, torvu::Window& window) {
  (void)window.set_cursor_grab(torvu::CursorGrabMode::None);
  window.set_cursor_visible(true);
  game.controls.cursor_grabbed = false;
}

// The wheel on a scoreboard row: every notch steps the volume, the file is written once.
void scroll_voice_volume(Game& game, PlayerId player, bool up, u32 notches) {
  const auto id = game.roster.peer_client_ids.find(player);
  if (id == game.roster.peer_client_ids.end()) return;
  const std::string& client_id = id->second;
  const auto before = game.settings.voice_player_overrides;
  for (u32 i = 0; i < notches; ++i) {
    const f32 old = game.settings.player_voice_volume(client_id);
    const f32 now = game.settings.set_player_voice_volume(client_id, old + (up ? kVoiceStep : -kVoiceStep));
    if (now != old)
      VLOG_INFO("client::game_audio", "[voice] player {} volume = {:.0f}%", player.to_string(), now * 100.0f);
  }
  if (game.settings.voice_player_overrides != before) game.settings.save();
}

void on_key(Game& game, const torvu::window_event::KeyboardInput& key, torvu::PluginContext& context) {
  const std::optional<torvu::KeyCode> code = key.physical_key.key_code();
  if (!code) return;
  const bool pressed = key.state == torvu::ElementState::Pressed;
  const std::optional<char32_t> character = first_character(key.text);
  if (game.menu.text_input_active) {
    if (pressed) {
      game.process_text_input_for_fields(*code, character);
      return;
    }
  } else if (pressed && *code == torvu::KeyCode::Escape && game.game_state == GameState::Playing) {
    // The spectator's camera takes no Escape: dead or observing, Escape still reaches the menu.
    const bool overlay = game.chat.chat_input_active || game.console.console_open || game.arms.buy_menu_open ||
                         game.config.test_scenario.has_value();
    if (!overlay) {
      game.game_state = GameState::MainMenu;
      game.menu.main_menu_confirm.reset();
      game.menu.main_menu_selection = game.network ? MainMenuOption::Resume : MainMenuOption::Play;
      game.controls.input = game::PlayerInput{};
      game.controls.input_press_latch = PlayerInputPressLatch{};
      if (auto* graphics = context.graphics_context.as_initialized()) release_cursor(game, *graphics->window);
      return;
    }
  }
  // Escape, or Backspace as on the career page, leaves a join that goes nowhere; a scenario's
  // join is its script's.
  if (pressed && is_join_state(game.game_state) && !game.config.test_scenario &&
      (*code == torvu::KeyCode::Escape || *code == torvu::KeyCode::Backspace)) {
    join::leave_join(game);
    return;
  }
  if (is_menu_state(game.game_state))
    game.route_menu_key_input(*code, pressed);
  else if (game.game_state == GameState::Playing)
    game.process_keyboard_input(key.physical_key, pressed, character);
}

void on_cursor_moved(Game& game, glm::dvec2 position, torvu::PluginContext& context) {
  game.controls.cursor_screen_pos = {static_cast<f32>(position.x), static_cast<f32>(position.y)};
  const GameState state = game.game_state;
  if (state == GameState::MainMenu || state == GameState::CrosshairEditor || state == GameState::ServerBrowser) {
    const torvu::UserInterface& ui = ui_container::first(context.user_interfaces).user_interface();
    if (!game.menu.waiting_for_keybind && !game.menu.text_input_active && !game.menu.pending_display_change) {
      if (const std::optional<MenuAction> action = game.menu_action_under_cursor(ui)) {
        if (const auto* main = std::get_if<MenuAction::Main>(&action->value)) {
          if (main->option != game.menu.main_menu_selection) {
            game.menu.main_menu_selection = main->option;
            game.menu.main_menu_confirm.reset();
          }
        } else if (const auto* settings = std::get_if<MenuAction::Settings>(&action->value)) {
          game.menu.settings_selection = settings->option;
        } else if (const auto* browser = std::get_if<MenuAction::Browser>(&action->value)) {
          game.menu.server_browser_selection = browser->option;
        } else {
          game.menu.crosshair_editor_selection = std::get<MenuAction::Crosshair>(action->value).option;
        }
      }
    }
  }
  if (game.voice.voice_drag) {
    VoiceDragState& drag = *game.voice.voice_drag;
    const f32 dy = drag.initial_y - game.controls.cursor_screen_pos.second;
    if (std::abs(dy) > kDragMovedPixels) drag.moved = true;
    if (const auto id = game.roster.peer_client_ids.find(drag.player_id); id != game.roster.peer_client_ids.end())
      game.settings.set_player_voice_volume(id->second, drag.initial_volume + dy / kDragPixelsPerUnit);
  }
}

void on_wheel(Game& game, const torvu::window_event::MouseWheel& wheel, torvu::PluginContext&) {
  f32 lines = 0.0f;
  if (const auto* line_delta = std::get_if<glm::vec2>(&wheel.delta)) {
    lines = line_delta->y;
  } else {
    game.controls.wheel_pixel_accum_y += static_cast<f32>(std::get<glm::dvec2>(wheel.delta).y);
    // A delta that is not a number would poison every later scroll.
    if (!std::isfinite(game.controls.wheel_pixel_accum_y)) {
      game.controls.wheel_pixel_accum_y = 0.0f;
      return;
    }
    lines = std::trunc(game.controls.wheel_pixel_accum_y / kPixelsPerNotch);
    game.controls.wheel_pixel_accum_y -= lines * kPixelsPerNotch;
  }
  if (lines == 0.0f || std::isnan(lines)) return;
  const bool up = lines > 0.0f;
  const f32 rounded = std::round(std::abs(lines));
  const u32 notches = rounded >= static_cast<f32>(kMaxNotchesPerEvent) ? kMaxNotchesPerEvent
                                                                          : static_cast<u32>(rounded);
  if (notches == 0) return;
  const std::string_view binding = up ? "MouseWheelUp" : "MouseWheelDown";

  if (game.game_state == GameState::SettingsMenu && game.menu.waiting_for_keybind) {
    game.apply_keybind(game.menu.settings_selection, binding);
    game.menu.waiting_for_keybind = false;
    return;
  }
  if (is_menu_state(game.game_state)) {
    if (game.menu.text_input_active) return;
    const torvu::KeyCode arrow = up ? torvu::KeyCode::ArrowUp : torvu::KeyCode::ArrowDown;
    for (u32 i = 0; i < notches; ++i) {
      switch (game.game_state) {
        case GameState::MainMenu:
          game.process_main_menu_navigation(arrow);
          break;
        case GameState::SettingsMenu:
          game.process_settings_menu_input(arrow);
          break;
        case GameState::CrosshairEditor:
          game.process_crosshair_editor_input(arrow);
          break;
        case GameState::ServerBrowser:
          game.process_server_browser_input(arrow);
          break;
        default:
          break;
      }
    }
    return;
  }
  if (game.game_state != GameState::Playing || game.config.test_scenario) return;
  if (game.controls.tab_held || game.notices.match_recap_active) {
    if (const std::optional<PlayerId> player = game.scoreboard_hit_test()) {
      scroll_voice_volume(game, *player, up, notches);
      return;
    }
  }
  for (u32 i = 0; i < notches && game.controls.wheel_pulse_queue.size() <= kWheelQueueRoomBefore; ++i) {
    game.controls.wheel_pulse_queue.emplace_back(std::string(binding), true);
    game.controls.wheel_pulse_queue.emplace_back(std::string(binding), false);
  }
}

void on_mouse_button(Game& game, const torvu::window_event::MouseInput& input, torvu::PluginContext& context) {
  const bool pressed = input.state == torvu::ElementState::Pressed;
  switch (game.game_state) {
    case GameState::SettingsMenu:
      if (game.menu.waiting_for_keybind) {
        if (!pressed) return;
        game.apply_keybind(game.menu.settings_selection, convert_mouse_button_to_string(input.button));
        game.menu.waiting_for_keybind = false;
        return;
      }
      [[fallthrough]];
    case GameState::MainMenu:
    case GameState::CrosshairEditor:
    case GameState::ServerBrowser:
      if (pressed && input.button.kind == torvu::MouseButton::Kind::Left)
        game.menu_click_at_cursor(ui_container::first_mut(context.user_interfaces).user_interface());
      return;
    case GameState::Playing:
      if (!game.console.console_open) game.process_mouse_button_input(input.button, pressed);
      return;
    case GameState::Handshaking:
    case GameState::LoadingMap:
    case GameState::JoiningGame:
      return;
  }
}

}  // namespace game_input_event_cpp

torvu::GameResult Game::on_os_event(const torvu::Event& event, torvu::PluginContext& context) {
  using namespace game_input_event_cpp;
  if (const auto* device = event.get_if<torvu::DeviceEvent>()) {
    const auto* motion = std::get_if<torvu::device_event::MouseMotion>(&device->value);
    if (motion && game_state == GameState::Playing && !console.console_open && !config.test_scenario &&
        controls.cursor_grabbed)
      controls.input.mouse_delta +=
          glm::vec2(static_cast<f32>(motion->delta.x), static_cast<f32>(motion->delta.y));
    return {};
  }
  const auto* window_event = event.get_if<torvu::WindowEvent>();
  if (window_event == nullptr) return {};
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, torvu::window_event::Resized>) {
          if (e.width != 0 && e.height != 0 && settings.window_mode == WindowMode::Windowed &&
              !config.background_window && !menu.pending_windowed_resize)
            settings.resolution = {e.width, e.height};
        } else if constexpr (std::is_same_v<E, torvu::window_event::Focused>) {
          auto* graphics = context.graphics_context.as_initialized();
          if (config.test_scenario || config.background_window || game_state != GameState::Playing ||
              graphics == nullptr)
            return;
          if (e.focused)
            grab_cursor(*this, *graphics->window);
          else
            release_cursor(*this, *graphics->window);
        } else if constexpr (std::is_same_v<E, torvu::window_event::KeyboardInput>) {
          on_key(*this, e, context);
        } else if constexpr (std::is_same_v<E, torvu::window_event::CursorMoved>) {
          on_cursor_moved(*this, e.position, context);
        } else if constexpr (std::is_same_v<E, torvu::window_event::MouseWheel>) {
          on_wheel(*this, e, context);
        } else if constexpr (std::is_same_v<E, torvu::window_event::MouseInput>) {
          on_mouse_button(*this, e, context);
        }
      },
      window_event->value);
  return {};
}

}  // namespace varlen::client
