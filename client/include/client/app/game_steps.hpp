#pragma once

// Steps over the whole `Game` that hand a folder the records it takes: the HUD's teardown, the
// crosshair look of the weapon in hand, the voice send pump.
namespace torvu {
class UserInterface;
struct PluginContext;
}

namespace varlen::client {

class Game;
struct CrosshairConfig;

// Starts the HUD's widget set afresh but for its font, and empties the crosshair widgets and the
// half-time line, once the teardown has asked the UI to remove `hud.hud_handles` and the damage arcs.
void forget_hud_widgets(Game& game);

// Asks `ui` to remove every HUD widget and this frame's damage arcs, forgets them and clears
// `hud.hud_created`: the next frame update that has a game builds the HUD anew.
void take_down_hud(Game& game, torvu::UserInterface& ui);

// The crosshair look of the weapon in hand, or of the slot the crosshair editor edits.
const CrosshairConfig& current_crosshair_config(const Game& game);

// The voice send pump over the state's own fields.
void pump_voice_send(Game& game);

// For the match's first frame, drawn after the step a join ends in and before the game loop's
// first update: the HUD built and filled, and the tick clock started with the camera where the
// player stands.
void prepare_first_match_frame(Game& game, torvu::PluginContext& context);

}  // namespace varlen::client
