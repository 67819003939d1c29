// The crosshair of the step over the records it draws with (hud/game/crosshair_refresh).
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/game/crosshair_refresh.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

// The editor's slot is passed on only in the CrosshairEditor state; in every other state
// crosshair_look gets nullopt, so a slot left in the menu record has no say in play.
const CrosshairConfig& current_crosshair_config(const Game& game) {
  return crosshair_look(game.settings.crosshair, game.player.weapons,
                        game.game_state == GameState::CrosshairEditor
                            ? std::optional<CrosshairSlot>(game.menu.crosshair_editor_slot)
                            : std::nullopt);
}

// The client:: is needed: inside this member the bare name finds the member itself, not the free
// function.
void Game::refresh_crosshair(torvu::PluginContext& context) {
  client::refresh_crosshair(crosshair_view, hud, current_crosshair_config(*this), local_view.is_zoomed,
                            spectating.spectator_mode, game_state == GameState::CrosshairEditor,
                            context.user_interfaces);
}

}  // namespace varlen::client
