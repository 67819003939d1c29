#include "client/tick/game/tick_stages.hpp"

namespace varlen::client {

// The bot's stages of the tick, carried out once the bots join the client's tick; until then a
// bot client stands still.

void tick_bot_navigation(Game&) {}
void tick_bot_objective(Game&) {}
game::PlayerInput tick_bot_input(Game&) { return {}; }

}  // namespace varlen::client
