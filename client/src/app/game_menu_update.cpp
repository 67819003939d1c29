// The menus outside play as the game drives them each update: the home scene, the updater, the
// home screenshots, the widgets for the window's size, the display changes, and the page that the
// one menu text shows, gathered from the pages of the current screen.
#include <string>
#include <vector>

#include "client/app/game_menu_parts.hpp"
#include "client/app/game_struct.hpp"
#include "client/config/display_mode.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/menu/career_text.hpp"
#include "client/menu/game/crosshair_editor_input.hpp"
#include "client/menu/game/display_apply.hpp"
#include "client/menu/game/menu_update.hpp"
#include "client/menu/game/server_browser_game.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/menu/settings_page.hpp"
#include "client/ui/ui_container.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace game_menu_update_cpp {

// The updater's waiting messages, taken without blocking and applied in arrival order.
void drain_update_messages(updater::Updater& updater) {
  if (!updater.rx) return;
  std::vector<updater::UpdateMsg> batch;
  while (std::optional<updater::UpdateMsg> message = updater.rx->try_recv()) batch.push_back(std::move(*message));
  for (const updater::UpdateMsg& message : batch) updater.apply(message);
}

}  // namespace game_menu_update_cpp

void Game::update_menu_state_and_display(torvu::PluginContext& context) {
  using namespace game_menu_update_cpp;
  keep_home_menu_scene(*this, context.scenes);

  updater.start_check();
  drain_update_messages(updater);

  if (config.screenshot_interval > 0.0f && menu.menu_scene_built) {
    screenshots.last_screenshot_time += context.dt;
    if (screenshots.last_screenshot_time >= config.screenshot_interval) {
      screenshots.last_screenshot_time = 0.0f;
      capture_screenshot(context.graphics_context, std::string("home_menu"));
    }
  }

  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized()) {
    const glm::uvec2 inner = graphics->window->inner_size();
    // A minimised window reports no size: nothing follows it, and a rebuild request is dropped.
    if (inner.x != 0 && inner.y != 0) {
      const glm::vec2 size(static_cast<f32>(inner.x), static_cast<f32>(inner.y));
      if (host.screen_size() != size) host.set_screen_size(size);
      if (menu.menu_created && (menu.menu_built_size != size || tallies.stats_panel_dirty)) remove_menu(menu, ui);
    }
  }
  if (!menu.menu_created) {
    construct_menu_user_interface(ui);
    menu.menu_created = true;
  }
  tallies.stats_panel_dirty = false;

  if (menu.pending_settings_apply) apply_display_settings(menu, settings, config, context.graphics_context);
  follow_windowed_resize(settings, menu.pending_windowed_resize, context.graphics_context);

  refresh_menu_display_text(ui, context.graphics_context);
}

void Game::construct_menu_user_interface(torvu::UserInterface& ui) {
  // The menus' arrows and marks are in no built-in face.
  ensure_fallback_font();
  const std::optional<torvu::Resource<torvu::Font>>& columns = ensure_hud_font(hud, ensure_fallback_font());
  client::construct_menu_user_interface(menu, ui, tallies.local_stats, settings,
                                        columns ? &*columns : nullptr);
}

void Game::build_career_dashboard(torvu::UserInterface& ui, f32 W, f32 H, f32 s) {
  // The overview and the two tables pad their columns with spaces: a monospaced face lines them up.
  const std::optional<torvu::Resource<torvu::Font>>& columns = ensure_hud_font(hud, ensure_fallback_font());
  client::build_career_dashboard(menu, ui, tallies.local_stats, settings, columns ? &*columns : nullptr, W, H,
                                 s);
}

void Game::refresh_menu_display_text(torvu::UserInterface& ui, torvu::GraphicsContext& graphics) {
  if (menu.menu_text.is_none()) return;
  const GameState S = game_state;
  const bool connected = network != nullptr;
  show_menu_widgets(menu, ui, S, connected, career_is_empty(tallies.local_stats));

  if (S == GameState::ServerBrowser) {
    menu.official_servers.ca_file = updater.setup.transport.ca_file;
    menu.official_servers.start_fetch(updater.base_url);
    menu.official_servers.pump();
  }
  if (S == GameState::SettingsMenu)
    if (torvu::InitializedGraphicsContext* initialized = graphics.as_initialized())
      menu.monitors_cache = monitor_list(WindowMonitors(*initialized->window));

  const glm::vec2 screen = menu_screen_size(ui);
  const f32 W = screen.x, H = screen.y;
  std::vector<MenuLine> lines;
  if (S == GameState::MainMenu) {
    if (menu.force_name_entry)
      lines = name_entry_lines(menu.text_input_buffer);
    else {
      MainPageInput input{connected, &notices.disconnect_notice, menu.main_menu_selection, menu.main_menu_confirm, &updater};
      // The type size follows the number of lines, which no label's length changes.
      const usize count = main_page_lines(input).size();
      input.line_chars = menu_line_chars(W, menu_text_left(W, H, false), menu_type_size(H, false, count));
      lines = main_page_lines(input);
    }
  } else if (S == GameState::SettingsMenu) {
    lines = window_settings_page(generate_settings_menu_lines(), H, menu.settings_selection,
                                 menu.pending_display_change.has_value());
  } else if (S == GameState::CrosshairEditor) {
    lines = client::crosshair_editor_lines(menu, settings);
  }
  if (S == GameState::ServerBrowser) {
    client::refresh_server_status(menu, settings, prediction.elapsed_time);
    // The notice's rows follow the type size, which the page's length sets; wrapping only
    // lengthens the page, so the size of the unwrapped page leaves every row room.
    const usize count = generate_server_browser_lines().size();
    lines = generate_server_browser_lines(
        menu_line_chars(W, menu_text_left(W, H, true), menu_type_size(H, true, count)));
  }
  // The menu's build loaded the monospaced face, when it could.
  show_menu_page(menu, ui, S, lines, hud.hud_font ? &*hud.hud_font : nullptr);
}

}  // namespace varlen::client
