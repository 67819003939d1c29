// The crosshair after the weapon in hand, the crosshair editor and the live spread: rebuilt when
// asked, otherwise redrawn in place, its texture growing only when the picture outgrows it.
#include <algorithm>

#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/crosshair_widgets.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace game_crosshair_cpp {

CrosshairSlot slot_of_weapon(WeaponType weapon) {
  switch (weapon) {
    case WeaponType::Knife:
      return CrosshairSlot::Knife;
    case WeaponType::Pistol:
    case WeaponType::BigPistol:
      return CrosshairSlot::Pistol;
    case WeaponType::Rifle:
      return CrosshairSlot::Rifle;
    case WeaponType::Sniper:
      return CrosshairSlot::Sniper;
    default:
      return CrosshairSlot::Default;
  }
}

void remove_from_hud(Game& game, torvu::UserInterface& ui, WidgetHandle widget) {
  if (widget.is_none()) return;
  std::erase(game.hud.hud_handles, widget);
  remove_widget(ui, widget);
}

void rebuild(Game& game, torvu::PluginContext& context) {
  if (!game.hud.hud_created) {
    game.local_view.crosshair_pending_rebuild = false;
    return;
  }
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  remove_from_hud(game, ui, game.local_view.crosshair.image);
  remove_from_hud(game, ui, game.local_view.crosshair.root);
  game.local_view.crosshair = CrosshairWidgets{};

  const glm::vec2 screen = host.screen_size();
  const bool visible = !game.local_view.is_zoomed &&
                       game.spectating.spectator_mode != SpectatorMode::DeathCam &&
                       game.spectating.spectator_mode != SpectatorMode::FreeRoam;
  game.local_view.crosshair =
      crosshair::build(ui, current_crosshair_config(game), game.local_view.crosshair_runtime, visible,
                       screen.x * 0.5f, screen.y * 0.5f, screen.x, screen.y);
  if (!game.local_view.crosshair.image.is_none())
    game.hud.hud_handles.push_back(game.local_view.crosshair.image);
  if (!game.local_view.crosshair.root.is_none())
    game.hud.hud_handles.push_back(game.local_view.crosshair.root);
  game.local_view.crosshair_pending_rebuild = false;
  game.local_view.crosshair_visual_dirty = false;
}

void redraw(Game& game, torvu::PluginContext& context) {
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  const glm::vec2 screen = host.screen_size();
  crosshair::refresh(host.user_interface(), game.local_view.crosshair, current_crosshair_config(game),
                     game.local_view.crosshair_runtime, screen.x, screen.y);
  game.local_view.crosshair_visual_dirty = false;
}

}  // namespace game_crosshair_cpp

// An emptied selected slot (a server's inventory can leave one) shows the default rather than
// stopping the client.
const CrosshairConfig& current_crosshair_config(const Game& game) {
  if (game.game_state == GameState::CrosshairEditor) return game.settings.crosshair.effective(game.menu.crosshair_editor_slot);
  const game::Weapon* held = selected_weapon(game.player.weapons);
  return game.settings.crosshair.effective(held != nullptr ? game_crosshair_cpp::slot_of_weapon(held->type())
                                                           : CrosshairSlot::Default);
}

void Game::refresh_crosshair(torvu::PluginContext& context) {
  using namespace game_crosshair_cpp;
  if (local_view.crosshair_pending_rebuild) {
    rebuild(*this, context);
    return;
  }
  if (local_view.crosshair_visual_dirty && hud.hud_created && !local_view.crosshair.image.is_none())
    redraw(*this, context);
}

}  // namespace varlen::client
