#include "client/tick/game/tick_stages.hpp"

namespace varlen::client {

// The bot's stages of the tick, carried out once the bots join the client's tick; until then a
// bot client stands still.

void tick_bot_navigation(Game&) {}
void tick_bot_objective(Game&) {}
game::PlayerInput tick_bot_input(Game&) { return {}; }

// The showcases and the audio probe of the frame, once they land.
void run_scenario_showcases(Game&, torvu::Scene&, const torvu::ResourceManager&) {}
void update_spatial_audio_probe(Game&, torvu::Scene&, f32) {}

}  // namespace varlen::client
