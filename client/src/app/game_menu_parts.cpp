/*
 * Connects the menu pages to the rest of the game. Each page's logic is a free function that works
 * on the menu and settings records; the Game methods here supply the devices, clock, clipboard and
 * callbacks it needs, then carry out what it reports, such as a crosshair rebuild or a connection
 * to a server. Text typed into a field can also yield a navigation key, which is sent on to the
 * current page. The home scene is kept here as well, after a finished match has been cleared out
 * of the world.
 */
#include "client/app/game_menu_parts.hpp"

#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/audio/output_devices.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/menu/game/crosshair_editor_input.hpp"
#include "client/menu/game/home_scene.hpp"
#include "client/menu/game/menu_update.hpp"
#include "client/menu/game/server_browser_game.hpp"
#include "client/menu/game/settings_input.hpp"
#include "client/menu/game/text_field.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "client/voice/game/microphone.hpp"
#include "client/voice/game/voice_settings.hpp"
#include "client/voice/voice_capture.hpp"
#include "torvu-impl/engine/scene_container.hpp"

namespace varlen::client {

namespace game_menu_parts_cpp {

// The device lists are the run's own when it has them, else the process's.
OutputDeviceCatalog& output_devices_of(const Game& game) {
  // The game is const but the catalogue is not: the pointer's target stays mutable, which lets
  // const methods such as generate_settings_menu_lines use it.
  return game.run_services.output_devices != nullptr ? *game.run_services.output_devices
                                                     : output_device_catalog();
}

InputDeviceCatalog& input_devices_of(const Game& game) {
  return game.run_services.input_devices != nullptr ? *game.run_services.input_devices
                                                    : input_device_catalog();
}

// What a changed setting may set off outside the menu. The lambdas hold the game by reference and
// read it when called, so the voice gain applied is the value after the change, not the one when
// this was built.
SettingsReach settings_reach(Game& game) {
  return {.restart_audio_output = [&game] { game.restart_audio_output(); },
          .voice_gain_changed =
              [&game] { set_voice_input_gain(game.settings, game.voice.voice_capture, game.settings.voice_input_gain); },
          .voice_device_changed = [&game] { release_microphone(game.voice); },
          .rebuild_hud = [&game] { game.hud.hud_pending_rebuild = true; }};
}

}  // namespace game_menu_parts_cpp

void keep_home_menu_scene(Game& game, torvu::SceneContainer& scenes) {
  // Escape in a match also gives MainMenu, but with a network, so the match's map stays in place
  // behind the menu. Only without a connection is the home set wanted.
  const bool wanted = game.game_state == GameState::MainMenu && !game.network;
  // A match left its map and its round's effects (smoke, fires, grenades, guns on the ground) in
  // the scene; the set goes up in an empty world, as on the first start (it would stand inside
  // the map's walls), and the next join loads its map anew anyway.
  if (wanted && !game.menu.menu_scene_built && game.map_scene.map_root.is_some())
    if (torvu::Scene* scene = scenes.try_get(game.scene)) {
      // The effects are reset with the map's glass registry, so this goes before
      // remove_previous_map takes the map down. Once the map root is gone the outer test fails,
      // and later updates skip the clearing.
      reset_round_visuals(game.effects, game.map_scene.glass_registry, scene->graph);
      clear_grenades(game.grenade, scene->graph);
      clear_ground_guns(game.ground, scene->graph);
      remove_previous_map(game.map_scene, game.area_display, game.bot_nav, *scene);
    }
  // Called on each update, also when the set isn't wanted, so that the callee learns of both
  // changes.
  keep_home_menu_scene(game.menu, game.arms, game.character_manager.get(), game.scene, game.camera, wanted,
                       scenes);
}

// A look the editor changed has the live crosshair rebuilt.
void Game::process_crosshair_editor_input(torvu::KeyCode key) {
  // The page may also change game_state, as when it is left; the return value speaks only of the
  // crosshair's look.
  if (client::process_crosshair_editor_input(menu, settings, game_state, run_services.open_clipboard, key))
    crosshair_view.crosshair_pending_rebuild = true;
}

void Game::adjust_crosshair_editor(i32 step) {
  if (client::adjust_crosshair_editor(menu, settings, step)) crosshair_view.crosshair_pending_rebuild = true;
}

void Game::activate_crosshair_editor_option() {
  if (client::activate_crosshair_editor_option(menu, settings, game_state, run_services.open_clipboard))
    crosshair_view.crosshair_pending_rebuild = true;
}

// The field's outcome can hold a connection, a navigation key, both or neither. The connection
// comes first, and game_state is read after it: if connecting has left the menus, the key falls to
// the default case and is dropped.
void Game::process_text_input_for_fields(torvu::KeyCode key, std::optional<char32_t> character) {
  const TextFieldOutcome outcome = client::process_text_input_for_fields(menu, settings, key, character);
  if (outcome.connect) initiate_server_connection(*outcome.connect);
  if (outcome.navigate) switch (game_state) {
      case GameState::MainMenu:
        process_main_menu_navigation(*outcome.navigate);
        break;
      case GameState::SettingsMenu:
        process_settings_menu_input(*outcome.navigate);
        break;
      case GameState::CrosshairEditor:
        process_crosshair_editor_input(*outcome.navigate);
        break;
      case GameState::ServerBrowser:
        process_server_browser_input(*outcome.navigate);
        break;
      default:
        break;
    }
}

std::vector<std::string> Game::build_server_list() const { return client::build_server_list(menu, settings); }

std::vector<MenuLine> Game::generate_server_browser_lines(std::optional<usize> line_chars) const {
  return client::generate_server_browser_lines(menu, settings, prediction.elapsed_time, line_chars);
}

void Game::process_server_browser_input(torvu::KeyCode key) {
  // An address comes back only when a server is to be joined; other keys are dealt with inside the
  // page and return nothing.
  if (std::optional<std::string> address =
          client::process_server_browser_input(menu, settings, game_state, key))
    initiate_server_connection(*address);
}

void Game::process_settings_menu_input(torvu::KeyCode key) {
  // The same catalogues, clock and callbacks go to adjust_setting_value, so a setting changed by
  // either way has the same reach.
  client::process_settings_menu_input(menu, settings, game_state, game_menu_parts_cpp::output_devices_of(*this),
                                      game_menu_parts_cpp::input_devices_of(*this), run_services.monotonic_clock,
                                      game_menu_parts_cpp::settings_reach(*this), key);
}

void Game::adjust_setting_value(i32 direction) {
  client::adjust_setting_value(menu, settings, game_menu_parts_cpp::output_devices_of(*this),
                               game_menu_parts_cpp::input_devices_of(*this), run_services.monotonic_clock,
                               game_menu_parts_cpp::settings_reach(*this), direction);
}

// Only the binding is written. on_wheel and on_mouse_button clear `waiting_for_keybind` themselves
// after calling this.
void Game::apply_keybind(SettingsOption option, std::string_view binding) { client::apply_keybind(settings, option, binding); }

// Runs when the main menu opens the settings, after game_state has changed, and gives the page
// both device catalogues before its lines are made.
void Game::settings_page_opened() {
  client::settings_page_opened(game_menu_parts_cpp::output_devices_of(*this),
                               game_menu_parts_cpp::input_devices_of(*this));
}

std::vector<MenuLine> Game::generate_settings_menu_lines() const {
  return client::generate_settings_menu_lines(menu, settings, game_menu_parts_cpp::output_devices_of(*this),
                                              game_menu_parts_cpp::input_devices_of(*this),
                                              run_services.monotonic_clock);
}

void Game::cycle_monitor_index(i32 step) { client::cycle_monitor_index(menu, settings, step); }

// The last step of the menu update, after the widgets exist and any display change has been
// applied, so the text is laid out for the current window. The font is passed as null while the
// HUD has none.
void Game::refresh_menu_display_text(torvu::UserInterface& ui, torvu::GraphicsContext& graphics) {
  refresh_menu_page(menu, settings, ui, game_state, network != nullptr, tallies.local_stats, updater,
                    updater.setup.transport.ca_file, updater.base_url,
                    game_menu_parts_cpp::output_devices_of(*this),
                    game_menu_parts_cpp::input_devices_of(*this), run_services.monotonic_clock,
                    prediction.elapsed_time, graphics, hud.hud_font ? &*hud.hud_font : nullptr);
}

}  // namespace varlen::client
