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

// The HUD's crosshair keeps its canvas, built over the veils and under every line: a look
// appended at the end of the interface would lie over the buy menu and every panel. A HUD
// without a live canvas gets a whole new crosshair.
void rebuild(Game& game, torvu::PluginContext& context) {
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  const glm::vec2 screen = host.screen_size();
  const bool visible = !game.local_view.is_zoomed &&
                       game.spectating.spectator_mode != SpectatorMode::DeathCam &&
                       game.spectating.spectator_mode != SpectatorMode::FreeRoam;
  CrosshairWidgets& widgets = game.local_view.crosshair;
  const WidgetHandle old_image = widgets.image;
  std::vector<WidgetHandle>& listed = game.hud.hud_handles;
  if (crosshair::rebuild_in_place(ui, widgets, current_crosshair_config(game), game.local_view.crosshair_runtime,
                                  visible, screen.x * 0.5f, screen.y * 0.5f, screen.x, screen.y)) {
    // The new picture takes the old one's entry among the HUD's widgets.
    const auto entry = old_image.is_none() ? listed.end() : std::ranges::find(listed, old_image);
    if (entry != listed.end()) *entry = widgets.image;
    else listed.push_back(widgets.image);
  } else {
    remove_from_hud(game, ui, widgets.image);
    remove_from_hud(game, ui, widgets.root);
    widgets = crosshair::build(ui, current_crosshair_config(game), game.local_view.crosshair_runtime, visible,
                               screen.x * 0.5f, screen.y * 0.5f, screen.x, screen.y);
    if (!widgets.image.is_none()) listed.push_back(widgets.image);
    if (!widgets.root.is_none()) listed.push_back(widgets.root);
  }
  game.local_view.crosshair_pending_rebuild = false;
  game.local_view.crosshair_visual_dirty = false;
}

// The crosshair editor opened from the menus, with no game and so no HUD, shows the look it
// edits at the screen's centre, over the menu; it goes when the editor closes.
void keep_editor_preview(Game& game, torvu::PluginContext& context) {
  CrosshairWidgets& widgets = game.local_view.crosshair;
  const bool editing = game.game_state == GameState::CrosshairEditor;
  if (!editing && widgets.root.is_none()) return;
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  if (!editing) {
    if (!widgets.image.is_none()) remove_widget(ui, widgets.image);
    remove_widget(ui, widgets.root);
    widgets = CrosshairWidgets{};
    return;
  }
  if (!widgets.root.is_none() && !game.local_view.crosshair_pending_rebuild) return;
  if (!widgets.image.is_none()) remove_widget(ui, widgets.image);
  if (!widgets.root.is_none()) remove_widget(ui, widgets.root);
  const glm::vec2 screen = host.screen_size();
  widgets = crosshair::build(ui, current_crosshair_config(game), game.local_view.crosshair_runtime, true,
                             screen.x * 0.5f, screen.y * 0.5f, screen.x, screen.y);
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
  if (!hud.hud_created) {
    keep_editor_preview(*this, context);
    local_view.crosshair_pending_rebuild = false;
    return;
  }
  if (local_view.crosshair_pending_rebuild) {
    rebuild(*this, context);
    return;
  }
  if (local_view.crosshair_visual_dirty && hud.hud_created && !local_view.crosshair.image.is_none())
    redraw(*this, context);
}

}  // namespace varlen::client
