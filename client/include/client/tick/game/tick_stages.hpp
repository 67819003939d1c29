#pragma once

// Stages of the tick and of the frame update that their own modules carry out: the bomb, key
// edges, grenades and the crosshair (input and actions), the spectator controls (cameras), and the
// bots' navigation, objective and input (bots in the client).
#include "client/app/game_struct.hpp"

namespace varlen::client {

// ---- Input and actions (tick/game: game_tick_actions.cpp, game_tick_bomb.cpp,
// game_tick_crosshair.cpp) ----
// While the player could plant or defuse and holds fire, they stand still and crouch, before the
// server has answered. `scene` is null without a map.
void tick_bomb_handling_lock(Game& game, const torvu::Graph* scene, game::PlayerInput& input);
// Key edges, weapon switching, the buy menu, buying, off-hand loading and zoom.
void tick_key_edges(Game& game, game::PlayerInput& input);
// Grenade cooking and throwing, and the bomb throw.
void tick_grenades(Game& game, game::PlayerInput& input);
// The plant and defuse requests of the tick (between the collision and the landing checks): one
// start request every tick of the action, one cancel when it stops.
void tick_bomb_site_requests(Game& game, const torvu::Graph& scene, const game::PlayerInput& input);
// The dynamic crosshair's pulses, ring and redraw flags, once per frame update.
void update_dynamic_crosshair(Game& game, torvu::PluginContext& context);

// ---- Cameras (tick/game/game_frame_pass.cpp) ----
// The spectator's free camera and the director on the tick.
void tick_spectator_controls(Game& game, const game::PlayerInput& input);

// ---- Bots in the client (bot/game/game_bot_tick.cpp) ----
// The navigation grid and flow fields, built on the first tick after the map loaded.
void tick_bot_navigation(Game& game);
// The bot's objective and flow direction.
void tick_bot_objective(Game& game);
// The bot brain's input of the tick.
game::PlayerInput tick_bot_input(Game& game);

}  // namespace varlen::client
