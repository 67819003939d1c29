// The crosshair after the weapon in hand, the crosshair editor and the live spread: rebuilt when
// asked, otherwise redrawn in place, its texture growing only when the picture outgrows it.
#include <algorithm>
#include <cstring>

#include "client/app/game_struct.hpp"
#include "client/hud/crosshair_picture.hpp"
#include "client/hud/crosshair_widgets.hpp"
#include "client/hud/game/game_hud.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-texture/texture.hpp"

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
  std::erase(game.hud_handles, widget);
  remove_widget(ui, widget);
}

void rebuild(Game& game, torvu::PluginContext& context) {
  if (!game.hud_created) {
    game.crosshair_pending_rebuild = false;
    return;
  }
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  remove_from_hud(game, ui, game.crosshair.image);
  remove_from_hud(game, ui, game.crosshair.root);
  game.crosshair = CrosshairWidgets{};

  const glm::vec2 screen = host.screen_size();
  const bool visible = !game.is_zoomed && game.spectator_mode != SpectatorMode::DeathCam &&
                       game.spectator_mode != SpectatorMode::FreeRoam;
  game.crosshair = crosshair::build(ui, current_crosshair_config(game), game.crosshair_runtime, visible, screen.x * 0.5f,
                                    screen.y * 0.5f, screen.x, screen.y);
  if (!game.crosshair.image.is_none()) game.hud_handles.push_back(game.crosshair.image);
  if (!game.crosshair.root.is_none()) game.hud_handles.push_back(game.crosshair.root);
  game.crosshair_pending_rebuild = false;
  game.crosshair_visual_dirty = false;
}

void redraw(Game& game, torvu::PluginContext& context) {
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  const glm::vec2 screen = host.screen_size();
  const CrosshairConfig& config = current_crosshair_config(game);
  const crosshair::LiveValues live = crosshair::live_values(config, game.crosshair_runtime);
  const u32 side = crosshair::image_side(config, live.ring, live.pulse, crosshair::side_cap(screen.x, screen.y));
  if (side > game.crosshair.capacity) {
    crosshair::Picture picture = crosshair::rasterize(config, live.ring, side, live.pulse, live.centre_alpha);
    Res<torvu::Texture> texture = crosshair::make_texture(std::move(picture.pixels), side);
    game.crosshair.texture = texture;
    game.crosshair.capacity = side;
    crosshair::show_grown_texture(host.user_interface(), game.crosshair.image, std::move(texture), side, screen.x,
                                  screen.y);
  } else {
    const crosshair::Picture picture =
        crosshair::rasterize(config, live.ring, game.crosshair.capacity, live.pulse, live.centre_alpha);
    if (game.crosshair.texture) {
      auto guard = game.crosshair.texture->untyped.lock();
      auto* ok = guard->state.as_ok();
      if (ok == nullptr || ok->data.get().type_uuid() != torvu::Texture::kTypeUuid)
        torvu::panic("crosshair texture is an embedded RGBA8 buffer, always loaded");
      auto& texture = static_cast<torvu::Texture&>(ok->data.get());
      std::vector<u8>& bytes = texture.modify_bytes();
      if (bytes.size() != picture.pixels.size())
        torvu::panic("crosshair texture is an embedded RGBA8 buffer, always loaded");
      std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
    }
  }
  game.crosshair_visual_dirty = false;
}

}  // namespace game_crosshair_cpp

// An emptied selected slot (a server's inventory can leave one) shows the default rather than
// stopping the client.
const CrosshairConfig& current_crosshair_config(const Game& game) {
  if (game.game_state == GameState::CrosshairEditor) return game.settings.crosshair.effective(game.crosshair_editor_slot);
  const game::Weapon* held = selected_weapon(game.player.weapons);
  return game.settings.crosshair.effective(held != nullptr ? game_crosshair_cpp::slot_of_weapon(held->type())
                                                           : CrosshairSlot::Default);
}

void Game::refresh_crosshair(torvu::PluginContext& context) {
  using namespace game_crosshair_cpp;
  if (crosshair_pending_rebuild) {
    rebuild(*this, context);
    return;
  }
  if (crosshair_visual_dirty && hud_created && !crosshair.image.is_none()) redraw(*this, context);
}

}  // namespace varlen::client
