#include "client/app/game_struct.hpp"

namespace varlen::client {

// Stand-in until the frame tick lands: no server messages are handled and no tick runs.
void Game::game_update(torvu::PluginContext&) {}

}  // namespace varlen::client
