#include "client/hud/game/crosshair_refresh.hpp"

#include <algorithm>

#include "client/hud/crosshair_widgets.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "client/ui/ui_widgets.hpp"

namespace varlen::client {

namespace crosshair_refresh_cpp {

using WidgetHandle = torvu::Handle<torvu::UiNode>;

void remove_from_hud(HudWidgetSet& hud, torvu::UserInterface& ui, WidgetHandle widget) {
  if (widget.is_none()) return;
  std::erase(hud.hud_handles, widget);
  remove_widget(ui, widget);
}

// The HUD's crosshair keeps its canvas, built over the veils and under every line: a look
// appended at the end of the interface would lie over the buy menu and every panel. A HUD
// without a live canvas gets a whole new crosshair.
void rebuild(CrosshairView& view, HudWidgetSet& hud, const CrosshairConfig& look, bool zoomed, SpectatorMode mode,
             torvu::UiContainer& uis) {
  UserInterfaceHost& host = ui_container::first_mut(uis);
  torvu::UserInterface& ui = host.user_interface();
  const glm::vec2 screen = host.screen_size();
  const bool visible = !zoomed && mode != SpectatorMode::DeathCam && mode != SpectatorMode::FreeRoam;
  CrosshairWidgets& widgets = view.crosshair;
  const WidgetHandle old_image = widgets.image;
  std::vector<WidgetHandle>& listed = hud.hud_handles;
  if (crosshair::rebuild_in_place(ui, widgets, look, view.crosshair_runtime, visible, screen.x * 0.5f,
                                  screen.y * 0.5f, screen.x, screen.y)) {
    // The new picture takes the old one's entry among the HUD's widgets.
    const auto entry = old_image.is_none() ? listed.end() : std::ranges::find(listed, old_image);
    if (entry != listed.end())
      *entry = widgets.image;
    else
      listed.push_back(widgets.image);
  } else {
    remove_from_hud(hud, ui, widgets.image);
    remove_from_hud(hud, ui, widgets.root);
    widgets = crosshair::build(ui, look, view.crosshair_runtime, visible, screen.x * 0.5f, screen.y * 0.5f,
                               screen.x, screen.y);
    if (!widgets.image.is_none()) listed.push_back(widgets.image);
    if (!widgets.root.is_none()) listed.push_back(widgets.root);
  }
  view.crosshair_pending_rebuild = false;
  view.crosshair_visual_dirty = false;
}

// The crosshair editor opened from the menus, with no game and so no HUD, shows the look it
// edits at the screen's centre, over the menu; it goes when the editor closes.
void keep_editor_preview(CrosshairView& view, const CrosshairConfig& look, bool editing,
                         torvu::UiContainer& uis) {
  CrosshairWidgets& widgets = view.crosshair;
  if (!editing && widgets.root.is_none()) return;
  UserInterfaceHost& host = ui_container::first_mut(uis);
  torvu::UserInterface& ui = host.user_interface();
  if (!editing) {
    if (!widgets.image.is_none()) remove_widget(ui, widgets.image);
    remove_widget(ui, widgets.root);
    widgets = CrosshairWidgets{};
    return;
  }
  if (!widgets.root.is_none() && !view.crosshair_pending_rebuild) return;
  if (!widgets.image.is_none()) remove_widget(ui, widgets.image);
  if (!widgets.root.is_none()) remove_widget(ui, widgets.root);
  const glm::vec2 screen = host.screen_size();
  widgets = crosshair::build(ui, look, view.crosshair_runtime, true, screen.x * 0.5f, screen.y * 0.5f,
                             screen.x, screen.y);
  view.crosshair_pending_rebuild = false;
  view.crosshair_visual_dirty = false;
}

void redraw(CrosshairView& view, const CrosshairConfig& look, torvu::UiContainer& uis) {
  UserInterfaceHost& host = ui_container::first_mut(uis);
  const glm::vec2 screen = host.screen_size();
  crosshair::refresh(host.user_interface(), view.crosshair, look, view.crosshair_runtime, screen.x, screen.y);
  view.crosshair_visual_dirty = false;
}

}  // namespace crosshair_refresh_cpp

const CrosshairConfig& crosshair_look(const CrosshairLoadout& loadout, const game::WeaponInventory& weapons,
                                      std::optional<CrosshairSlot> editor_slot) {
  if (editor_slot) return loadout.effective(*editor_slot);
  const game::Weapon* held = selected_weapon(weapons);
  return held != nullptr ? loadout.effective_for_weapon(held->type())
                         : loadout.effective(CrosshairSlot::Default);
}

void refresh_crosshair(CrosshairView& view, HudWidgetSet& hud, const CrosshairConfig& look, bool zoomed,
                       SpectatorMode mode, bool editing, torvu::UiContainer& uis) {
  using namespace crosshair_refresh_cpp;
  if (!hud.hud_created) {
    keep_editor_preview(view, look, editing, uis);
    view.crosshair_pending_rebuild = false;
    return;
  }
  if (view.crosshair_pending_rebuild) {
    rebuild(view, hud, look, zoomed, mode, uis);
    return;
  }
  if (view.crosshair_visual_dirty && hud.hud_created && !view.crosshair.image.is_none())
    redraw(view, look, uis);
}

}  // namespace varlen::client
