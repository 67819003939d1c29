#include "client/app/game_struct.hpp"

namespace varlen::client {

// Stand-in until the crosshair refresh lands: the crosshair image stays as it is.
void Game::refresh_crosshair(torvu::PluginContext&) {}

}  // namespace varlen::client
