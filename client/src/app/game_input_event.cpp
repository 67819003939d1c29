// Window and device events: the one place raw input enters the client.
#include <algorithm>
#include <cmath>

#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/config/key_bindings.hpp"
#include "client/menu/game/menu_input.hpp"
#include "client/menu/game/text_field.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/ui/ui_container.hpp"
#include "client/voice/game/voice_volume.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace game_input_event_cpp {

// The screens that take menu keys and wheel steps. route_menu_key_input and on_mouse_button list
// the same four states in switches of their own, so a new menu screen has to be added in all three
// places.
bool is_menu_state(GameState state) {
  return state == GameState::MainMenu || state == GameState::SettingsMenu ||
         state == GameState::CrosshairEditor || state == GameState::ServerBrowser;
}

// While one of these holds, a key can only leave the join: on_key routes nothing else, and
// on_mouse_button drops the buttons.
bool is_join_state(GameState state) {
  return state == GameState::Handshaking || state == GameState::LoadingMap || state == GameState::JoiningGame;
}

// The chat line is still empty and the key is one of the two that open it: it is the opener held.
bool opens_the_empty_chat_line(const Game& game, const torvu::PhysicalKey& key) {
  // With chat on T, the repeats of the T that opened the line are dropped while the buffer is
  // empty; once a letter stands there, a held T repeats as text. A key without a name matches no
  // binding.
  const std::optional<std::string_view> name = key_text(key);
  return game.controls.chat_input_active && !game.console.console_open && game.controls.chat_input_buffer.empty() &&
         name &&
         (binding_matches(game.settings.key_chat, *name) || binding_matches(game.settings.key_team_chat, *name));
}

// A held key repeats its press. Typing and stepping through a page take the repeats; what a press
// toggles or confirms (the menu, the buy menu, the console, a quit, a key to bind) takes it once.
bool takes_repeat(const Game& game, const torvu::PhysicalKey& key, torvu::KeyCode code, bool typed) {
  using torvu::KeyCode;
  const bool steps = code == KeyCode::ArrowUp || code == KeyCode::ArrowDown || code == KeyCode::ArrowLeft ||
                     code == KeyCode::ArrowRight || code == KeyCode::PageUp || code == KeyCode::PageDown;
  // A menu field counts in any state, chat and console only while playing. Backquote is refused
  // even when it carries a character.
  if (game.menu.text_input_active ||
      (game.game_state == GameState::Playing && (game.controls.chat_input_active || game.console.console_open)))
    return (typed && code != KeyCode::Backquote && !opens_the_empty_chat_line(game, key)) ||
           code == KeyCode::Backspace || steps;
  if (game.game_state == GameState::Playing) {
    // A movement key held since before the match had the keyboard moves on its repeats alone.
    game::PlayerInput scratch;
    // The bind is applied to a throwaway input just for its return value, which tells whether this
    // key is a held binding. The real input is left alone here, and a spectator's repeats are
    // dropped.
    const std::optional<std::string_view> name = key_text(key);
    return game.spectating.spectator_mode == SpectatorMode::None && name &&
           apply_held_player_input_bind(game.settings, *name, true, scratch);
  }
  // A join state ends here with false, so a held Escape or Backspace acts on a join by its first
  // press alone.
  return is_menu_state(game.game_state) && !game.menu.waiting_for_keybind && steps;
}

// The order decides who gets a key: the repeat filter, an active text field, Escape out of play,
// leaving a join, then the menu page or the match. Each step that takes the key returns, so one
// press has one effect.
void on_key(Game& game, const torvu::window_event::KeyboardInput& key, torvu::PluginContext& context) {
  const std::optional<torvu::KeyCode> code = key.physical_key.key_code();
  if (!code) return;
  const bool pressed = key.state == torvu::ElementState::Pressed;
  const std::optional<char32_t> character = key_text_character(key.text);
  // Only repeats are filtered; first presses and releases go on, since play needs the release to
  // end what a press began.
  if (pressed && key.repeat && !takes_repeat(game, key.physical_key, *code, character.has_value())) return;
  // A field swallows presses, Escape included, but lets releases fall through to the routing
  // below, where the menus ignore them.
  if (game.menu.text_input_active) {
    if (pressed) {
      game.process_text_input_for_fields(*code, character);
      return;
    }
  } else if (pressed && *code == torvu::KeyCode::Escape && game.game_state == GameState::Playing) {
    // The spectator's camera takes no Escape: dead or observing, Escape still reaches the menu.
    const bool overlay = game.controls.chat_input_active || game.console.console_open ||
                         game.controls.buy_menu_open || game.config.test_scenario.has_value();
    // With chat, the console or the buy menu open, Escape goes on to process_keyboard_input
    // instead of opening the menu.
    if (!overlay) {
      game.game_state = GameState::MainMenu;
      game.menu.main_menu_confirm.reset();
      // Opening the menu keeps the connection, so a player in a match finds Resume selected and
      // one without a network finds Play.
      game.menu.main_menu_selection = game.network ? MainMenuOption::Resume : MainMenuOption::Play;
      // The menu takes the releases of the keys held now.
      game.let_go_of_held_keys();
      if (auto* graphics = context.graphics_context.as_initialized())
        release_pointer(game.controls, *graphics->window);
      // The state is MainMenu by now: without this return the same Escape would run on into
      // route_menu_key_input and act on the menu it has just opened.
      return;
    }
  }
  // Escape, or Backspace as on the career page, leaves a join that goes nowhere; a scenario's
  // join is its script's.
  if (pressed && is_join_state(game.game_state) && !game.config.test_scenario &&
      (*code == torvu::KeyCode::Escape || *code == torvu::KeyCode::Backspace)) {
    // Whatever state the join is left for, the return keeps this press from being routed there as
    // well.
    join::leave_join(game);
    return;
  }
  if (is_menu_state(game.game_state))
    game.route_menu_key_input(*code, pressed);
  else if (game.game_state == GameState::Playing)
    game.process_keyboard_input(key.physical_key, pressed, character);
}

// An input method's text comes without a key: a dead key's accent, a committed word.
void on_composed_text(Game& game, std::string_view text) {
  if (game.menu.text_input_active) {
    // The characters go straight into the field one by one, with no key code, so composed text
    // can't trigger the navigation or connect outcomes of process_text_input_for_fields.
    for (const char32_t c : typed_characters(text)) type_into_field(game.menu, c);
  } else if (game.game_state == GameState::Playing) {
    game.process_composed_text(text);
  }
}

void on_cursor_moved(Game& game, glm::dvec2 position, torvu::PluginContext& context) {
  // Stored before anything else and in every state, because the hover and drag below, and later
  // menu clicks, work from this position and not from the event.
  game.controls.cursor_screen_pos = {static_cast<f32>(position.x), static_cast<f32>(position.y)};
  const GameState state = game.game_state;
  // The settings page is left out: moving the cursor over it changes no hovered entry here.
  if (state == GameState::MainMenu || state == GameState::CrosshairEditor ||
      state == GameState::ServerBrowser)
    hover_menu_entry(game.menu, ui_container::first(context.user_interfaces).user_interface(),
                     game.controls.cursor_screen_pos);
  drag_voice_volume(game.volume_drag, game.settings, game.roster, game.controls.cursor_screen_pos.second);
}

void on_wheel(Game& game, const torvu::window_event::MouseWheel& wheel, torvu::PluginContext&) {
  bool up = false;
  // The count is returned and the direction comes back through `up`. A movement that makes no
  // whole step ends at the zero test.
  const u32 notches = wheel_notches(game.controls, wheel, up);
  if (notches == 0) return;
  const std::string_view binding = up ? "MouseWheelUp" : "MouseWheelDown";

  // This has to come before the general menu branch, or the wheel would move the selection instead
  // of being bound. One event binds once, however many notches it has.
  if (game.game_state == GameState::SettingsMenu && game.menu.waiting_for_keybind) {
    game.apply_keybind(game.menu.settings_selection, binding);
    game.menu.waiting_for_keybind = false;
    return;
  }
  if (is_menu_state(game.game_state)) {
    if (game.menu.text_input_active) return;
    const torvu::KeyCode arrow = up ? torvu::KeyCode::ArrowUp : torvu::KeyCode::ArrowDown;
    // Each notch is one arrow press, so three notches up move three entries. No release follows,
    // as route_menu_key_input acts on presses alone.
    for (u32 i = 0; i < notches; ++i) game.route_menu_key_input(arrow, /*pressed=*/true);
    return;
  }
  if (game.game_state != GameState::Playing || game.config.test_scenario) return;
  // Over a player's row the wheel sets that player's voice volume and its binding stays silent;
  // anywhere else on the scoreboard it falls through to the binding.
  if (game.controls.tab_held || game.notices.match_recap_active) {
    if (const std::optional<PlayerId> player = game.scoreboard_hit_test()) {
      scroll_voice_volume(game.settings, game.roster, *player, up, notches);
      return;
    }
  }
  // A wheel event has no press or release of its own, so bound notches are queued as pulses
  // instead of going through process_keyboard_input.
  queue_wheel_pulses(game.controls, binding, notches);
}

void on_mouse_button(Game& game, const torvu::window_event::MouseInput& input, torvu::PluginContext& context) {
  const bool pressed = input.state == torvu::ElementState::Pressed;
  switch (game.game_state) {
    case GameState::SettingsMenu:
      if (game.menu.waiting_for_keybind) {
        // The release of the click that began the wait may arrive here; without this test it would
        // be taken as the new binding.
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
      // Releases are passed on as well as presses, unlike in the menus, which act on a left press
      // alone. An open console keeps both from the match.
      if (!game.console.console_open) game.process_mouse_button_input(input.button, pressed);
      return;
    case GameState::Handshaking:
    case GameState::LoadingMap:
    case GameState::JoiningGame:
      return;
  }
}

}  // namespace game_input_event_cpp

// Device events supply the raw motion for looking around; window events supply all the rest. The
// result is empty on each path, so input never ends the run through it.
torvu::GameResult Game::on_os_event(const torvu::Event& event, torvu::PluginContext& context) {
  using namespace game_input_event_cpp;
  if (const auto* device = event.get_if<torvu::DeviceEvent>()) {
    const auto* motion = std::get_if<torvu::device_event::MouseMotion>(&device->value);
    // Motions add up until the delta is used: 3 and then 4 to the right make 7. Without a grabbed
    // cursor the motion belongs to the pointer and must not turn the view.
    if (motion && game_state == GameState::Playing && !console.console_open && !config.test_scenario &&
        controls.cursor_grabbed)
      controls.input.mouse_delta +=
          glm::vec2(static_cast<f32>(motion->delta.x), static_cast<f32>(motion->delta.y));
    return {};
  }
  const auto* window_event = event.get_if<torvu::WindowEvent>();
  if (window_event == nullptr) return {};
  // An event type without a branch here compiles to nothing and is ignored.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, torvu::window_event::Resized>) {
          // A zero size, as from a minimised window, must not be saved as the resolution. While a
          // windowed resize is still pending, the reported size may be the old one and would
          // overwrite the chosen setting.
          if (e.width != 0 && e.height != 0 && settings.window_mode == WindowMode::Windowed &&
              !config.background_window && !menu.pending_windowed_resize)
            settings.resolution = {e.width, e.height};
        } else if constexpr (std::is_same_v<E, torvu::window_event::Focused>) {
          auto* graphics = context.graphics_context.as_initialized();
          // Outside play the pointer stays free, so regaining focus in a menu must not grab it.
          if (config.test_scenario || config.background_window || game_state != GameState::Playing ||
              graphics == nullptr)
            return;
          if (e.focused)
            grab_pointer(controls, *graphics->window);
          else
            release_pointer(controls, *graphics->window);
        } else if constexpr (std::is_same_v<E, torvu::window_event::KeyboardInput>) {
          on_key(*this, e, context);
        } else if constexpr (std::is_same_v<E, torvu::window_event::Ime>) {
          on_composed_text(*this, e.text);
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
