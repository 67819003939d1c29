// The menus outside play as the game drives them each update: the home scene, the updater, the
// home screenshots, the widgets for the window's size, the display changes, and the page that the
// one menu text shows (menu/game/menu_update).
#include <string>
#include <vector>

#include "client/app/game_menu_parts.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/menu/game/display_apply.hpp"
#include "client/menu/game/menu_update.hpp"
#include "client/menu/menu_widgets.hpp"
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

}  // namespace varlen::client
